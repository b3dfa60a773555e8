/*
 * Implements a scrolling property form. Ungrouped editors come first, then each group as a
 * clickable header row followed by its rows, all inside one content component shown by a viewport.
 * Changes to the filter, the sizes, a group's openness or a group's editors all go through
 * refresh. Refresh first rebuilds the lists of visible rows and groups, attaching or detaching
 * editor components, then lays them out top to bottom. Layout stores each row's bounds in its
 * editor, and painting walks the same visible lists so the style gets running row indexes. A
 * wrapping focus traverser scrolls the focused editor into view.
 */
#include "toolkit/properties/PropertiesDisplay.h"

#include "storage/packages/FontHolder.h"
#include "toolkit/svg/IconLoader.h"
#include "toolkit/theme/Theme.h"

#include <algorithm>

namespace
{
/** The header row of a group: an open/closed icon and the group's name. */
class HeaderComp : public juce::Component
{
public:
    HeaderComp (PropertiesDisplay::Group& g, PropertiesDisplay& d)
        : group (g),
          display (d),
          font (FontHolder::getInstance()->getBoldTypeface().withHeight (getFontSize (-3))),
          showIcon (gfx::loadIcon ("framework/show.svg", juce::Colour (0xffb0b0b0))),
          hideIcon (gfx::loadIcon ("framework/hide.svg", juce::Colour (0xffb0b0b0)))
    {
        // Needed so the header can receive the Return and arrow keys handled in keyPressed.
        setWantsKeyboardFocus (true);
    }

    void paint (juce::Graphics& g) override
    {
        const int h = getHeight();
        // Centres a 13-pixel box vertically. For a 24-pixel row, top is (24 - 13) / 2 = 5, so the
        // 7×7 icon is drawn from y 9 to 16.
        const int top = (h - 13) / 2;

        if (auto* icon = group.isOpen() ? hideIcon.get() : showIcon.get())
            icon->drawWithin (g, juce::Rectangle<float> (7.0f, static_cast<float> (top + 4), 7.0f, 7.0f),
                              juce::RectanglePlacement::stretchToFit, 1.0f);

        g.setFont (font);
        // The text colour changes while the header has focus, so focusGained and focusLost
        // repaint.
        g.setColour (hasKeyboardFocus (false) ? theme::colour (4) : juce::Colour (0xffa0a0a0));
        // The 16 pixels trimmed on the left keep the name clear of the icon.
        g.drawText (group.getName(), getLocalBounds().withTrimmedLeft (16).reduced (4, 2),
                    juce::Justification::centredLeft, false);
    }

    void focusGained (FocusChangeType) override { repaint(); }
    void focusLost (FocusChangeType) override { repaint(); }

    void mouseUp (const juce::MouseEvent& e) override
    {
        // The hit box is one pixel lower than the painted box and 13 pixels square. For a 24-pixel
        // row it covers x 4 to 16 and y 6 to 18, so a click elsewhere on the header does nothing;
        // only a double click toggles from anywhere.
        const int top = (getHeight() - 13) / 2 + 1;

        if (e.mods.isLeftButtonDown() && e.x >= 4 && e.x < 17 && e.y >= top && e.y < top + 13)
            act (! group.isOpen(), e.mods.isAltDown());
    }

    void mouseDoubleClick (const juce::MouseEvent& e) override
    {
        if (e.mods.isLeftButtonDown())
            act (! group.isOpen(), e.mods.isAltDown());
    }

    // Return toggles, Left closes and Right opens. With Alt held, the action applies to every
    // group. Other keys return false so they pass on to other handlers.
    bool keyPressed (const juce::KeyPress& key) override
    {
        const int code = key.getKeyCode();
        const bool all = key.getModifiers().isAltDown();

        if (code == juce::KeyPress::returnKey)
            act (! group.isOpen(), all);
        else if (code == juce::KeyPress::leftKey)
            act (false, all);
        else if (code == juce::KeyPress::rightKey)
            act (true, all);
        else
            return false;

        return true;
    }

private:
    // Both paths go through Group::setOpen with notification on, so listeners hear of each group
    // whose state actually changes.
    void act (bool open, bool allGroups)
    {
        if (allGroups)
            display.setAllGroupsOpen (open);
        else
            group.setOpen (open, true);
    }

    PropertiesDisplay::Group& group;
    PropertiesDisplay& display;
    juce::Font font;
    std::unique_ptr<juce::Drawable> showIcon;
    std::unique_ptr<juce::Drawable> hideIcon;
};

/** Moves the focus as the wrapped traverser does and scrolls the display to show where it went. */
class Traverser : public juce::ComponentTraverser
{
public:
    Traverser (PropertiesDisplay& d, std::unique_ptr<juce::ComponentTraverser> w) : display (d), wrapped (std::move (w))
    {}

