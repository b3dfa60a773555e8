/*
 * Builds the preset manager's browser tree with one node type whose kind decides its children.
 * Depending on the kind, a node lists fixed roots, preset folders on disk, or category names from
 * settings, and selecting it starts the matching preset search. Children are built each time a
 * node opens and deleted when it closes, so reopen() shows any change. Menus, questions and name
 * dialogs all answer later. Their callbacks hold the node by raw pointer and the tree by
 * SafePointer, and isLive confirms the node still exists before using it. Validators check names
 * while a dialog is open; the closed-dialog callbacks then change the disk or the settings.
 */
#include "browser/tree/PresetTreeViewItem.h"

#include "browser/found/FoundPresetsList.h"
#include "browser/manager/PresetManagerPage.h"
#include "browser/mover/PresetMover.h"
#include "browser/tree/TreeNameValidators.h"
#include "core/util/Rectangles.h"
#include "editor/dialogs/GenericNameDialog.h"
#include "editor/dialogs/ModalDialog.h"
#include "editor/dialogs/NewFolderDialog.h"
#include "editor/frame/EditorBase.h"
#include "storage/finder/FindPresets.h"
#include "storage/library/FileSystem.h"
#include "storage/library/LibraryUrl.h"
#include "storage/library/URLs.h"
#include "storage/packages/FontHolder.h"
#include "storage/presets/PresetIO.h"
#include "storage/presets/RecentPresets.h"
#include "storage/settings/Settings.h"
#include "storage/trash/DesktopTrash.h"
#include "toolkit/alerts/Alerts.h"
#include "toolkit/svg/IconLoader.h"
#include "toolkit/theme/Theme.h"
#include "toolkit/windows/OpenedWindows.h"

#include <exception>

namespace
{
//==============================================================================
/** The four node icons, made once and shared by every tree of the process. */
class Icons : public juce::DeletedAtShutdown
{
public:
    // Creates the one shared icon set on first use. The lock stops two threads from both creating
    // it.
    static Icons& get()
    {
        const juce::ScopedLock lock (mutex);

        if (instance == nullptr && ! beingCreated)
        {
            beingCreated = true;
            instance = new Icons();
            beingCreated = false;
        }

        return *instance;
    }

    ~Icons() override
    {
        const juce::ScopedLock lock (mutex);

        // The static pointer is cleared only when it refers to this object, so get() after
        // destruction builds a new set rather than returning a dangling one.
        if (instance == this)
            instance = nullptr;
    }

    std::unique_ptr<juce::Drawable> folder, categories, favourite, recent;

private:
    Icons()
    {
        // Folder and favourite icons take theme colours; categories and recents use fixed colours.
        folder = load ("framework/folder.svg", theme::colour (15));
        categories = load ("framework/categories.svg", juce::Colour (0xffaed581));
        favourite = load ("framework/favourite.svg", theme::colour (16));
        recent = load ("framework/recent.svg", juce::Colour (0xffff79c6));
    }

    // gfx::loadIcon reports failure by throwing. The exception becomes a null drawable, which
    // paintItem checks before drawing.
    static std::unique_ptr<juce::Drawable> load (const char* path, juce::Colour colour)
    {
        try
        {
            return gfx::loadIcon (path, colour);
        }
        catch (const std::exception&)
        {
            // A node without its icon still shows its name.
            return nullptr;
        }
    }

