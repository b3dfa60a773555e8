/*
 * Edits the key bindings of a keyboard::Shortcuts registry in a TreeView. Root makes one Group per
 * category that passes the filter, and an open Group makes a Target row per matching command. Each
 * Target row shows a TargetComponent holding one KeyPressComponent pill per key and, for editable
 * commands, an add button. Targets and TargetComponents listen to the registry. A registry change
 * resizes or rebuilds a row. Edits go into the registry followed by sendChange, so the rows always
 * redraw from the registry. New keys are captured in a NewShortcutDialog that the editor keeps in
 * a HoverBox.
 */
#include "toolkit/keyboard/ShortcutEditor.h"

#include "storage/packages/FontHolder.h"
#include "toolkit/keyboard/NewShortcutDialog.h"
#include "toolkit/svg/IconLoader.h"
#include "toolkit/theme/Theme.h"

namespace comp
{
namespace
{
// Icon buttons never take focus, so clicking them leaves the focus in the tree.
std::unique_ptr<brel::SvgPushButton> makeIconButton (const juce::String& path)
{
    auto button = std::make_unique<brel::SvgPushButton>();
    button->setDrawable (brel::Button::normal, gfx::loadIcon (path, theme::colour (9)));
    button->setDrawable (brel::Button::over, gfx::loadIcon (path, theme::colour (10)));
    button->setDrawable (brel::Button::down, gfx::loadIcon (path, theme::colour (10)));
    button->setWantsKeyboardFocus (false);
    button->setMouseClickGrabsKeyboardFocus (false);
    return button;
}

juce::String keyText (const juce::KeyPress& key) { return key.getTextDescription().toUpperCase(); }

// A command passes when the filter is empty, or when its category name, description or key text
// contains the filter, ignoring case.
bool commandMatches (const keyboard::Shortcuts& registry, const juce::String& id, const juce::String& filter)
{
    return filter.isEmpty() || registry.getCategoryName (registry.getCategory (id)).containsIgnoreCase (filter) ||
        registry.getDescription (id).containsIgnoreCase (filter) ||
        registry.getKeyText (id).containsIgnoreCase (filter);
}

// A category passes on its own name or on any of its commands. For example, the filter "sav" keeps
// a category that holds a command described as "Save".
bool categoryMatches (const keyboard::Shortcuts& registry, int category, const juce::String& filter)
{
    if (filter.isEmpty() || registry.getCategoryName (category).containsIgnoreCase (filter))
        return true;

    for (int i = 0; i < registry.getNumCommands (category); ++i)
    {
        const auto id = registry.getCommandId (category, i);

        if (registry.getDescription (id).containsIgnoreCase (filter) ||
            registry.getKeyText (id).containsIgnoreCase (filter))
            return true;
    }

    return false;
}

// The selection is drawn as focused only while the tree or one of its children has the focus.
bool treeHasFocus (const juce::TreeViewItem& item)
{
    auto* tree = item.getOwnerView();
    return tree != nullptr && tree->hasKeyboardFocus (true);
}

/** Where an item of the given order belongs among sorted sub-items, found by halving. */
template <typename OrderOf>
int insertPosition (juce::TreeViewItem& parent, int order, OrderOf orderOf)
{
    // This is a lower-bound search and needs the sub-items already sorted by orderOf. For example,
    // orders 0, 2, 5 and order 3 go to mid 1 and then mid 2, which gives position 2.
    int low = 0;
    int high = parent.getNumSubItems();

    while (low < high)
    {
        const int mid = (low + high) / 2;

        if (orderOf (*parent.getSubItem (mid)) < order)
            low = mid + 1;
        else
            high = mid;
    }

    return low;
}
} // namespace

/** A category's row; its command rows exist only while it is open. */
class Group : public juce::TreeViewItem
{
public:
    // The category name is fixed when the group is created. The font is a reference to Root's
    // groupFont, which must outlive the group.
    Group (int categoryIndex, keyboard::Shortcuts& r, const juce::Font& f, ShortcutEditor& e)
        : category (categoryIndex), registry (r), font (f), name (r.getCategoryName (categoryIndex)), editor (e)
    {}

    const juce::String& getName() const noexcept { return name; }
    void setFilter (const juce::String& text) { filter = text; }

