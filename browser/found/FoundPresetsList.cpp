/*
 * Shows the presets of a shared found list in a view that is either a list or a grid, and turns
 * the view's selections, activations, key presses and menu choices into actions on the manager
 * page, according to the page's mode. The pane listens both to its view and to the found list. A
 * URL asked for by selectUrl stays pending and is retried on each change of the found list until
 * it appears there. Deleting goes through a confirmation dialog. It then removes files, or marks
 * factory presets as deleted, drops the removed entries from the found list and reports what could
 * not be deleted.
 */
#include "browser/found/FoundPresetsList.h"

#include "browser/manager/PresetBrowserHost.h"
#include "browser/manager/PresetManagerPage.h"
#include "browser/manager/PresetSavedCallbackImpl.h"
#include "storage/finder/Presets.h"
#include "storage/library/FileSystem.h"
#include "storage/library/LibraryUrl.h"
#include "storage/library/URLs.h"
#include "storage/settings/Settings.h"
#include "toolkit/alerts/Alerts.h"
#include "toolkit/keyboard/Shortcuts.h"
#include "toolkit/windows/OpenedWindows.h"

#include <algorithm>

namespace
{
// These are the kinds deletePresets acts on. Any other kind outside a bank is reported as a member
// of an FXB bank file.
bool isDeletableKind (int kind)
{
    return kind == PresetDescriptor::factoryPreset || kind == PresetDescriptor::userPresetFile ||
        kind == PresetDescriptor::vstProgramFile;
}

// Linear search by URL, used to keep failed or refused entries in the found list.
bool containsUrl (const std::vector<PresetDescriptor>& presets, const juce::String& url)
{
    return std::any_of (presets.begin(), presets.end(), [&] (const PresetDescriptor& p) { return p.url == url; });
}

// Holds a copy of the presets taken when the question is asked, so a later change of the selection
// does not change what the answer applies to.
class DeletePresetCallback final : public PopupAlertDialogCallback
{
public:
    DeletePresetCallback (std::vector<PresetDescriptor> toDelete, FoundPresetsList& pane)
        : presets (std::move (toDelete)), list (&pane)
    {}

    // Only a result of 1 deletes. The safe pointer is null if the pane was deleted while the
    // dialog was open, and then nothing happens.
    void alertClosed (int result) override
    {
        if (result == 1 && list != nullptr)
            list->deletePresets (presets);
    }

private:
    std::vector<PresetDescriptor> presets;
    juce::Component::SafePointer<FoundPresetsList> list;
};
} // namespace

// The view is made in the requested mode, and both listeners are added; the destructor removes
// them again before freeing the view.
FoundPresetsList::FoundPresetsList (presetfinder::Presets& f, PresetManagerPage& m, juce::PropertySet* s,
                                    bool offerDefault, keyboard::Shortcuts& keys, bool asList)
    : found (f), manager (m), settings (s), offerSetAsDefault (offerDefault), shortcuts (keys)
{
    view = makePresetView (asList, found, manager.getFavourites(), shortcuts, &manager, settings);
    showingList = asList;
    addAndMakeVisible (*view);
    view->addListener (this);
    found.addListener (this);
}

FoundPresetsList::~FoundPresetsList()
{
    found.removeListener (this);
    view->removeListener (this);
    pendingUrl.reset();
    view.reset();
}

void FoundPresetsList::resized() { view->setBounds (getLocalBounds()); }

// The selection survives the swap: the selected URLs are gathered from the old view and selected
// in the new one once it has been laid out.
void FoundPresetsList::setViewMode (bool asList)
{
    juce::StringArray urls;

    if (view != nullptr)
    {
        view->removeListener (this);

        for (int i = 0; i < view->getNumSelected(); ++i)
            urls.add (view->getSelected (i).url);
    }

    // The old view goes before the new one is made, so that a list stores its layout first and
    // the new list reads it.
    view.reset();
    view = makePresetView (asList, found, manager.getFavourites(), shortcuts, &manager, settings);
    showingList = asList;
    view->addListener (this);
    addAndMakeVisible (*view);
    resized();
    view->selectUrls (urls);
}