    static juce::CriticalSection mutex;
    static Icons* instance;
    static bool beingCreated;
};

juce::CriticalSection Icons::mutex;
Icons* Icons::instance = nullptr;
bool Icons::beingCreated = false;

// A category and the categories root share one icon. Every kind not listed, including the tree's
// root, user, factory, bank and folder, gets the folder icon.
juce::Drawable* iconFor (int kind)
{
    auto& icons = Icons::get();

    switch (kind)
    {
        case PresetTreeViewItem::categoriesKind:
        case PresetTreeViewItem::categoryKind:
            return icons.categories.get();
        case PresetTreeViewItem::favouritesKind:
            return icons.favourite.get();
        case PresetTreeViewItem::recentsKind:
            return icons.recent.get();
        default:
            return icons.folder.get();
    }
}

void warn (const juce::String& message, juce::Component* component)
{
    showAlert (juce::MessageBoxIconType::WarningIcon, message, nullptr, component);
}

// Answers whether the folder has at least one subfolder, which decides whether a folder node gets
// an open arrow. The loop returns at the first entry, so a large folder is never walked in full. A
// path that is not a directory, including an empty File, answers false.
bool containsFolder (const juce::File& folder)
{
    if (! folder.isDirectory())
        return false;

    // Hidden folders count too: the iterator is not told to skip them.
    for (const auto& entry : juce::RangedDirectoryIterator (folder, false, "*", juce::File::findDirectories))
    {
        juce::ignoreUnused (entry);
        return true;
    }

    return false;
}

/** Whether the node is still part of the tree: answers of menus and questions may arrive after
    the node's parent has closed and deleted it. */
bool isInTree (juce::TreeViewItem* item, juce::TreeViewItem* node)
{
    // A depth-first search from the given item. node is only compared by address and never
    // dereferenced, so the check still works for a node that was already deleted.
    if (item == nullptr)
        return false;

    if (item == node)
        return true;

    for (int i = 0; i < item->getNumSubItems(); ++i)
        if (isInTree (item->getSubItem (i), node))
            return true;

    return false;
}

bool isLive (const juce::Component::SafePointer<juce::TreeView>& tree, juce::TreeViewItem* node)
{
    // A tree deleted along with its window answers false before any walk.
    return tree != nullptr && isInTree (tree->getRootItem(), node);
}

void selectChildOrSelf (PresetTreeViewItem& parent, const juce::String& childName)
{
    // The parent was just rebuilt, so the renamed child is a new object and must be found by name.
    // If no child has that name, the parent itself is selected so the selection still lands
    // nearby.
    if (auto* child = parent.findChild (childName))
        child->setSelected (true, true, juce::sendNotification);
    else
        parent.setSelected (true, true, juce::sendNotification);
}

//==============================================================================
class DeleteFolderCallback : public PopupAlertDialogCallback
{
public:
    DeleteFolderCallback (PresetTreeViewItem* n, juce::TreeView* t) : node (n), tree (t) {}

    void alertClosed (int result) override
    {
        // Only result 1 goes on, and only while the node is still in a living tree.
        if (result == 1 && isLive (tree, node))
            node->deleteFolder();
    }

private:
    PresetTreeViewItem* node;
    juce::Component::SafePointer<juce::TreeView> tree;
};

class CategoryDeleteCallback : public PopupAlertDialogCallback
{
public:
    CategoryDeleteCallback (PresetTreeViewItem* n, juce::TreeView* t) : node (n), tree (t) {}

    void alertClosed (int result) override
    {
        if (result == 1 && isLive (tree, node))
            node->deleteCategory();
    }

private:
    PresetTreeViewItem* node;
    juce::Component::SafePointer<juce::TreeView> tree;
};

class RenameFolderDialogClosedCallback : public ModalDialogCallback
{
public:
    RenameFolderDialogClosedCallback (GenericNameDialog* d, const juce::File& parentFolder, const juce::File& f,
                                      juce::TreeViewItem* parentNode, juce::TreeView* t)
        : dialog (d), parent (parentFolder), folder (f), parentItem (parentNode), tree (t)
    {}

    void finished (bool accepted) override
    {
        // A cancelled dialog, or one whose pointer is null, changes nothing.
        if (! accepted || dialog == nullptr)
            return;

        const auto newName = dialog->getName();

        // The validator refused these already; a rename never leaves the parent folder.
        if (! filesystem::isValidName (newName))
            return warn (NewFolderNameValidator::invalidNameMessage, tree.getComponent());

        const auto target = parent.getChildFile (newName);

        // The same path means the name was kept, which the validator accepts, so there is nothing
        // to move.
        if (target == folder)
            return;

        // An existing target is refused so that a rename never overwrites another entry. A failed
        // move gives the same warning and leaves the folder where it was.
        if (target.exists() || ! folder.moveFileTo (target))
            return warn (PresetTreeViewItem::renameFolderFailedMessage, tree.getComponent());

        // The disk has already changed at this point. Only the refresh depends on the parent node
        // still being in the tree.
        if (auto* node = dynamic_cast<PresetTreeViewItem*> (parentItem); node != nullptr && isLive (tree, node))
        {
            node->reopen();
            selectChildOrSelf (*node, newName);
        }
    }

private:
    GenericNameDialog* dialog;
    juce::File parent, folder;
    juce::TreeViewItem* parentItem;
    juce::Component::SafePointer<juce::TreeView> tree;
};

class NewPresetCategoryDialogClosedCallback : public ModalDialogCallback
{
public:
    NewPresetCategoryDialogClosedCallback (PresetTreeViewItem* n, GenericNameDialog* d, juce::PropertySet* s,
                                           juce::TreeView* t)
        : node (n), dialog (d), settings (s), tree (t)
    {}