    // A group always shows as expandable, even when the filter leaves it no rows.
    bool mightContainSubItems() override { return true; }
    int getItemHeight() const override { return ShortcutEditor::rowHeight; }
    // The 6 extra pixels cover the 3-pixel text inset on each side.
    int getItemWidth() const override { return font.getStringWidth (name) + 6; }

    void paintItem (juce::Graphics& g, int width, int height) override
    {
        if (isSelected())
            fillSelectionRect (g, juce::Rectangle<int> (0, 0, width, height).toFloat(), treeHasFocus (*this));

        g.setColour (theme::colour (5));
        g.setFont (font);
        g.drawText (name, 3, 0, width - 3, height, juce::Justification::centredLeft, true);
    }

    void itemOpennessChanged (bool) override { rebuild(); }

    // Closing the group drops every command row. Opening it walks the commands in registry order,
    // removes rows that fail the filter and inserts the missing ones in registry order. Rows that
    // already exist are kept, together with their components.
    void rebuild()
    {
        if (! isOpen())
        {
            clearSubItems();
            return;
        }

        const auto ids = commandIds();

        for (int i = 0; i < ids.size(); ++i)
        {
            const auto& id = ids[i];
            const int existing = findRow (id);

            if (filter.isNotEmpty() && ! commandMatches (registry, id, filter))
            {
                if (existing >= 0)
                    removeSubItem (existing, true);

                continue;
            }

            if (existing >= 0)
                continue;

            // A row's order is its command's index in the registry's current list for this
            // category.
            const auto position = insertPosition (*this, i, [&ids] (juce::TreeViewItem& item) {
                return ids.indexOf (static_cast<ShortcutEditor::Target&> (item).getCommandId());
            });
            // The tree takes ownership of the new item.
            addSubItem (new ShortcutEditor::Target (id, registry, editor), position);
        }
    }

private:
    juce::StringArray commandIds() const
    {
        juce::StringArray ids;

        for (int i = 0; i < registry.getNumCommands (category); ++i)
            ids.add (registry.getCommandId (category, i));

        return ids;
    }

    // This is a linear scan by command id and returns -1 when no row matches.
    int findRow (const juce::String& id) const
    {
        for (int i = 0; i < getNumSubItems(); ++i)
            if (auto* target = dynamic_cast<ShortcutEditor::Target*> (getSubItem (i)))
                if (target->getCommandId() == id)
                    return i;

        return -1;
    }