    juce::Component* getDefaultComponent (juce::Component* parent) override
    {
        return wrapped != nullptr ? wrapped->getDefaultComponent (parent) : nullptr;
    }

    juce::Component* getNextComponent (juce::Component* current) override
    {
        return show (wrapped != nullptr ? wrapped->getNextComponent (current) : nullptr);
    }

    juce::Component* getPreviousComponent (juce::Component* current) override
    {
        return show (wrapped != nullptr ? wrapped->getPreviousComponent (current) : nullptr);
    }

    std::vector<juce::Component*> getAllComponents (juce::Component* parent) override
    {
        return wrapped != nullptr ? wrapped->getAllComponents (parent) : std::vector<juce::Component*>();
    }

private:
    // Only components inside the content are scrolled to. After the move, the found row sits 8
    // pixels inside the visible area. For example, with the view showing y 100 to 300 and a row at
    // 320 to 344, the view moves to 344 - 200 + 8 = 152. The horizontal position is reset to 0
    // each time.
    juce::Component* show (juce::Component* found)
    {
        auto& content = display.getContent();

        if (found == nullptr || ! content.isParentOf (found))
            return found;

        auto& viewport = display.getViewport();
        const auto bounds = content.getLocalArea (found, found->getLocalBounds());
        const auto visible = viewport.getViewArea();

        if (bounds.getY() < visible.getY())
            viewport.setViewPosition (0, bounds.getY() - 8);
        else if (bounds.getBottom() > visible.getBottom())
            viewport.setViewPosition (0, bounds.getBottom() - visible.getHeight() + 8);

        return found;
    }

    PropertiesDisplay& display;
    std::unique_ptr<juce::ComponentTraverser> wrapped;
};

// The width a row needs: its preferred width plus the label column when the hasLabel bit is set.
// For example, 150 + 100 = 250.
int widthOf (const PropertyEditor& editor, int labelWidth)
{
    return editor.getSize().x + ((editor.getFlags() & PropertyEditor::hasLabel) != 0 ? labelWidth : 0);
}
} // namespace

//==============================================================================
PropertiesDisplay::PropertiesDisplay (Style* s)
    : style (s),
      viewport (std::make_unique<TheViewport> (*this)),
      content (std::make_unique<Content> (*this)),
      background (theme::colour (1))
{
    viewport->setOpaque (true);
    addAndMakeVisible (*viewport);
    // The viewport doesn't own the content; the display's unique_ptr does.
    viewport->setViewedComponent (content.get(), false);
}

PropertiesDisplay::~PropertiesDisplay()
{
    // Groups and editors own the components placed in the content, so they go while the content
    // and viewport still exist. The viewport is then reset before the content it shows.
    groups.clear();
    properties.clear();
    viewport.reset();
    content.reset();
}

juce::Viewport& PropertiesDisplay::getViewport() noexcept { return *viewport; }

const std::vector<juce::Rectangle<int>>& PropertiesDisplay::getSeparators() const noexcept
{
    return content->separators;
}

PropertiesDisplay::Group* PropertiesDisplay::addGroup (const juce::String& name, bool open)
{
    auto group = std::make_unique<Group> (*this, name);
    // Set directly so that creating a group neither broadcasts nor notifies listeners. Nothing is
    // laid out until the next refresh.
    group->open = open;
    // The display hears each change the group broadcasts, including changes forwarded from its
    // editors, and refreshes.
    group->addListener (this);
    groups.push_back (std::move (group));
    return groups.back().get();
}

void PropertiesDisplay::removeGroup (Group* group)
{
    const auto found =
        std::find_if (groups.begin(), groups.end(), [group] (const auto& g) { return g.get() == group; });

    if (found == groups.end())
        return;

    // Keeps the group alive until the function returns, after it is unlinked and unlistened.
    // visibleGroups holds raw pointers, so its entries for this group are purged to avoid pointing
    // at the deleted group.
    auto removed = std::move (*found);
    groups.erase (found);
    removed->removeListener (this);
    visibleGroups.erase (std::remove_if (visibleGroups.begin(), visibleGroups.end(),
                                         [group] (const auto& entry) { return entry.first == group; }),
                         visibleGroups.end());
}

PropertiesDisplay::Group* PropertiesDisplay::getGroup (int index) const
{
    return index >= 0 && index < getNumGroups() ? groups[static_cast<std::size_t> (index)].get() : nullptr;
}