    void finished (bool accepted) override
    {
        if (! accepted || dialog == nullptr)
            return;

        // The name is appended and the whole list is written back. NewGroupNameValidator has
        // already refused empty names and names the list contains.
        auto categories = settings::getPresetCategories (settings);
        categories.add (dialog->getName());
        settings::setPresetCategories (settings, categories);

        // node is the categories root that asked, and reopening it lists the new category.
        if (isLive (tree, node))
            node->reopen();
    }

private:
    PresetTreeViewItem* node;
    GenericNameDialog* dialog;
    juce::PropertySet* settings;
    juce::Component::SafePointer<juce::TreeView> tree;
};

class RenameCategoryDialogClosedCallback : public ModalDialogCallback
{
public:
    RenameCategoryDialogClosedCallback (PresetTreeViewItem* n, GenericNameDialog* d, const juce::String& old,
                                        juce::PropertySet* s, juce::TreeViewItem* p, juce::TreeView* t)
        : node (n), dialog (d), oldName (old), settings (s), parentItem (p), tree (t)
    {}

    void finished (bool accepted) override
    {
        juce::ignoreUnused (node);

        if (! accepted || dialog == nullptr)
            return;

        const auto newName = dialog->getName();
        auto categories = settings::getPresetCategories (settings);

        // When the rename is refused, the settings stay as they were and the tree is not touched.
        if (! categories.rename (oldName, newName))
            return;

        settings::setPresetCategories (settings, categories);

        // Reopening the parent replaces all of its children, so the renamed category is selected
        // again by its new name.
        if (auto* parent = dynamic_cast<PresetTreeViewItem*> (parentItem); parent != nullptr && isLive (tree, parent))
        {
            parent->reopen();
            selectChildOrSelf (*parent, newName);
        }
    }

private:
    PresetTreeViewItem* node;
    GenericNameDialog* dialog;
    juce::String oldName;
    juce::PropertySet* settings;
    juce::TreeViewItem* parentItem;
    juce::Component::SafePointer<juce::TreeView> tree;
};
} // namespace

//==============================================================================
const char* const RenameFolderNameValidator::emptyNameMessage = "Please specify a new name for this folder.";
const char* const NewGroupNameValidator::emptyNameMessage = "Please specify a name for this category.";
const char* const NewGroupNameValidator::existingNameMessage =
    "A category with that name already exists. Please choose another name.";
const char* const RenameGroupNameValidator::emptyNameMessage = "Please specify a new name for this category.";

RenameFolderNameValidator::RenameFolderNameValidator (const juce::String& old, const juce::String& parent)
    : oldName (old), parentFolderPath (parent)
{}

// Every refusal returns after its warning without calling confirm(); only the paths that reach
// confirm() accept the name.
void RenameFolderNameValidator::validate (juce::Component& dialog, const juce::String& newName,
                                          ValidatorConfirmation& confirmation)
{
    // Keeping the old name is accepted. The closed-dialog callback then finds the target equal to
    // the folder and does nothing.
    if (newName == oldName)
        return confirmation.confirm();

    if (newName.isEmpty())
        return warn (emptyNameMessage, &dialog);

    // One entry inside the parent: never a path, "..", or a name with control characters.
    if (! filesystem::isValidName (newName))
        return warn (NewFolderNameValidator::invalidNameMessage, &dialog);

    // Any existing entry of that name in the parent, file or folder, blocks the rename.
    if (juce::File (parentFolderPath).getChildFile (newName).exists())
        return warn (NewFolderNameValidator::existingNameMessage, &dialog);

    confirmation.confirm();
}

NewGroupNameValidator::NewGroupNameValidator (const TagList& c) : categories (c) {}

void NewGroupNameValidator::validate (juce::Component& dialog, const juce::String& newName,
                                      ValidatorConfirmation& confirmation)
{
    if (newName.isEmpty())
        return warn (emptyNameMessage, &dialog);

    // The list passed in when the dialog opened is the one checked; changes made to settings while
    // the dialog is open are not seen.
    if (categories.contains (newName))
        return warn (existingNameMessage, &dialog);

    confirmation.confirm();
}