// Remembers the URL and tries at once; if the preset is not yet found, changed() tries again on
// every later change of the found list.
void FoundPresetsList::selectUrl (const juce::String& url)
{
    pendingUrl = url;
    reselectPending();
}

// Does nothing until the URL is in the found list. Once it is selected and scrolled to, the
// pending URL is cleared, so later changes leave the selection alone.
void FoundPresetsList::reselectPending()
{
    if (! pendingUrl.has_value())
        return;

    const int index = indexInFound (*pendingUrl);

    if (index < 0)
        return;

    view->selectUrls (juce::StringArray (*pendingUrl));

    // The grid shows the found order; the list its own sorted order, in which the preset's row is
    // the row its table now has selected.
    int position = index;

    // For example, the preset at found index 40 may sit on table row 3 after sorting, and row 3 is
    // then shown. The clamp turns a row of -1 into 0.
    if (auto* table = dynamic_cast<juce::TableListBox*> (view->getChildComponent (0)))
        position = juce::jmax (0, table->getSelectedRow());

    view->scrollToShow (position);
    pendingUrl.reset();
}

// Returns -1 when the URL is absent. The sort in deletePresets calls this twice per comparison,
// each time a full search.
int FoundPresetsList::indexInFound (const juce::String& url) const
{
    for (int i = 0; i < found.size(); ++i)
        if (found.getPreset (i).url == url)
            return i;

    return -1;
}

void FoundPresetsList::deselectAll() { view->deselectAll(); }

// Name and URL of each selected preset, in the view's selection order.
std::vector<std::pair<juce::String, juce::String>> FoundPresetsList::getSelectedPresetLinks()
{
    std::vector<std::pair<juce::String, juce::String>> links;

    for (int i = 0; i < view->getNumSelected(); ++i)
    {
        const auto& p = view->getSelected (i);
        links.emplace_back (p.name, p.url);
    }

    return links;
}

// Copies the descriptors so callers can keep them after the view's selection changes.
std::vector<PresetDescriptor> FoundPresetsList::copySelection()
{
    std::vector<PresetDescriptor> presets;

    for (int i = 0; i < view->getNumSelected(); ++i)
        presets.push_back (view->getSelected (i));

    return presets;
}

// Nothing happens when the manager has no editor.
void FoundPresetsList::load (const juce::String& url, bool addToRecents)
{
    if (auto* editor = manager.getEditor())
        editor->loadPreset (url, addToRecents);
}

void FoundPresetsList::loadAndClose (const juce::String& url)
{
    // Loads with an entry in the recents and marks the page as having loaded before it closes.
    load (url, true);
    manager.setPresetLoaded();
    // The manager's listeners may delete this pane while it closes.
    manager.close (true);
}

// In browse mode a selection shows properties and loads without adding to the recents. In save
// mode it only fills in the name, and in program-list mode it shows properties without loading.
// Both modes that show a preset drop a pending URL, so the user's choice is not replaced on the
// next change of the found list.
void FoundPresetsList::selected (PresetView*, const PresetDescriptor& preset)
{
    switch (manager.getMode())
    {
        case PresetManagerPage::browseMode:
            pendingUrl.reset();
            manager.showProperties (preset);
            load (preset.url, false);
            break;
        case PresetManagerPage::saveMode:
            manager.fillSaveForm (preset.name);
            break;
        case PresetManagerPage::programListMode:
            pendingUrl.reset();
            manager.showProperties (preset);
            break;
        default:
            break;
    }
}

// Only left-button activations act. Browse mode loads and closes, save mode fills in the name and
// saves at once, and program-list mode assigns the preset under its name.
void FoundPresetsList::activated (PresetView*, const PresetDescriptor& preset, const juce::MouseEvent& e)
{
    if (! e.mods.isLeftButtonDown())
        return;

    switch (manager.getMode())
    {
        case PresetManagerPage::browseMode:
            loadAndClose (preset.url);
            break;
        case PresetManagerPage::saveMode:
            manager.fillSaveForm (preset.name);
            manager.savePreset (std::make_unique<PresetSavedCallbackImpl> (manager));
            break;
        case PresetManagerPage::programListMode:
            manager.assignProgram (preset.name, preset);
            break;
        default:
            break;
    }
}