    int category;
    keyboard::Shortcuts& registry;
    const juce::Font& font;
    juce::String name;
    juce::String filter;
    ShortcutEditor& editor;
};

//==============================================================================
ShortcutEditor::ShortcutEditor (keyboard::Shortcuts& r)
    : registry (r), root (std::make_unique<Root> (r, *this)), tree (std::make_unique<WexTreeView>())
{
    tree->setColour (juce::TreeView::backgroundColourId, theme::colour (1));
    tree->setOpaque (false);
    // Open by default before the root opens, so that the groups it makes are open and get rows.
    tree->setDefaultOpenness (true);
    tree->setRootItem (root.get());
    // The root stays hidden, so the categories form the top level.
    tree->setRootItemVisible (false);
    // Multi-select lets Delete clear the keys of several commands at once.
    tree->setMultiSelectEnabled (true);
    addAndMakeVisible (*tree);
}

ShortcutEditor::~ShortcutEditor()
{
    // The SafePointer is null if the dialog has already closed. Otherwise the box goes with the
    // editor.
    if (auto* box = hoverBox.getComponent())
        delete box;

    // The root item is detached before the tree and the items are deleted, so the tree never holds
    // a pointer to a deleted item.
    tree->setRootItem (nullptr);
    tree.reset();
    root.reset();
}

void ShortcutEditor::paint (juce::Graphics& g) { g.fillAll (juce::Colour (0xff202020)); }

// The one-pixel margin shows the painted border around the tree.
void ShortcutEditor::resized() { tree->setBounds (getLocalBounds().reduced (1)); }

bool ShortcutEditor::keyPressed (const juce::KeyPress& key)
{
    // Delete clears every key of each selected command, skipping group rows, then sends a single
    // change.
    if (registry.matches ("edit--delete", key))
    {
        for (const auto& id : getSelectedIds())
            registry.clearKeys (id);

        registry.sendChange();
        return true;
    }

    if (keyboard::isReturn (key))
    {
        // Return with nothing selected is not consumed.
        if (tree->getNumSelectedItems() == 0)
            return false;

        // Only the first selected item counts. If it is a group, the key is consumed but no dialog
        // opens.
        if (auto* target = dynamic_cast<Target*> (tree->getSelectedItem (0)))
            showNewShortcutDialog (target->getCommandId());

        return true;
    }

    // Select-all adds every visible row without notifications, then falls through to return false.
    if (registry.matches ("edit--select-all", key))
    {
        for (int i = 0; i < tree->getNumRowsInTree(); ++i)
            if (auto* item = tree->getItemOnRow (i))
                item->setSelected (true, false, juce::dontSendNotification);
    }

    return false;
}

void ShortcutEditor::setFilter (const juce::String& text)
{
    // The root takes the filter first and then re-runs its openness logic to add or remove groups.
    // A closed root clears its groups instead.
    root->setFilterText (text);
    root->itemOpennessChanged (root->isOpen());

    for (int i = 0; i < root->getNumSubItems(); ++i)
    {
        if (auto* group = dynamic_cast<Group*> (root->getSubItem (i)))
        {
            // Each group copies the filter the root stored and rebuilds its rows.
            group->setFilter (root->getFilter());
            group->rebuild();
        }
    }
}

void ShortcutEditor::selectPreviousRow() { tree->moveSelectedRow (-1); }

void ShortcutEditor::selectNextRow() { tree->moveSelectedRow (1); }

// Only command rows give ids. Selected groups are skipped.
juce::StringArray ShortcutEditor::getSelectedIds() const
{
    juce::StringArray ids;

    for (int i = 0; i < tree->getNumSelectedItems(); ++i)
        if (auto* target = dynamic_cast<Target*> (tree->getSelectedItem (i)))
            ids.add (target->getCommandId());

    return ids;
}

void ShortcutEditor::showNewShortcutDialog (const juce::String& id)
{
    if (! registry.isEditable (id))
        return;

    // The SafePointer is kept so that the destructor can delete the box if it is still open.
    hoverBox = NewShortcutDialog::show (registry, id, this);
}

//==============================================================================
ShortcutEditor::Root::Root (keyboard::Shortcuts& r, ShortcutEditor& e)
    : registry (r), groupFont (FontHolder::getInstance()->getBoldTypeface().withHeight (getFontSize (1))), editor (e)
{}

// This mirrors Group::rebuild at the category level. Groups are matched by name and ordered by
// registry.findCategory.
void ShortcutEditor::Root::itemOpennessChanged (bool isNowOpen)
{
    if (! isNowOpen)
    {
        clearSubItems();
        return;
    }

    for (int i = 0; i < registry.getNumCategories(); ++i)
    {
        const auto name = registry.getCategoryName (i);
        int existing = -1;

        for (int j = 0; j < getNumSubItems() && existing < 0; ++j)
            if (auto* group = dynamic_cast<Group*> (getSubItem (j)); group != nullptr && group->getName() == name)
                existing = j;

        if (filter.isNotEmpty() && ! categoryMatches (registry, i, filter))
        {
            if (existing >= 0)
                removeSubItem (existing, true);

            continue;
        }

        if (existing >= 0)
            continue;

        // A new group rebuilds at once so that, being open by default, it gets its command rows.
        auto* group = new Group (i, registry, groupFont, editor);
        const auto position = insertPosition (*this, registry.findCategory (name), [this] (juce::TreeViewItem& item) {
            return registry.findCategory (static_cast<Group&> (item).getName());
        });
        addSubItem (group, position);
        group->rebuild();
    }
}

//==============================================================================
ShortcutEditor::Target::Target (const juce::String& id, keyboard::Shortcuts& r, ShortcutEditor& e)
    : commandId (id), registry (r), textFont (FontHolder::getInstance()->getRegularTypeface()), editor (e)
{
    // Each Target listens to the registry so that its cached width follows key changes.
    registry.addListener (this);
}

ShortcutEditor::Target::~Target() { registry.removeListener (this); }

// This equals what TargetComponent::changed sets: keysX plus 30 per editable key, or 16 per fixed
// key, plus the text widths plus 22, or 174 with no keys. For example, two editable keys with text
// widths 30 and 40 give keysX + 56 + 66 + 4 + 26 = keysX + 152.
int ShortcutEditor::Target::getItemWidth() const
{
    if (! widthDirty)
        return cachedWidth;

    const auto count = registry.getNumKeys (commandId);

    if (count == 0)
    {
        cachedWidth = 174;
    }
    else
    {
        int width = keysX;

        for (int i = 0; i < count; ++i)
        {
            const auto key = registry.getKey (commandId, i);
            width += KeyPressComponent::getKeyFont().getStringWidth (keyText (key));
            width += registry.isKeyEditable (commandId, key) ? 26 : 12;

            if (i > 0)
                width += 4;
        }

        cachedWidth = width + 26;
    }

    // The cache holds until changed marks it dirty again.
    widthDirty = false;
    return cachedWidth;
}

std::unique_ptr<juce::Component> ShortcutEditor::Target::createItemComponent()
{
    // The tree owns the row component and creates one for each visible row.
    return std::make_unique<TargetComponent> (*this);
}

void ShortcutEditor::Target::paintItem (juce::Graphics& g, int width, int height)
{
    if (isSelected())
        fillSelectionRect (g, juce::Rectangle<int> (0, 0, width, height).toFloat(), treeHasFocus (*this));

    g.setColour (theme::colour (5));
    g.setFont (textFont);
    g.drawText (registry.getDescription (commandId), 3, 0, width - 3, height, juce::Justification::centredLeft, true);
}

void ShortcutEditor::Target::itemDoubleClicked (const juce::MouseEvent& event)
{
    // The base behaviour runs first, then the dialog for this command opens.
    juce::TreeViewItem::itemDoubleClicked (event);
    editor.showNewShortcutDialog (commandId);
}

void ShortcutEditor::Target::changed (Broadcaster* sender)
{
    if (sender != &registry)
        return;

    // The width before the change is read before the cache is marked dirty. treeHasChanged runs
    // only if the width changes, not on every broadcast.
    const auto before = getItemWidth();
    widthDirty = true;

    if (getItemWidth() != before)
        treeHasChanged();
}

//==============================================================================
ShortcutEditor::TargetComponent::TargetComponent (Target& t)
    : commandId (t.getCommandId()), registry (t.getRegistry()), editor (t.getEditor()), target (t)
{
    // Only an editable command gets the add button.
    if (registry.isEditable (commandId))
    {
        addButton = makeIconButton ("framework/add.svg");
        addButton->addListener (this);
        addAndMakeVisible (*addButton);
    }

    // Clicks on the row itself fall through to the tree item for selection, while the child
    // buttons stay clickable.
    setInterceptsMouseClicks (false, true);
    rebuildKeyButtons();
    layOut();
    registry.addListener (this);
}

ShortcutEditor::TargetComponent::~TargetComponent()
{
    registry.removeListener (this);
    addButton.reset();
    keyButtons.clear();
}

void ShortcutEditor::TargetComponent::resized() { layOut(); }

void ShortcutEditor::TargetComponent::pushButtonClicked (brel::PushButton* button)
{
    if (button != addButton.get())
        return;

    // This row becomes the only selection before the dialog opens.
    target.setSelected (true, true, juce::sendNotification);
    editor.showNewShortcutDialog (commandId);
}

void ShortcutEditor::TargetComponent::changed (Broadcaster* sender)
{
    if (sender != &registry)
        return;

    rebuildKeyButtons();
    layOut();

    // The tree resizes a row component only when the row's own bounds change, which a wider or
    // narrower set of keys alone does not do; the row takes the width of its keys itself.
    int width = keysX;

    for (auto& button : keyButtons)
        width += button->getTextWidth() + (button->isFixed() ? 16 : 30);

    // The width follows the same sums as Target::getItemWidth, including 174 for a row with no
    // keys.
    setSize (keyButtons.empty() ? 174 : width + 22, getHeight());
}

void ShortcutEditor::TargetComponent::rebuildKeyButtons()
{
    juce::Array<juce::KeyPress> keys;

    for (int i = 0; i < registry.getNumKeys (commandId); ++i)
        keys.add (registry.getKey (commandId, i));

    // Buttons whose key is gone are removed, and the rest keep their order. New keys are added at
    // the end, so the button order can differ from the registry's order.
    keyButtons.erase (std::remove_if (keyButtons.begin(), keyButtons.end(),
                                      [&keys] (const std::unique_ptr<KeyPressComponent>& button) {
                                          return ! keys.contains (button->getKey());
                                      }),
                      keyButtons.end());

    for (const auto& key : keys)
    {
        const bool shown =
            std::any_of (keyButtons.begin(), keyButtons.end(),
                         [&key] (const std::unique_ptr<KeyPressComponent>& button) { return button->getKey() == key; });

        if (shown)
            continue;

        // A key that cannot be edited gets a fixed button, with no pill and no remove button.
        auto button = std::make_unique<KeyPressComponent> (key, ! registry.isKeyEditable (commandId, key), *this);
        addAndMakeVisible (*button);
        keyButtons.push_back (std::move (button));
    }
}

void ShortcutEditor::TargetComponent::layOut()
{
    int x = keysX;

    for (auto& button : keyButtons)
    {
        const auto textWidth = button->getTextWidth();
        // An editable pill is 26 pixels wider than its text to make room for the remove button. A
        // fixed one is 12 pixels wider. A 4-pixel gap follows each pill.
        button->setBounds (x, 0, textWidth + (button->isFixed() ? 12 : 26), rowHeight);
        x += textWidth + (button->isFixed() ? 16 : 30);
    }

    // The add button follows the last pill and is centred vertically in the row.
    if (addButton != nullptr)
        addButton->setBounds (x, (rowHeight - addButtonSize) / 2, addButtonSize, addButtonSize);
}

//==============================================================================
KeyPressComponent::KeyPressComponent (const juce::KeyPress& k, bool isFixed, ShortcutEditor::TargetComponent& o)
    : key (k), text (keyText (k)), fixed (isFixed), owner (o)
{
    // Only the remove button takes clicks. Everything else reaches the tree.
    setInterceptsMouseClicks (false, true);

    if (! fixed)
    {
        removeButton = makeIconButton ("framework/full-close.svg");
        removeButton->setInset (0.0f);
        removeButton->addListener (this);
        addAndMakeVisible (*removeButton);
    }
}

KeyPressComponent::~KeyPressComponent() = default;

const juce::Font& KeyPressComponent::getKeyFont()
{
    // This function-local static is built on first use and shared by every key pill and by the
    // width sums.
    static const juce::Font font = FontHolder::getInstance()->getRegularTypeface().withHeight (getFontSize (-4));
    return font;
}

int KeyPressComponent::getTextWidth() const { return getKeyFont().getStringWidth (text); }

void KeyPressComponent::paint (juce::Graphics& g)
{
    if (! fixed)
    {
        // The pill is inset 3 pixels at the top and bottom and has fully rounded ends.
        const auto pillHeight = static_cast<float> (getHeight() - 6);
        g.setColour (theme::colour (1).brighter (0.14f));
        g.fillRoundedRectangle (0.0f, 3.0f, static_cast<float> (getWidth()), pillHeight, pillHeight / 2.0f);
    }

    g.setColour (theme::colour (5));
    g.setFont (getKeyFont());
    g.drawText (text, 2, 0, getWidth() - (fixed ? 4 : 16), getHeight(), juce::Justification::centred, false);
}

void KeyPressComponent::resized()
{
    // The remove button is 14 pixels square, 2 pixels from the right edge and centred vertically.
    if (removeButton != nullptr)
        removeButton->setBounds (getWidth() - 16, (getHeight() - 14) / 2, 14, 14);
}

void KeyPressComponent::pushButtonClicked (brel::PushButton*)
{
    owner.getTarget().setSelected (true, true, juce::sendNotification);
    // The change notification rebuilds the row and deletes this button, so the removal waits
    // until the click has returned.
    postCommandMessage (removeMessage);
}

void KeyPressComponent::handleCommandMessage (int commandId)
{
    // Any other command message is ignored.
    if (commandId != removeMessage)
        return;

    auto& registry = owner.getRegistry();
    // sendChange comes last because the rebuild it triggers can delete this button.
    registry.removeKey (owner.getCommandId(), key);
    registry.sendChange();
}
} // namespace comp