RenameGroupNameValidator::RenameGroupNameValidator (const juce::String& old, const TagList& c)
    : oldName (old), categories (c)
{}

void RenameGroupNameValidator::validate (juce::Component& dialog, const juce::String& newName,
                                         ValidatorConfirmation& confirmation)
{
    // Keeping the category's current name is accepted without checking the list, which would
    // contain it.
    if (newName == oldName)
        return confirmation.confirm();

    if (newName.isEmpty())
        return warn (emptyNameMessage, &dialog);

    if (categories.contains (newName))
        return warn (NewGroupNameValidator::existingNameMessage, &dialog);

    confirmation.confirm();
}

//==============================================================================
const char* const PresetTreeViewItem::deleteFolderQuestion =
    "Would you like to delete this folder and all of its contents?";
const char* const PresetTreeViewItem::deleteCategoryQuestion = "Would you like to delete this category?";
const char* const PresetTreeViewItem::renameFolderFailedMessage =
    "Folder could not be renamed. Please ensure that you have permission to rename this folder.";
const char* const PresetTreeViewItem::deleteFolderFailedMessage =
    "The folder could not be deleted. Please ensure that you have permission to delete this folder.";

// Each node shares the page, editor, finder and recents pointers with the whole tree. Any of them
// may be null, and the code below checks each one before use. The icon is chosen once by kind, and
// hasChildren is computed here so the open arrow appears before the first open.
PresetTreeViewItem::PresetTreeViewItem (const juce::String& n, const juce::String& u, int k, PresetManagerPage* m,
                                        EditorBase* e, presetfinder::Presets& found, presetfinder::FindPresets* f,
                                        RecentPresets* recents)
    : foundPresets (found),
      finder (f),
      recentPresets (recents),
      url (u),
      name (n),
      kind (k),
      manager (m),
      font (FontHolder::getInstance()->getListTypeface()),
      editor (e),
      dropHandler (&PresetMover::getInstance())
{
    // Drawing in the left margin lets paintItem's selection fill start left of the node's indent.
    setDrawsInLeftMargin (true);
    setLinesDrawnForSubItems (false);
    icon = iconFor (kind);
    updateHasChildren();
}

PresetTreeViewItem::~PresetTreeViewItem() = default;

juce::PropertySet* PresetTreeViewItem::getSettings() const
{
    // Without a page there are no settings, and the settings helpers are then given null.
    return manager != nullptr ? manager->getSettings() : nullptr;
}

double PresetTreeViewItem::getUiScale() const { return editor != nullptr ? editor->getUiScale() : 1.0; }

// Returns an empty File for a URL that throws, resolves to nothing, or resolves to a relative
// path. Callers compare the result with juce::File() to give up.
juce::File PresetTreeViewItem::resolveFolder() const
{
    if (manager == nullptr)
        return {};

    try
    {
        const auto path = manager->getFileSystem().resolve (url);

        if (path.isNotEmpty() && juce::File::isAbsolutePath (path))
            return juce::File (path);
    }
    catch (const std::exception&)
    {
        // A URL leading out of the library names no folder of it.
    }

    return {};
}

// Refreshes the cached hasChildren flag. Folder kinds look on disk and the categories root looks
// in settings, which is why reopen() calls this between closing and opening.
void PresetTreeViewItem::updateHasChildren()
{
    switch (kind)
    {
        case rootKind:
            hasChildren = true;
            break;
        case userKind:
            // The user root looks at the "Presets" data folder directly instead of resolving its
            // URL.
            hasChildren =
                manager != nullptr && containsFolder (juce::File (manager->getFileSystem().getDataFolder ("Presets")));
            break;
        case folderKind:
            hasChildren = containsFolder (resolveFolder());
            break;
        case categoriesKind:
            hasChildren = ! settings::getPresetCategories (getSettings()).isEmpty();
            break;
        default:
            hasChildren = false;
            break;
    }
}

// A child copies every shared pointer and its parent's drop handler, so a handler set on the root
// reaches all nodes made below it.
PresetTreeViewItem* PresetTreeViewItem::makeChild (const juce::String& childName, const juce::String& childUrl,
                                                   int childKind)
{
    auto* child =
        new PresetTreeViewItem (childName, childUrl, childKind, manager, editor, foundPresets, finder, recentPresets);
    child->dropHandler = dropHandler;
    addSubItem (child);
    return child;
}