// Return loads the first selected preset and closes in browse mode, or saves in save mode; other
// modes ignore it.
void FoundPresetsList::returnKeyPressed (PresetView*)
{
    switch (manager.getMode())
    {
        case PresetManagerPage::browseMode:
            if (view->getNumSelected() > 0)
                loadAndClose (juce::String (view->getSelected (0).url));
            break;
        case PresetManagerPage::saveMode:
            manager.savePreset (std::make_unique<PresetSavedCallbackImpl> (manager));
            break;
        default:
            break;
    }
}

void FoundPresetsList::deleteKeyPressed (PresetView*) { deleteSelected(); }

// Only changes of the found list, and only while a URL is pending, trigger a retry.
void FoundPresetsList::changed (Broadcaster* sender)
{
    if (sender == &found && pendingUrl.has_value())
        reselectPending();
}

// The favourite item depends on the clicked preset alone, though the choice then applies to the
// whole selection. Delete is offered only outside a bank, and showing the folder only for user
// presets.
juce::PopupMenu FoundPresetsList::createMenu (const PresetDescriptor& preset)
{
    juce::PopupMenu menu;

    if (manager.getFavourites().contains (preset.url))
        menu.addItem (removeFromFavouritesItem, "Remove from Favourites");
    else
        menu.addItem (addToFavouritesItem, "Add to Favourites");

    if (offerSetAsDefault)
        menu.addItem (setAsDefaultItem, "Set as Default");

    if (! preset.inBank)
    {
        menu.addSeparator();
        keyboard::addItemWithShortcut (menu, deleteItem, "Delete", shortcuts.getKeyText ("edit--delete"), true, false);
    }

    if (filesystem::isUserPreset (preset.url))
    {
        menu.addSeparator();
        menu.addItem (showDirectoryItem, filesystem::getShowDirectoryText());
    }

    return menu;
}

// Only right-button events open the menu. The callback gets a copy of the clicked descriptor and a
// pointer bound to the component, which is null if the pane is gone before an item is picked.
void FoundPresetsList::showMenu (PresetView*, const PresetDescriptor& preset, const juce::MouseEvent& e)
{
    if (! e.mods.isRightButtonDown())
        return;

    OpenedWindows::record (this, OpenedWindows::Kind::menu, [&] {
        createMenu (preset).showMenuAsync (juce::PopupMenu::Options().withMousePosition(),
                                           juce::ModalCallbackFunction::forComponent (
                                               +[] (int result, FoundPresetsList* pane, PresetDescriptor clicked) {
                                                   if (pane != nullptr)
                                                       pane->menuItemChosen (result, clicked);
                                               },
                                               this, PresetDescriptor (preset)));
    });
}

// The favourite items act on every selected preset and repaint only those whose state changed. Set
// as Default and the folder item use the clicked preset, and the folder is revealed only for an
// existing file at an absolute resolved path.
void FoundPresetsList::menuItemChosen (int result, const PresetDescriptor& preset)
{
    auto& favourites = manager.getFavourites();

    switch (result)
    {
        case removeFromFavouritesItem:
            for (const auto& p : copySelection())
            {
                if (favourites.contains (p.url))
                {
                    favourites.remove (p.url);
                    view->repaintPreset (p.url);
                }
            }
            break;
        case addToFavouritesItem:
            for (const auto& p : copySelection())
            {
                if (! favourites.contains (p.url))
                {
                    favourites.add (p.url);
                    view->repaintPreset (p.url);
                }
            }
            break;
        case setAsDefaultItem:
            settings::setDefaultPreset (settings, preset.url);
            break;
        case deleteItem:
            deleteSelected();
            break;
        case showDirectoryItem:
            if (filesystem::isUserPreset (preset.url))
            {
                const auto path = manager.getFileSystem().resolve (preset.url);

                if (path.isNotEmpty() && juce::File::isAbsolutePath (path) && juce::File (path).existsAsFile())
                    juce::File (path).revealToUser();
            }
            break;
        default:
            break;
    }
}

