/*
 * Keeps a tree of entries and a flat, depth-first list of its items; the closed text, the
 * selection fallback and the wheel use that list. Showing the menu lets the callback change the
 * entries first. It then builds a JUCE popup numbered from 1 and maps each result back to an entry
 * id through a shared table. Menu and wheel choices notify listeners only when the id actually
 * changes.
 */
#include "toolkit/widgets/DropDown.h"

#include "storage/packages/FontHolder.h"
#include "toolkit/keyboard/Shortcuts.h"
#include "toolkit/windows/OpenedWindows.h"

#include <stdexcept>

namespace
{
// Flattens depth first and keeps every item, disabled ones too; separators and the sub-menus
// themselves are left out.
void collectSelectable (const std::vector<DropDown::Item>& items, std::vector<DropDown::Item>& out)
{
    for (const auto& item : items)
    {
        if (item.kind == DropDown::Item::item)
            out.push_back (item);
        else if (item.kind == DropDown::Item::subMenu)
            collectSelectable (item.children, out);
    }
}

// Each item gets the next result number, and the table maps that number back to the item's id. Two
// items sharing an id therefore stay distinct in the menu.
void fillMenu (juce::PopupMenu& menu, const std::vector<DropDown::Item>& items, int selectedId, int& counter,
               std::map<int, int>& table)
{
    for (const auto& item : items)
    {
        if (item.kind == DropDown::Item::item)
        {
            const int result = counter++;
            table[result] = item.id;
            keyboard::addItemWithShortcut (menu, result, item.text, item.secondText, item.enabled,
                                           item.id == selectedId);
        }
        else if (item.kind == DropDown::Item::subMenu)
        {
            juce::PopupMenu sub;
            fillMenu (sub, item.children, selectedId, counter, table);
            menu.addSubMenu (item.text, sub, true);
        }
        else if (item.kind == DropDown::Item::separator)
        {
            menu.addSeparator();
        }
    }
}
} // namespace

DropDown::Item DropDown::makeItem (int id, const juce::String& text, const juce::String& secondText)
{
    Item result;
    result.kind = Item::item;
    result.id = id;
    result.text = text;
    result.secondText = secondText;
    return result;
}

DropDown::Item DropDown::makeSubMenu (const juce::String& text)
{
    Item result;
    result.kind = Item::subMenu;
    result.text = text;
    return result;
}

DropDown::Item DropDown::makeSeparator()
{
    Item result;
    result.kind = Item::separator;
    return result;
}

//==============================================================================
DropDown::DropDown()
    : font (FontHolder::getInstance()->getRegularTypeface()), anchor (std::make_unique<juce::Component>())
{
    anchor->setInterceptsMouseClicks (false, false);
    addAndMakeVisible (*anchor);
    setWantsKeyboardFocus (true);
}

DropDown::~DropDown() = default;

void DropDown::setItems (const std::vector<Item>& items)
{
    menuItems = items;
    selectable.clear();
    // The selected id is kept even when no entry has it any longer; the closed text then falls
    // back to the none text until ensureValidSelection runs.
    collectSelectable (menuItems, selectable);
    repaint();
}

void DropDown::setSelectedId (int id, bool notify)
{
    // There is no equality check: with notify set, listeners hear even an unchanged id.
    selectedId = id;
    repaint();

    if (notify)
        listeners.call (&Listener::dropDownChanged, this, id);
}

void DropDown::selectAndNotify (int id)
{
    selectedId = id;
    repaint();
    listeners.call (&Listener::dropDownChanged, this, id);
}

juce::String DropDown::getSelectedText() const
{
    // The first entry with the id wins, and its short text is preferred when set.
    for (const auto& item : selectable)
        if (item.id == selectedId)
            return item.shortText.isNotEmpty() ? item.shortText : item.text;

    return noneText;
}

void DropDown::ensureValidSelection (bool notify)
{
    for (const auto& item : selectable)
        if (item.id == selectedId)
            return;

    // A selection that is still present is kept; with no entries at all, the old id stays.
    if (selectable.empty())
        return;

    // Falls back to the first entry in menu order, whether it is enabled or not.
    selectedId = selectable.front().id;
    repaint();

    if (notify)
        listeners.call (&Listener::dropDownChanged, this, selectedId);
}

void DropDown::selectFromTable (int key, const std::map<int, int>& table)
{
    const auto found = table.find (key);

    // Unknown keys and the already selected id change nothing and notify no one.
    if (found != table.end() && found->second != selectedId)
        selectAndNotify (found->second);
}

void DropDown::setFont (const juce::Font& newFont)
{
    if (newFont != font)
    {
        font = newFont;
        repaint();
    }
}

void DropDown::setLeftIndent (int indent)
{
    if (indent != leftIndent)
    {
        leftIndent = indent;
        repaint();
    }
}

void DropDown::setRightIndent (int indent)
{
    if (indent != rightIndent)
    {
        rightIndent = indent;
        repaint();
    }
}

void DropDown::setNoneText (const juce::String& text)
{
    if (text != noneText)
    {
        noneText = text;
        repaint();
    }
}