void PresetTreeViewItem::createRoots()
{
    // In save mode the tree shows only Bank (when hasBank) and User. Otherwise the order is
    // Favourites, Recents, Factory, Bank, User, Categories.
    const bool saving = manager != nullptr && manager->getMode() == PresetManagerPage::saveMode;

    if (! saving)
    {
        makeChild ("Favourites", filesystem::tags::favourites, favouritesKind);
        makeChild ("Recents", filesystem::tags::recents, recentsKind);
        makeChild ("Factory", filesystem::tags::factoryPreset, factoryKind);
    }

    if (hasBank)
        makeChild ("Bank", filesystem::tags::bankChunk, bankKind);

    makeChild ("User", filesystem::tags::userPreset, userKind);

    if (! saving)
        makeChild ("Categories", filesystem::tags::categories, categoriesKind);
}

void PresetTreeViewItem::addFolderItems (const juce::String& folderUrl)
{
    if (manager == nullptr)
        return;

    juce::File folder;

    try
    {
        // The user root's URL maps to the data folder itself; other URLs go through the resolver.
        // If the resolver throws, nothing is listed.
        folder = folderUrl == filesystem::tags::userPreset
            ? juce::File (manager->getFileSystem().getDataFolder ("Presets"))
            : juce::File (manager->getFileSystem().resolve (folderUrl));
    }
    catch (const std::exception&)
    {
        return;
    }

    if (! folder.isDirectory())
        return;

    // Subfolders are listed unsorted, in the order the iterator gives. Each child URL adds "/" and
    // its name to this URL: a "Kicks" folder inside "Drums" becomes the user tag followed by
    // "/Drums/Kicks".
    for (const auto& entry : juce::RangedDirectoryIterator (folder, false, "*", juce::File::findDirectories))
    {
        const auto folderName = entry.getFile().getFileName();
        makeChild (folderName, folderUrl + "/" + folderName, folderKind);
    }
}

void PresetTreeViewItem::addCategoryItems()
{
    const auto categories = settings::getPresetCategories (getSettings());

    // A category's URL is the categories tag, then "/", then the name as stored in settings.
    for (int i = 0; i < categories.size(); ++i)
        makeChild (categories.get (i), juce::String (filesystem::tags::categories) + "/" + categories.get (i),
                   categoryKind);
}

void PresetTreeViewItem::itemOpennessChanged (bool isNowOpen)
{
    // The flag is refreshed on close too, so a folder emptied while it was open loses its arrow.
    updateHasChildren();

    if (! isNowOpen)
    {
        clearSubItems();
        return;
    }

    // Opening twice in a row must not list the children twice.
    clearSubItems();

    switch (kind)
    {
        case rootKind:
            createRoots();
            break;
        case userKind:
            addFolderItems (filesystem::tags::userPreset);
            break;
        case folderKind:
            addFolderItems (url);
            break;
        case categoriesKind:
            addCategoryItems();
            break;
        default:
            break;
    }
}

void PresetTreeViewItem::reopen()
{
    // Closing deletes every child and opening builds new ones from disk or settings. Pointers to
    // old children are invalid afterwards, and callers find them again by name.
    setOpen (false);
    updateHasChildren();
    setOpen (true);
}

PresetTreeViewItem* PresetTreeViewItem::findChild (const juce::String& childName) const
{
    for (int i = 0; i < getNumSubItems(); ++i)
        if (auto* child = dynamic_cast<PresetTreeViewItem*> (getSubItem (i));
            child != nullptr && child->name == childName)
            return child;

    return nullptr;
}

// segments[0] is matched against a top-level node's URL and deeper segments against node names.
// Each level is opened before it is searched, so its children exist. For example, the user tag,
// "Drums", "Kicks" opens User, opens Drums and selects Kicks. An unknown segment stops the walk at
// that level, with nothing selected.
void PresetTreeViewItem::openPath (const juce::StringArray& segments, int depth)
{
    if (depth < 0 || depth >= segments.size())
        return;

    for (int i = 0; i < getNumSubItems(); ++i)
    {
        auto* child = dynamic_cast<PresetTreeViewItem*> (getSubItem (i));

        if (child == nullptr || (depth == 0 ? child->url : child->name) != segments[depth])
            continue;

        child->setOpen (true);

        if (depth + 1 == segments.size())
            child->setSelected (true, true, juce::sendNotification);
        else
            child->openPath (segments, depth + 1);

        return;
    }
}