void PropertiesDisplay::clear()
{
    visibleGroups.clear();
    visibleRows.clear();
    groups.clear();
    properties.clear();
    // Lays out the now empty content so its size and separators match.
    refresh();
}

void PropertiesDisplay::setOpenness (Group& group, bool open) { group.setOpen (open, true); }

void PropertiesDisplay::setAllGroupsOpen (bool open)
{
    // A listener may change the list of groups; walk a copy of the pointers that are still held.
    std::vector<Group*> targets;

    for (auto& group : groups)
        targets.push_back (group.get());

    for (auto* group : targets)
    {
        // A group destroyed by a listener during an earlier step is skipped. Each group that
        // changes triggers its own refresh.
        const bool stillHeld =
            std::any_of (groups.begin(), groups.end(), [group] (const auto& g) { return g.get() == group; });

        if (stillHeld && group->isOpen() != open)
            setOpenness (*group, open);
    }
}

void PropertiesDisplay::setTopMargin (int margin)
{
    // Each setter returns early on an unchanged value. Otherwise it rebuilds, lays out and
    // repaints.
    if (margin == topMargin)
        return;

    topMargin = margin;
    refresh();
    repaint();
}

void PropertiesDisplay::setLabelWidth (int width)
{
    if (width == labelWidth)
        return;

    labelWidth = width;
    refresh();
    repaint();
}

void PropertiesDisplay::setRowHeight (int height)
{
    if (height == rowHeight)
        return;

    rowHeight = height;
    refresh();
    repaint();
}

void PropertiesDisplay::setFilterEnabled (bool enabled)
{
    if (enabled == filterEnabled)
        return;

    filterEnabled = enabled;
    refresh();
    repaint();
}

void PropertiesDisplay::setFilterText (const juce::String& text)
{
    if (text == filterText)
        return;

    filterText = text;
    refresh();
    repaint();
}

void PropertiesDisplay::setScrollPosition (int y) { viewport->setViewPosition (0, y); }

void PropertiesDisplay::changed (Broadcaster*)
{
    refresh();
    repaint();
}

void PropertiesDisplay::resized()
{
    viewport->setBounds (getLocalBounds());
    refresh();
}

//==============================================================================
bool PropertiesDisplay::filterApplies() const { return filterEnabled && filterText.isNotEmpty(); }

// A substring match ignoring case, so "gain" matches "Input Gain". An empty filter text never
// reaches here because filterApplies is false then.
bool PropertiesDisplay::matches (const juce::String& name) const { return name.containsIgnoreCase (filterText); }

// Only parentless components are added, so a component already in the content isn't re-added.
void PropertiesDisplay::showComponents (PropertyEditor& editor)
{
    for (int i = 0; i < editor.getNumComponents(); ++i)
        if (auto* component = editor.getComponent (i);
            component != nullptr && component->getParentComponent() == nullptr)
            content->addAndMakeVisible (component);
}

void PropertiesDisplay::hideComponents (PropertyEditor& editor)
{
    for (int i = 0; i < editor.getNumComponents(); ++i)
        if (auto* component = editor.getComponent (i))
            content->removeChildComponent (component);
}

void PropertiesDisplay::refresh()
{
    rebuild();

    // Laying out can show or hide the vertical scrollbar, which changes the usable width. When it
    // does, a second pass lays out with the new width.
    const int viewWidth = viewport->getMaximumVisibleWidth();
    layout();

    if (viewport->getMaximumVisibleWidth() != viewWidth)
        layout();

    content->repaint();
}

void PropertiesDisplay::rebuild()
{
    // Lists are rebuilt from scratch. Components of rows that drop out are detached from the
    // content, so they are neither shown nor focusable.
    const bool filtering = filterApplies();
    visibleRows.clear();
    visibleGroups.clear();

    for (int i = 0; i < properties.size(); ++i)
    {
        auto& editor = *properties.get (i);

        if (filtering && ! matches (editor.getName()))
        {
            hideComponents (editor);
            continue;
        }

        showComponents (editor);
        visibleRows.push_back (&editor);
    }

    for (auto& groupHolder : groups)
    {
        auto& group = *groupHolder;
        // A group stays when there is no filter, when its own name matches, or when any of its
        // editors matches. When the name matches, all its rows show. Otherwise only matching rows
        // show. For example, filter "pan" on group "Mixer" with "Gain" and "Pan" keeps the group
        // and shows only Pan.
        const bool nameMatches = ! filtering || matches (group.getName());
        bool stays = nameMatches;

        for (int i = 0; ! stays && i < group.properties.size(); ++i)
            stays = matches (group.properties.get (i)->getName());

        if (! stays)
        {
            content->removeChildComponent (group.header.get());

            for (auto& entry : group.headerComponents)
                content->removeChildComponent (entry.first.get());

            for (int i = 0; i < group.properties.size(); ++i)
                hideComponents (*group.properties.get (i));

            continue;
        }

        content->addAndMakeVisible (group.header.get());

        for (auto& entry : group.headerComponents)
            content->addAndMakeVisible (entry.first.get());

        std::vector<PropertyEditor*> shown;

        for (int i = 0; i < group.properties.size(); ++i)
        {
            auto& editor = *group.properties.get (i);

            // A closed group keeps its header but hides every row. It is still listed in
            // visibleGroups with an empty row list.
            if (group.isOpen() && (nameMatches || matches (editor.getName())))
            {
                showComponents (editor);
                shown.push_back (&editor);
            }
            else
            {
                hideComponents (editor);
            }
        }

        visibleGroups.emplace_back (&group, std::move (shown));
    }
}

