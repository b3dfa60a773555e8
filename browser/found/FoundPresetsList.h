#pragma once

#include "browser/views/PresetView.h"
#include "core/util/Broadcaster.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <optional>
#include <utility>
#include <vector>

class PresetManagerPage;

/**
    The preset pane of the preset manager: the grid or list view over the found presets, with what
    its events mean in each mode of the manager (audition and load, fill the save form, link MIDI
    programs), a preset kept selected while the finder still delivers, the context menu
    (favourites, default preset, delete, show directory) and deletion after a question.
    [message thread]
*/
class FoundPresetsList : public juce::Component, public PresetView::Listener, public Broadcaster::Listener
{
public:
    /** Context menu item ids. */
    enum MenuItem
    {
        setAsDefaultItem = 1,
        deleteItem = 2,
        addToFavouritesItem = 3,
        removeFromFavouritesItem = 4,
        showDirectoryItem = 5
    };

    /** The found presets, the manager, the settings (may be null) and the shortcuts must outlive
        the pane. */
    FoundPresetsList (presetfinder::Presets& found, PresetManagerPage& manager, juce::PropertySet* settings,
                      bool offerSetAsDefault, keyboard::Shortcuts& shortcuts, bool asList);
    ~FoundPresetsList() override;

    void resized() override;

    /** Replaces the view by a grid or a list, keeping the selection. */
    void setViewMode (bool asList);
    bool isShowingList() const noexcept { return showingList; }
    PresetView& getView() noexcept { return *view; }

    /** Selects the preset with this URL, now or as soon as the finder delivers it. */
    void selectUrl (const juce::String& url);
    const std::optional<juce::String>& getPendingUrl() const noexcept { return pendingUrl; }
    void deselectAll();
    /** (name, URL) of every selected preset, in the view's order. */
    std::vector<std::pair<juce::String, juce::String>> getSelectedPresetLinks();

    /** The context menu for the preset, as it would open. */
    juce::PopupMenu createMenu (const PresetDescriptor& preset);
    void menuItemChosen (int result, const PresetDescriptor& preset);

    /** Asks whether to delete the presets; the answer "Yes" deletes them. */
    void confirmDelete (const std::vector<PresetDescriptor>& presets);
    /** Deletes files, hides factory presets and reports what could not be deleted. */
    void deletePresets (const std::vector<PresetDescriptor>& presets);
    void deleteSelected();

    // PresetView::Listener
    void selected (PresetView* view, const PresetDescriptor& preset) override;
    void showMenu (PresetView* view, const PresetDescriptor& preset, const juce::MouseEvent& e) override;
    void activated (PresetView* view, const PresetDescriptor& preset, const juce::MouseEvent& e) override;
    void returnKeyPressed (PresetView* view) override;
    void deleteKeyPressed (PresetView* view) override;

    // Broadcaster::Listener
    void changed (Broadcaster* sender) override;

private:
    void reselectPending();
    void load (const juce::String& url, bool addToRecents);
    void loadAndClose (const juce::String& url);
    std::vector<PresetDescriptor> copySelection();
    int indexInFound (const juce::String& url) const;

    presetfinder::Presets& found;
    PresetManagerPage& manager;
    juce::PropertySet* settings;
    const bool offerSetAsDefault;
    keyboard::Shortcuts& shortcuts;
    std::unique_ptr<PresetView> view;
    bool showingList = false;
    std::optional<juce::String> pendingUrl;

    JUCE_DECLARE_WEAK_REFERENCEABLE (FoundPresetsList)
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FoundPresetsList)
};