//==============================================================================
void PresetTreeViewItem::paintItem (juce::Graphics& g, int width, int height)
{
    if (isSelected())
    {
        auto* tree = getOwnerView();
        const bool focused = tree != nullptr && tree->hasKeyboardFocus (true);
        // The item position's x is this node's indent. Starting the fill at its negative, and
        // widening it by the same amount, covers the row from the tree's left edge.
        const auto left = static_cast<float> (-getItemPosition (false).getX());
        fillSelectionRect (g, { left, 0.0f, static_cast<float> (width) - left, static_cast<float> (height) }, focused);
    }

    g.setFont (font);
    g.setColour (theme::colour (5));
    // The name starts at x=24, just right of the 16-pixel icon area that begins at x=3.
    g.drawText (name, 24, 0, width, height, juce::Justification::centredLeft, true);

    if (icon != nullptr)
    {
        const auto area = fitRectangle (icon->getDrawableBounds(), { 3.0f, 3.0f, 16.0f, 16.0f }, 3);
        icon->drawWithin (g, area, juce::RectanglePlacement::stretchToFit, 1.0f);
    }
}

void PresetTreeViewItem::itemSelectionChanged (bool isNowSelected)
{
    if (isNowSelected)
        selected();
}

void PresetTreeViewItem::selected()
{
    // Clears the page's properties and the found list's selection, then starts the search for this
    // kind. Kinds that have no search stop the finder. The OK button is updated at the end,
    // whether or not a finder exists.
    if (manager == nullptr)
        return;

    manager->clearProperties();
    manager->getFoundPresetsList().selectUrl ({});

    if (finder != nullptr)
    {
        const auto bank = manager->getPresetIO().getBank();

        switch (kind)
        {
            case userKind:
            case folderKind:
                finder->findInFolder (url);
                break;
            case factoryKind:
                finder->findFactory();
                break;
            case bankKind:
                finder->findInBank (bank);
                break;
            case categoryKind:
                finder->search (1, name, bank);
                break;
            case favouritesKind:
                finder->findUrls (URLs (manager->getFavourites()), bank);
                break;
            case recentsKind:
            {
                if (recentPresets != nullptr)
                {
                    // When settings exist, the recent list is reloaded from them before it is
                    // read.
                    if (auto* settings = getSettings())
                        recentPresets->load (settings);

                    juce::StringArray urls;
                    for (int i = 0; i < recentPresets->size(); ++i)
                        urls.add (recentPresets->get (i));

                    finder->findUrls (URLs (urls), bank);
                }
                else
                {
                    finder->stop();
                }
                break;
            }
            default:
                finder->stop();
                break;
        }
    }

    manager->updateOkButton();
}

//==============================================================================
juce::Array<int> PresetTreeViewItem::getMenuItems (int kind)
{
    // An empty array means this kind has no menu.
    switch (kind)
    {
        case factoryKind:
            return { restoreFactoryItem };
        case userKind:
            return { newFolderItem, showDirectoryItem };
        case folderKind:
            return { newFolderItem, renameFolderItem, deleteFolderItem, showDirectoryItem };
        case categoriesKind:
            return { newCategoryItem };
        case categoryKind:
            return { renameCategoryItem, deleteCategoryItem };
        default:
            return {};
    }
}

juce::String PresetTreeViewItem::getMenuItemText (int item)
{
    switch (item)
    {
        case restoreFactoryItem:
            return "Restore Factory Presets";
        case newFolderItem:
            return "New Folder";
        case renameFolderItem:
            return "Rename Folder";
        case deleteFolderItem:
            return "Delete Folder";
        case showDirectoryItem:
            return filesystem::getShowDirectoryText();
        case newCategoryItem:
            return "New Category";
        case renameCategoryItem:
            return "Rename Category";
        case deleteCategoryItem:
            return "Delete Category";
        default:
            return {};
    }
}