int PropertiesDisplay::place (PropertyEditor& editor, int y, int width, bool last)
{
    showComponents (editor);

    // The row is at least rowHeight tall. A preferred height of 18 with rowHeight 24 gives 24,
    // while 40 gives 40.
    const int h = std::max (editor.getSize().y, rowHeight);
    editor.PropertyObject::setBounds ({ 0, y, width, h });

    // Three cases: an unlabelled row gives the whole width to the editor, a full-width label takes
    // the whole row, and otherwise the label column is labelWidth wide with the editor to its
    // right.
    if ((editor.getFlags() & PropertyEditor::hasLabel) == 0)
    {
        editor.setLabelArea ({});
        editor.setArea ({ 0, y, width, h });
    }
    else if (editor.hasFullWidthLabel())
    {
        editor.setLabelArea ({ 0, y, width, h });
    }
    else
    {
        editor.setLabelArea ({ 0, y, labelWidth, h });
        editor.setArea ({ labelWidth, y, width - labelWidth, h });
    }

    // Returns the next y. The last row of a run gets 3 extra pixels, so with y 0, height 24 and no
    // space below, a last row returns 27.
    return y + h + editor.getSpaceBelow() + (last ? 3 : 0);
}

void PropertiesDisplay::layout()
{
    content->separators.clear();

    // The width counts every ungrouped editor and every editor of an open group, including ones
    // the filter hides. It is never less than the visible width.
    int width = viewport->getMaximumVisibleWidth();

    for (int i = 0; i < properties.size(); ++i)
        width = std::max (width, widthOf (*properties.get (i), labelWidth));

    for (auto& group : groups)
        if (group->isOpen())
            for (int i = 0; i < group->properties.size(); ++i)
                width = std::max (width, widthOf (*group->properties.get (i), labelWidth));

    int y = topMargin;

    for (std::size_t i = 0; i < visibleRows.size(); ++i)
    {
        y = place (*visibleRows[i], y, width, i + 1 == visibleRows.size());
        // Ungrouped rows get one pixel after each. For two 24-pixel rows from y 0: 0 to 24, then
        // 25 to 49, then y 52 + 1 = 53.
        y += 1;
    }

    for (auto& entry : visibleGroups)
    {
        auto& group = *entry.first;
        // The header is rowHeight tall. Its stored bounds, its header component and each extra
        // header component are set from the same area.
        const juce::Rectangle<int> headerArea (0, y, width, rowHeight);
        group.PropertyObject::setBounds (headerArea);
        group.header->setBounds (headerArea);

        for (int i = 0; i < group.getNumHeaderComponents(); ++i)
            group.layoutHeaderComponent (i, headerArea);

        y = headerArea.getBottom();

        for (std::size_t i = 0; i < entry.second.size(); ++i)
        {
            const bool last = i + 1 == entry.second.size();
            y = place (*entry.second[i], y, width, last);

            // Rows inside a group get a one-pixel gap except after the last. There, a one-pixel
            // separator is recorded instead and painted over the children.
            if (! last)
                y += 1;
        }

        content->separators.emplace_back (0, y, width, 1);
        y += 1;
    }

    // The height is at least the viewport's height, so the content fills the visible area even
    // when short.
    content->setSize (width, std::max (y, viewport->getHeight()));
}

//==============================================================================
PropertiesDisplay::Group::Group (PropertiesDisplay& d, const juce::String& groupName)
    : PropertyObject (groupName), display (d), header (std::make_unique<HeaderComp> (*this, d))
{}

PropertiesDisplay::Group::~Group()
{
    properties.clear();
    headerComponents.clear();
    header.reset();
}