void FoundPresetsList::deleteSelected() { confirmDelete (copySelection()); }

// An empty selection asks nothing; the wording differs for one preset and for several.
void FoundPresetsList::confirmDelete (const std::vector<PresetDescriptor>& presets)
{
    if (presets.empty())
        return;

    const juce::String question = presets.size() == 1 ? "Are you sure you want to remove the selected preset?"
                                                      : "Are you sure you want to remove the selected presets?";
    showQuestion (juce::MessageBoxIconType::QuestionIcon, question,
                  std::make_unique<DeletePresetCallback> (presets, *this), this);
}

void FoundPresetsList::deletePresets (const std::vector<PresetDescriptor>& presets)
{
    // Sorting by found index lets the removal loop below walk from the highest index down, so each
    // removal leaves the indices of those still to go unchanged.
    auto sorted = presets;
    std::sort (sorted.begin(), sorted.end(), [this] (const PresetDescriptor& a, const PresetDescriptor& b) {
        return indexInFound (a.url) < indexInFound (b.url);
    });

    auto deletedFactory = settings::getDeletedFactoryPresets (settings);
    auto& favourites = manager.getFavourites();
    std::vector<PresetDescriptor> failed, bankMembers;

    for (const auto& p : sorted)
    {
        // Programs inside a bank are skipped without a report and stay in the found list.
        if (p.inBank)
            continue;

        // Other kinds are listed in the report as members of a bank file.
        if (! isDeletableKind (p.kind))
        {
            bankMembers.push_back (p);
            continue;
        }

        // Factory presets stay on disk. Their URL is added to the deleted set stored in settings
        // and removed from the favourites.
        if (filesystem::isFactoryPreset (p.url))
        {
            deletedFactory.add (p.url);
            favourites.remove (p.url);
            continue;
        }

        auto fileUrl = p.url;
        // A trailing /0 is cut off so the file is what gets resolved; for example, [User]/a.xml/0
        // becomes [User]/a.xml.
        if (fileUrl.endsWith ("/0"))
            fileUrl = fileUrl.upToLastOccurrenceOf ("/0", false, false);

        const auto path = manager.getFileSystem().resolve (fileUrl);

        // Only a resolved, absolute path names a file of the library; anything else is left alone.
        if (path.isEmpty() || ! juce::File::isAbsolutePath (path))
            continue;

        const juce::File file (path);

        // Files that are already gone, like unresolved paths, are neither reported nor
        // unfavourited, yet they still leave the found list below.
        if (! file.existsAsFile())
            continue;

        // Success needs both a true result and the file gone afterwards; otherwise the preset is
        // reported and stays in the found list.
        if (file.deleteFile() && ! file.exists())
            favourites.remove (p.url);
        else
            failed.push_back (p);
    }

    juce::String report;

    if (! failed.empty())
    {
        report << "The following files could not be deleted:\n";
        for (const auto& p : failed)
            report << p.name << ".xml\n";
    }

    if (! bankMembers.empty())
    {
        report << "The following files could not be deleted because they are part of an FXB bank file:\n";
        for (const auto& p : bankMembers)
            report << p.name << "\n";
    }

    // Bank members, refused kinds and failed deletions stay; each other entry is looked up again
    // by URL and removed if still present.
    for (auto it = sorted.rbegin(); it != sorted.rend(); ++it)
    {
        if (it->inBank || ! isDeletableKind (it->kind) || containsUrl (failed, it->url) ||
            containsUrl (bankMembers, it->url))
            continue;

        const int index = indexInFound (it->url);

        if (index >= 0)
            found.remove (index);
    }

    // Sends one change notice after all removals, then stores the updated deleted factory set.
    view->deselectAll();
    found.sendChange();
    settings::setDeletedFactoryPresets (settings, deletedFactory);

    // The warning appears only when something could not be deleted.
    if (report.isNotEmpty())
        showAlert (juce::MessageBoxIconType::WarningIcon, report, nullptr, this);
}