void PresetTreeViewItem::itemClicked (const juce::MouseEvent& e)
{
    if (! e.mods.isRightButtonDown())
        return;

    const auto items = getMenuItems (kind);

    if (items.isEmpty())
        return;

    juce::PopupMenu menu;

    for (auto item : items)
    {
        // A separator sets the show-directory item apart from the editing items above it.
        if (item == showDirectoryItem)
            menu.addSeparator();

        menu.addItem (item, getMenuItemText (item));
    }

    auto* tree = getOwnerView();
    juce::Component::SafePointer<juce::TreeView> safeTree (tree);
    // The menu is placed at the click's screen point rather than wherever the mouse is when it
    // opens.
    const auto at = e.getScreenPosition();

    OpenedWindows::record (tree, OpenedWindows::Kind::menu, [&] {
        menu.showMenuAsync (juce::PopupMenu::Options().withTargetComponent (tree).withTargetScreenArea (
                                juce::Rectangle<int> (at.x, at.y, 1, 1)),
                            [this, safeTree] (int result) {
                                // this is captured raw, so a dismissal (0) or an answer for a node
                                // deleted while the menu was open must be dropped before any
                                // member is used.
                                if (result != 0 && isLive (safeTree, this))
                                    menuItemChosen (result, safeTree.getComponent());
                            });
    });
}

void PresetTreeViewItem::menuItemChosen (int result, juce::TreeView* tree)
{
    switch (result)
    {
        case restoreFactoryItem:
            restoreFactoryPresets();
            break;
        case newFolderItem:
            newFolder();
            break;
        case renameFolderItem:
            renameFolder();
            break;
        case deleteFolderItem:
            // The question's callback gets the tree and checks again, after the answer, that this
            // node is still live.
            showQuestion (juce::MessageBoxIconType::QuestionIcon, deleteFolderQuestion,
                          std::make_unique<DeleteFolderCallback> (this, tree), tree);
            break;
        case showDirectoryItem:
            showDirectory();
            break;
        case newCategoryItem:
            newCategory();
            break;
        case renameCategoryItem:
            renameCategory();
            break;
        case deleteCategoryItem:
            showQuestion (juce::MessageBoxIconType::QuestionIcon, deleteCategoryQuestion,
                          std::make_unique<CategoryDeleteCallback> (this, tree), tree);
            break;
        default:
            break;
    }
}

//==============================================================================
void PresetTreeViewItem::restoreFactoryPresets()
{
    if (manager != nullptr)
        manager->restoreFactoryPresets();

    // The node's search runs again after the restore.
    selected();
}

void PresetTreeViewItem::newFolder()
{
    // The user root uses the data folder and other nodes resolve their own URL. If that gives no
    // folder, no dialog opens.
    const auto folder = kind == userKind && manager != nullptr
        ? juce::File (manager->getFileSystem().getDataFolder ("Presets"))
        : resolveFolder();

    if (folder == juce::File())
        return;

    auto* tree = getOwnerView();
    juce::Component::SafePointer<juce::TreeView> safeTree (tree);
    auto* dialog = new GenericNameDialog ({}, new NewFolderNameValidator (folder.getFullPathName()), "Name:");
    // Once the callback has dealt with the name, the lambda reopens this node, so the new folder
    // is listed, provided the node is still in the tree.
    auto callback = std::make_shared<FolderNameDialogClosedCallback> (dialog, folder.getFullPathName(), tree,
                                                                      [this, safeTree] (const juce::File&) {
                                                                          if (isLive (safeTree, this))
                                                                              reopen();
                                                                      });
    showModalDialog ("New Folder Name", dialog, tree, getUiScale(), callback, true, juce::DocumentWindow::closeButton);
}

void PresetTreeViewItem::renameFolder()
{
    const auto folder = resolveFolder();

    // Only folder nodes can be renamed; the user root and other kinds are ignored.
    if (kind != folderKind || folder == juce::File())
        return;

    const auto parent = folder.getParentDirectory();
    auto* tree = getOwnerView();
    auto* dialog =
        new GenericNameDialog (name, new RenameFolderNameValidator (name, parent.getFullPathName()), "Name:");
    // The callback gets the parent item because reopening the parent rebuilds this node; the
    // renamed node is then selected by name there.
    auto callback = std::make_shared<RenameFolderDialogClosedCallback> (dialog, parent, folder, getParentItem(), tree);
    showModalDialog ("Rename Folder", dialog, tree, getUiScale(), callback, true, juce::DocumentWindow::closeButton);
}