void DropDown::setColour (int index, juce::Colour colour)
{
    if (index != 0)
        throw std::out_of_range ("array<>: index out of range");

    // An unchanged colour neither broadcasts nor repaints.
    if (colour == colours.text)
        return;

    colours.text = colour;
    colours.broadcaster.sendChange();
    repaint();
}

juce::Colour DropDown::getColour (int index) const
{
    if (index != 0)
        throw std::out_of_range ("array<>: index out of range");

    return colours.text;
}

bool DropDown::isShowingFocus() const { return focusedByTab && isEnabled() && hasKeyboardFocus (true); }

void DropDown::drawSelectedText (juce::Graphics& g, juce::Rectangle<int> area) const
{
    g.setColour (isEnabled() ? colours.text : colours.text.withMultipliedAlpha (0.5f));
    g.setFont (font);
    // Indents are clipped to the width: at width 30 with indents of 20 and 20, the left takes 20
    // and the right takes the remaining 10.
    area.removeFromLeft (std::min (leftIndent, area.getWidth()));
    area.removeFromRight (std::min (rightIndent, area.getWidth()));
    g.drawText (getSelectedText(), area, juce::Justification::left, false);
}

//==============================================================================
juce::PopupMenu DropDown::createMenu (std::map<int, int>& resultTable) const
{
    juce::PopupMenu menu;
    resultTable.clear();

    // An empty drop-down shows one disabled, ticked none entry; the table stays empty, so no
    // result can select anything.
    if (menuItems.empty())
    {
        menu.addItem (noSelection, noneText, false, true);
        return menu;
    }

    // Numbering starts at 1 because JUCE reports a dismissed menu as 0, which the table then never
    // contains.
    int counter = 1;
    fillMenu (menu, menuItems, selectedId, counter, resultTable);
    return menu;
}

void DropDown::handleMenuResult (int result, const std::map<int, int>& resultTable)
{
    const auto found = resultTable.find (result);

    if (found != resultTable.end() && found->second != selectedId)
        selectAndNotify (found->second);
}

void DropDown::showMenu()
{
    if (! isEnabled())
        return;

    if (callback != nullptr)
    {
        juce::Component::SafePointer<DropDown> safe (this);
        // The callback may replace the entries or delete the drop-down, so the menu is built only
        // afterwards and only if the drop-down still exists.
        callback->aboutToShowMenu (this);

        if (safe == nullptr)
            return;
    }

    // Shared so that the result callback still holds the table after showMenu has returned.
    auto table = std::make_shared<std::map<int, int>>();
    auto menu = createMenu (*table);
    // The anchor covers the whole drop-down, so the menu opens against it and is at least as wide.
    anchor->setBounds (getLocalBounds());

    juce::Component::SafePointer<DropDown> safe (this);
    OpenedWindows::record (this, OpenedWindows::Kind::menu, [&] {
        menu.showMenuAsync (
            juce::PopupMenu::Options().withTargetComponent (anchor.get()).withMinimumWidth (anchor->getWidth()),
            [safe, table] (int result) {
                // A result that arrives after the drop-down was deleted is dropped.
                if (safe != nullptr)
                    safe->handleMenuResult (result, *table);
            });
    });
}

//==============================================================================
void DropDown::mouseDown (const juce::MouseEvent& e)
{
    if (e.mods.isLeftButtonDown())
        showMenu();
}

void DropDown::mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel)
{
    if (! isEnabled() || wheel.deltaY == 0.0f || selectable.empty())
    {
        juce::Component::mouseWheelMove (e, wheel);
        return;
    }

    // The wheel walks the enabled entries in menu order: down to the next one, up to the previous.
    const int count = static_cast<int> (selectable.size());
    // Ends at the last entry with the selected id, or -1 when no entry has it.
    int position = -1;

    for (int i = 0; i < count; ++i)
        if (selectable[static_cast<size_t> (i)].id == selectedId)
            position = i;

    const int direction = wheel.deltaY < 0.0f ? 1 : -1;
    // Scrolling down steps forward. With 4 entries and the selection at 1, down tries 2, then 3 if
    // 2 is disabled, and past the end nothing changes. When the selection is not found, down
    // starts at 0 and up starts at 3.
    int candidate = position < 0 ? (direction > 0 ? 0 : count - 1) : position + direction;

    while (candidate >= 0 && candidate < count && ! selectable[static_cast<size_t> (candidate)].enabled)
        candidate += direction;

    if (candidate >= 0 && candidate < count && selectable[static_cast<size_t> (candidate)].id != selectedId)
        selectAndNotify (selectable[static_cast<size_t> (candidate)].id);
}

bool DropDown::keyPressed (const juce::KeyPress& key)
{
    if (keyboard::isUp (key) || keyboard::isDown (key) || keyboard::isReturn (key))
    {
        showMenu();
        return true;
    }

    return false;
}

void DropDown::mouseEnter (const juce::MouseEvent&)
{
    // Hover is recorded only while enabled, though the repaint happens either way.
    if (isEnabled())
        mouseOver = true;

    repaint();
}

void DropDown::mouseExit (const juce::MouseEvent&)
{
    mouseOver = false;
    repaint();
}

void DropDown::focusGained (FocusChangeType cause)
{
    focusedByTab = cause == focusChangedByTabKey;
    repaint();
}

void DropDown::focusLost (FocusChangeType) { repaint(); }
