#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class EditorBase;
class PresetManagerPage;
class PresetTreeViewItem;
class RecentPresets;

namespace presetfinder
{
class FindPresets;
class Presets;
} // namespace presetfinder

/** Takes presets dropped on a user folder of the tree: moves or copies them into it. */
class PresetDropHandler
{
public:
    virtual ~PresetDropHandler() = default;

    /** dragText is the preset views' drag description; forceCopy is set while Shift is held. */
    virtual void dropPresets (const juce::String& dragText, const juce::String& destinationUrl, bool forceCopy,
                              PresetTreeViewItem& node) = 0;
};

/**
    A node of the preset manager's folder tree: favourites, recent presets, the factory bank, the
    restored bank, the user library with its folders, and the categories. Children are rebuilt from
    the disk and the settings each time a node opens and dropped when it closes. Selecting a node
    starts the finder on what it stands for; a right click offers the folder and category
    operations that fit it. [message thread]
*/
class PresetTreeViewItem : public juce::TreeViewItem
{
public:
    enum Kind
    {
        rootKind = 0,
        factoryKind = 1,
        bankKind = 2,
        userKind = 3,
        folderKind = 4,
        categoriesKind = 5,
        categoryKind = 6,
        favouritesKind = 7,
        recentsKind = 8
    };

    enum MenuItem
    {
        restoreFactoryItem = 1,
        newFolderItem = 2,
        renameFolderItem = 3,
        deleteFolderItem = 4,
        showDirectoryItem = 5,
        newCategoryItem = 6,
        renameCategoryItem = 7,
        deleteCategoryItem = 8
    };

    static constexpr int itemHeight = 22;

    /** The manager, the found presets, the finder and the recent presets must outlive the node;
        the editor may be null (dialogs then open unscaled). */
    PresetTreeViewItem (const juce::String& name, const juce::String& url, int kind, PresetManagerPage* manager,
                        EditorBase* editor, presetfinder::Presets& foundPresets, presetfinder::FindPresets* finder,
                        RecentPresets* recentPresets);
    ~PresetTreeViewItem() override;

    const juce::String& getUrl() const noexcept { return url; }
    const juce::String& getName() const noexcept { return name; }
    int getKind() const noexcept { return kind; }
    bool getHasBank() const noexcept { return hasBank; }
    void setHasBank (bool b) noexcept { hasBank = b; }

    /** A node starts with the preset mover; the handler set here is taken by the children made
        later. Null refuses every drop. */
    void setDropHandler (PresetDropHandler* handler) noexcept { dropHandler = handler; }

    /** Opens the tree along segments from depth: the tag at depth 0, folder names below; selects
        the last node reached at the full depth. */
    void openPath (const juce::StringArray& segments, int depth);

    /** Closes and opens the node, so its children are listed again. */
    void reopen();

    /** The child node with exactly this name; null when none. */
    PresetTreeViewItem* findChild (const juce::String& childName) const;

    /** The items of this node's menu, in order; a separator precedes showDirectoryItem. */
    static juce::Array<int> getMenuItems (int kind);
    static juce::String getMenuItemText (int item);

    //==============================================================================
    // The menu's operations.
    void menuItemChosen (int result, juce::TreeView* treeView);
    void newFolder();
    void renameFolder();
    void deleteFolder();
    void showDirectory();
    void newCategory();
    void renameCategory();
    void deleteCategory();
    void restoreFactoryPresets();

    /** Runs the selection's work again, as when the node has just been selected. */
    void selected();

    static const char* const deleteFolderQuestion;
    static const char* const deleteCategoryQuestion;
    static const char* const renameFolderFailedMessage;
    static const char* const deleteFolderFailedMessage;

    //==============================================================================
    bool mightContainSubItems() override { return hasChildren; }
    juce::String getUniqueName() const override { return name; }
    void itemOpennessChanged (bool isNowOpen) override;
    int getItemHeight() const override { return itemHeight; }
    void paintItem (juce::Graphics& g, int width, int height) override;
    void itemClicked (const juce::MouseEvent& e) override;
    void itemSelectionChanged (bool isNowSelected) override;
    bool isInterestedInDragSource (const juce::DragAndDropTarget::SourceDetails& source) override;
    void itemDropped (const juce::DragAndDropTarget::SourceDetails& source, int insertIndex) override;

    /** Recomputes whether the node may have children. */
    void updateHasChildren();

    PresetManagerPage* getManager() const noexcept { return manager; }
    EditorBase* getEditor() const noexcept { return editor; }

private:
    void createRoots();
    void addFolderItems (const juce::String& folderUrl);
    void addCategoryItems();
    PresetTreeViewItem* makeChild (const juce::String& childName, const juce::String& childUrl, int childKind);
    juce::File resolveFolder() const;
    juce::PropertySet* getSettings() const;
    double getUiScale() const;
    /** Selects the parent (with notification), then removes this node from it and deletes it. */
    void removeFromParent();

    presetfinder::Presets& foundPresets;
    presetfinder::FindPresets* finder;
    RecentPresets* recentPresets;
    juce::String url;
    juce::String name;
    int kind;
    bool hasChildren = false;
    PresetManagerPage* manager;
    bool hasBank = false;
    juce::Font font;
    EditorBase* editor;
    juce::Drawable* icon = nullptr;
    PresetDropHandler* dropHandler;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PresetTreeViewItem)
};
