/*
 * Declares a tree-based editor for keyboard bindings. ShortcutEditor owns a Root item and a
 * WexTreeView. Root holds the filter text and the group font. Each Target is a leaf row for one
 * command id, and its createItemComponent supplies the row's TargetComponent. That component owns
 * one KeyPressComponent per key plus an add button, and each KeyPressComponent keeps a reference
 * back to it. Every nested type stores references to the registry and the editor, so both must
 * outlive the tree and its rows. Target and TargetComponent react to Broadcaster notifications in
 * changed().
 */
#pragma once

#include "core/util/Broadcaster.h"
#include "toolkit/keyboard/Shortcuts.h"
#include "toolkit/widgets/HoverBox.h"
#include "toolkit/widgets/SvgPushButton.h"
#include "toolkit/widgets/WexTreeView.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <vector>

namespace comp
{
// Forward declared because TargetComponent below holds unique_ptrs to it and returns references to
// it before its definition.
class KeyPressComponent;

/** Shows the key bindings of a shortcut registry as a tree: one open group row per category and
    under it one row per command with its description, a button per current key and an add
    button. A text filter narrows the tree. [message thread] */
class ShortcutEditor : public juce::Component
{
public:
    static constexpr int rowHeight = 22;
    static constexpr int keysX = 148;
    static constexpr int addButtonSize = 20;

    // Declared ahead so getTree, getRoot and the other members can name these nested types before
    // their definitions further down.
    class Root;
    class Target;
    class TargetComponent;

    explicit ShortcutEditor (keyboard::Shortcuts& registry);
    // Declared here and defined out of line, so the unique_ptr members are destroyed where the
    // nested types are complete.
    ~ShortcutEditor() override;

    void paint (juce::Graphics& g) override;
    void resized() override;
    bool keyPressed (const juce::KeyPress& key) override;

    void setFilter (const juce::String& text);
    void selectPreviousRow();
    void selectNextRow();
    juce::StringArray getSelectedIds() const;

    /** Opens the new-binding dialog over this editor for a command whose keys are not fixed. */
    void showNewShortcutDialog (const juce::String& id);

    WexTreeView& getTree() noexcept { return *tree; }
    Root& getRoot() noexcept { return *root; }
    // SafePointer makes this return nullptr once the HoverBox has been deleted, so callers must
    // check it.
    HoverBox* getHoverBox() const noexcept { return hoverBox.getComponent(); }

    class Root : public juce::TreeViewItem
    {
    public:
        Root (keyboard::Shortcuts& registry, ShortcutEditor& editor);

        bool mightContainSubItems() override { return true; }
        void itemOpennessChanged (bool isNowOpen) override;

        const juce::String& getFilter() const noexcept { return filter; }
        // Only stores the text; nothing in Root itself rebuilds or refilters the rows.
        void setFilterText (const juce::String& text) { filter = text; }
        const juce::Font& getGroupFont() const noexcept { return groupFont; }

    private:
        keyboard::Shortcuts& registry;
        juce::Font groupFont;
        juce::String filter;
        ShortcutEditor& editor;
    };

    class Target : public juce::TreeViewItem, private Broadcaster::Listener
    {
    public:
        Target (const juce::String& id, keyboard::Shortcuts& registry, ShortcutEditor& editor);
        ~Target() override;

        const juce::String& getCommandId() const noexcept { return commandId; }
        keyboard::Shortcuts& getRegistry() const noexcept { return registry; }
        ShortcutEditor& getEditor() const noexcept { return editor; }

        bool mightContainSubItems() override { return false; }
        // Every command row has the same fixed height, rowHeight.
        int getItemHeight() const override { return rowHeight; }
        int getItemWidth() const override;
        std::unique_ptr<juce::Component> createItemComponent() override;
        void paintItem (juce::Graphics& g, int width, int height) override;
        void itemDoubleClicked (const juce::MouseEvent& event) override;

    private:
        void changed (Broadcaster* sender) override;

        juce::String commandId;
        keyboard::Shortcuts& registry;
        juce::Font textFont;
        // Mutable so that getItemWidth, which is const, can update this cache.
        mutable bool widthDirty = true;
        mutable int cachedWidth = 0;
        ShortcutEditor& editor;
    };

    class TargetComponent : public juce::Component, private brel::PushButton::Listener, private Broadcaster::Listener
    {
    public:
        explicit TargetComponent (Target& target);
        ~TargetComponent() override;

        void resized() override;

        int getNumKeyButtons() const noexcept { return static_cast<int> (keyButtons.size()); }
        // Does no bounds check: index must be in 0..getNumKeyButtons()-1, since a negative value
        // turns into a huge size_t.
        KeyPressComponent& getKeyButton (int index) const { return *keyButtons[static_cast<size_t> (index)]; }
        brel::SvgPushButton* getAddButton() const noexcept { return addButton.get(); }
        Target& getTarget() const noexcept { return target; }
        keyboard::Shortcuts& getRegistry() const noexcept { return registry; }
        const juce::String& getCommandId() const noexcept { return commandId; }

    private:
        void pushButtonClicked (brel::PushButton* button) override;
        void changed (Broadcaster* sender) override;
        void rebuildKeyButtons();
        void layOut();

        juce::String commandId;
        keyboard::Shortcuts& registry;
        // One owned button per key; getNumKeyButtons and getKeyButton index into this vector.
        std::vector<std::unique_ptr<KeyPressComponent>> keyButtons;
        std::unique_ptr<brel::SvgPushButton> addButton;
        ShortcutEditor& editor;
        // A reference to the tree item that created this component, so that item must outlive it.
        Target& target;
    };

private:
    keyboard::Shortcuts& registry;
    // Declared before tree, so members are destroyed in reverse order: the tree view goes first
    // and root outlives it.
    std::unique_ptr<Root> root;
    std::unique_ptr<WexTreeView> tree;
    juce::Component::SafePointer<HoverBox> hoverBox;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ShortcutEditor)
};

/** One current key of a command row, with a remove button when the user may remove it. */
class KeyPressComponent : public juce::Component, private brel::PushButton::Listener
{
public:
    static constexpr int removeMessage = 543;

    KeyPressComponent (const juce::KeyPress& key, bool fixed, ShortcutEditor::TargetComponent& owner);
    ~KeyPressComponent() override;

    /** The font of key texts, shared by all key buttons. */
    static const juce::Font& getKeyFont();

    const juce::KeyPress& getKey() const noexcept { return key; }
    const juce::String& getText() const noexcept { return text; }
    bool isFixed() const noexcept { return fixed; }
    int getTextWidth() const;
    brel::SvgPushButton* getRemoveButton() const noexcept { return removeButton.get(); }

    void paint (juce::Graphics& g) override;
    void resized() override;
    void handleCommandMessage (int commandId) override;

private:
    void pushButtonClicked (brel::PushButton* button) override;

    juce::KeyPress key;
    juce::String text;
    bool fixed;
    // A reference, so the owning TargetComponent must outlive every key button it holds.
    ShortcutEditor::TargetComponent& owner;
    std::unique_ptr<brel::SvgPushButton> removeButton;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KeyPressComponent)
};
} // namespace comp