void PresetTreeViewItem::removeFromParent()
{
    auto* parent = dynamic_cast<PresetTreeViewItem*> (getParentItem());

    if (parent == nullptr)
        return;

    // The parent is selected before anything is removed, so the selection and its search move off
    // the node before it is deleted.
    parent->setSelected (true, true, juce::sendNotification);

    // Categories are removed ignoring case, so every node of the same name goes with this one.
    const auto removedName = name;
    const bool anyCase = kind == categoryKind;

    // The loop runs backwards so that removing an item does not shift the indices still to visit.
    // For example, a category "Pads" removes both "Pads" and "pads".
    for (int i = parent->getNumSubItems(); --i >= 0;)
    {
        auto* child = dynamic_cast<PresetTreeViewItem*> (parent->getSubItem (i));

        if (child == this || (anyCase && child != nullptr && child->name.equalsIgnoreCase (removedName)))
            parent->removeSubItem (i, true); // may delete this node: nothing of it is used below
    }

    parent->updateHasChildren();
    // The tree is told its structure changed so it lays out and repaints without the removed rows.
    parent->treeHasChanged();
}

void PresetTreeViewItem::deleteFolder()
{
    if (kind != folderKind || manager == nullptr)
        return;

    const auto folder = resolveFolder();

    if (folder == juce::File() || ! folder.isDirectory())
        return;

    // Only folders inside the library are ever removed, never the library itself.
    const juce::File library (manager->getFileSystem().getDataFolder ("Presets"));

    // The folder goes to the trash and is not deleted outright. A folder outside the library and a
    // failed move both give the same warning and keep the node.
    if (! folder.isAChildOf (library) || ! trash::moveToTrash (folder, trash::Place::existing))
        return warn (deleteFolderFailedMessage, getOwnerView());

    removeFromParent();
}

void PresetTreeViewItem::showDirectory()
{
    const auto folder = kind == userKind && manager != nullptr
        ? juce::File (manager->getFileSystem().getDataFolder ("Presets"))
        : resolveFolder();

    // A folder that does not exist, or a URL that cannot be resolved, shows nothing.
    if (folder.isDirectory())
        folder.revealToUser();
}

void PresetTreeViewItem::newCategory()
{
    auto* tree = getOwnerView();
    auto* settings = getSettings();
    auto* dialog =
        new GenericNameDialog ({}, new NewGroupNameValidator (settings::getPresetCategories (settings)), "Name:");
    auto callback = std::make_shared<NewPresetCategoryDialogClosedCallback> (this, dialog, settings, tree);
    showModalDialog ("New Category Name", dialog, tree, getUiScale(), callback, true,
                     juce::DocumentWindow::closeButton);
}

void PresetTreeViewItem::renameCategory()
{
    auto* tree = getOwnerView();
    auto* settings = getSettings();
    auto* dialog = new GenericNameDialog (
        name, new RenameGroupNameValidator (name, settings::getPresetCategories (settings)), "Name:");
    auto callback =
        std::make_shared<RenameCategoryDialogClosedCallback> (this, dialog, name, settings, getParentItem(), tree);
    showModalDialog ("Rename Category", dialog, tree, getUiScale(), callback, true, juce::DocumentWindow::closeButton);
}

void PresetTreeViewItem::deleteCategory()
{
    auto* settings = getSettings();
    auto categories = settings::getPresetCategories (settings);
    // The settings are written before the node is removed, so the list stays correct even if the
    // tree is rebuilt meanwhile.
    categories.remove (name);
    settings::setPresetCategories (settings, categories);
    removeFromParent();
}

//==============================================================================
bool PresetTreeViewItem::isInterestedInDragSource (const juce::DragAndDropTarget::SourceDetails& source)
{
    // Only the user root and folder nodes accept drops.
    if (kind != userKind && kind != folderKind)
        return false;

    juce::StringArray lines;
    lines.addLines (source.description.toString());
    // The description needs at least two lines, and its first line must not be this node's URL. A
    // description starting with "<this url>\n..." is refused, and so is a single-line one.
    return lines.size() > 1 && lines[0] != url;
}

void PresetTreeViewItem::itemDropped (const juce::DragAndDropTarget::SourceDetails& source, int)
{
    const auto text = source.description.toString();

    // Empty text, kinds that take no drops, and a missing handler are all ignored.
    if (text.isEmpty() || (kind != userKind && kind != folderKind) || dropHandler == nullptr)
        return;

    // The Shift state is read at drop time and passed to the handler together with the target URL
    // and this node.
    dropHandler->dropPresets (text, url, juce::ModifierKeys::currentModifiers.isShiftDown(), *this);
}