void PropertiesDisplay::Group::add (PropertyEditor* editor)
{
    const bool held = properties.contains (editor);
    properties.append (editor);

    if (! held)
        editor->addListener (this);
}

void PropertiesDisplay::Group::insert (PropertyEditor* editor, int index)
{
    const bool held = properties.contains (editor);
    properties.insert (editor, index);

    if (! held)
        editor->addListener (this);
}

void PropertiesDisplay::Group::replace (PropertyEditor* oldEditor, PropertyEditor* newEditor)
{
    const bool replaces = newEditor != nullptr && oldEditor != newEditor && properties.contains (oldEditor) &&
        ! properties.contains (newEditor);
    properties.replace (oldEditor, newEditor);

    if (replaces)
        newEditor->addListener (this);
}

// SafePointer detects whether sendChange, which refreshes the display, led to the display being
// deleted. The listener call is then skipped.
void PropertiesDisplay::Group::setOpen (bool newOpen, bool notify)
{
    if (newOpen == open)
        return;

    open = newOpen;
    header->repaint();

    juce::Component::SafePointer<PropertiesDisplay> safe (&display);
    sendChange();

    if (notify && safe != nullptr)
        display.listeners.call (&PropertiesDisplay::Listener::groupOpennessChanged, this, newOpen);
}

void PropertiesDisplay::Group::addHeaderComponent (juce::Component* component, Positioner positioner)
{
    // The group takes ownership here. The component is placed in the content on the next rebuild
    // and removed when the group is filtered out.
    headerComponents.emplace_back (std::unique_ptr<juce::Component> (component), positioner);
}

juce::Component* PropertiesDisplay::Group::getHeaderComponent (int index) const
{
    return index >= 0 && index < getNumHeaderComponents()
        ? headerComponents[static_cast<std::size_t> (index)].first.get()
        : nullptr;
}

void PropertiesDisplay::Group::layoutHeaderComponent (int index, juce::Rectangle<int> area)
{
    if (index < 0 || index >= getNumHeaderComponents())
        return;

    auto& entry = headerComponents[static_cast<std::size_t> (index)];

    // A null positioner leaves the component where it is.
    if (entry.second != nullptr)
        entry.second (*entry.first, area);
}

// Forwards a change from any of its editors to the group's own listeners, which include the
// display.
void PropertiesDisplay::Group::changed (Broadcaster*) { sendChange(); }

//==============================================================================
void PropertiesDisplay::Content::paint (juce::Graphics& g)
{
    if (display.style == nullptr)
        return;

    const auto clip = g.getClipBounds();
    // Indexes count ungrouped rows first, then one per group header, then each shown row. With two
    // ungrouped rows, the first group's header takes index 2 and its rows 3 and 4. Rows outside
    // the clip are skipped but still counted.
    int rowIndex = 0;

    for (auto* editor : display.visibleRows)
    {
        if (editor->getBounds().intersects (clip))
            display.style->paintRow (g, display, *editor, rowIndex, false);

        ++rowIndex;
    }

    for (auto& entry : display.visibleGroups)
    {
        ++rowIndex;

        if (! entry.first->isOpen())
            continue;

        for (auto* editor : entry.second)
        {
            if (editor->getBounds().intersects (clip))
                display.style->paintRow (g, display, *editor, rowIndex, true);

            ++rowIndex;
        }
    }
}

void PropertiesDisplay::Content::paintOverChildren (juce::Graphics& g)
{
    if (display.style == nullptr)
        return;

    const auto clip = g.getClipBounds();

    for (const auto& separator : separators)
        if (separator.intersects (clip))
            display.style->paintBackground (g, separator);
}

//==============================================================================
PropertiesDisplay::TheViewport::TheViewport (PropertiesDisplay& owner) : display (owner) {}

void PropertiesDisplay::TheViewport::paint (juce::Graphics& g) { g.fillAll (display.background); }

std::unique_ptr<juce::ComponentTraverser> PropertiesDisplay::TheViewport::createKeyboardFocusTraverser()
{
    // Wraps the default traverser so Tab navigation keeps its order and scrolls each reached row
    // into view.
    return std::make_unique<Traverser> (display, juce::Component::createKeyboardFocusTraverser());
}

void PropertiesDisplay::TheViewport::visibleAreaChanged (const juce::Rectangle<int>&)
{
    // Reports on every visible-area change, horizontal ones included, with the vertical
    // scrollbar's start as the position.
    display.listeners.call (&PropertiesDisplay::Listener::displayScrolled, &display,
                            getVerticalScrollBar().getCurrentRangeStart());
}
