#pragma once

#include "browser/manager/PresetBrowserHost.h"
#include "browser/manager/PresetManagerPage.h"
#include "browser/manager/PresetManagerPanes.h"
#include "browser/manager/PresetSavedCallback.h"
#include "core/util/Broadcaster.h"
#include "storage/finder/PresetDescriptor.h"
#include "storage/library/URLs.h"
#include "toolkit/widgets/SearchComponent.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <optional>
#include <vector>

class DocumentState;
class FactoryPresets;
class FoundPresetsList;
class PresetManagerContents;
class PresetIO;
class PresetLoader;
class RecentPresets;

namespace components
{
class Block;
}

namespace filesystem
{
class FileSystem;
}

namespace presetfinder
{
class FindPresets;
class Presets;
} // namespace presetfinder

/**
    The preset manager: the page the editor frame shows in place of its body to browse presets
    (selecting one plays it at once), to save the current preset, or to link presets to MIDI
    programs. The mode is fixed at construction. It holds the found presets and their finder, the
    panes above its bottom bar and the bar with the search field, "OK" and "Cancel"; it tells its
    listeners once when it closes and leaves keeping or undoing the audition to them.
    [message thread]
*/
class PresetManagerComponent : public juce::Component,
                               public PresetManagerPage,
                               public juce::Button::Listener,
                               public SearchComponent::Listener,
                               private Broadcaster::Listener
{
public:
    class Listener
    {
    public:
        virtual ~Listener() = default;
        virtual void closed (PresetManagerComponent* page, bool accepted) = 0;
    };

    /** Told the result once, at the first close. */
    class CloseCallback
    {
    public:
        virtual ~CloseCallback() = default;
        virtual void closeResult (bool accepted) = 0;
    };

    /** The panes above the bottom bar. */
    using Contents = PresetManagerContents;

    static constexpr int barHeight = 36;

    /** The editor, the documents, the file system and the recent presets must outlive the page;
        settings may be null (then nothing is read or stored). */
    PresetManagerComponent (PresetBrowserHost* editor, int mode, DocumentState& document, PresetIO& presetIO,
                            PresetLoader& loader, FactoryPresets& factoryPresets, filesystem::FileSystem& fileSystem,
                            const juce::String& currentUrl, juce::PropertySet* settings, int sidePaneWidth,
                            std::unique_ptr<CloseCallback> closeCallback, RecentPresets& recentPresets);
    ~PresetManagerComponent() override;

    /** The folder the tree opens on: the folder last chosen, kept inside the user library in
        save mode, and moved from banks to the user library. */
    static juce::String chooseStartFolder (int mode, const juce::String& lastChosenFolder,
                                           const juce::String& currentUrl);

    //==============================================================================
    // Used by the editor frame.
    void addListener (Listener* l) { listeners.add (l); }
    void removeListener (Listener* l) { listeners.remove (l); }
    int getMode() const noexcept override { return mode; }
    juce::String getSelectedUrl() const;
    /** The URL of every found preset in found order, each once. */
    URLs getFoundPresetUrls() const;
    void setProgramLink (int program, const juce::String& name, const juce::String& url);
    bool hasProgramLink (int program) const;
    juce::String getProgramName (int program) const;
    juce::String getProgramUrl (int program) const;

    //==============================================================================
    // Slots for the parts of the page made elsewhere. Installing the panes lays them out in the
    // area above the bar and opens their tree on the start folder.
    void setPanes (std::unique_ptr<PresetManagerPanes> panes);
    PresetManagerPanes* getPanes() noexcept { return panes.get(); }

    //==============================================================================
    // Used by the panes.
    juce::Component& getPageComponent() override { return *this; }
    PresetBrowserHost* getEditor() noexcept override { return editor; }
    URLs& getFavourites() noexcept override { return favourites; }
    filesystem::FileSystem& getFileSystem() noexcept override { return fileSystem; }
    juce::PropertySet* getSettings() noexcept override { return settings; }
    PresetIO& getPresetIO() noexcept override { return presetIO; }
    PresetLoader& getLoader() noexcept { return loader; }
    FoundPresetsList& getFoundPresetsList() noexcept override { return *presetPane; }
    presetfinder::Presets& getFoundPresets() noexcept override { return *found; }
    presetfinder::FindPresets& getFinder() noexcept { return *finder; }
    RecentPresets& getRecentPresets() noexcept { return recents; }
    UiState& getUiState() noexcept { return *uiState; }
    UiConfig& getUiConfig() noexcept override { return *uiConfig; }
    int getSidePaneWidth() const noexcept { return sidePaneWidth; }
    const juce::String& getStartFolder() const noexcept { return startFolder; }
    /** The texts as the rows show them now, the user's typing included. */
    const PropertyTexts& getPropertyTexts() const;
    const PropertyTexts& getStoredPropertyTexts() const noexcept override { return texts; }
    /** The save form's fields, as the user edited them; the panes show them. */
    void setPropertyTexts (const PropertyTexts& edited)
    {
        texts = edited;
        propertiesChanged();
    }
    const std::optional<PresetDescriptor>& getSelectedPreset() const noexcept { return selectedPreset; }
    SearchComponent* getSearch() noexcept { return search.get(); }
    juce::TextButton& getOkButton() noexcept { return *okButton; }
    juce::TextButton& getCancelButton() noexcept { return *cancelButton; }
    bool isClosed() const noexcept { return closed; }
    bool isPresetLoaded() const noexcept { return presetLoaded; }

    void showProperties (const PresetDescriptor& preset) override;
    void clearProperties() override;
    void fillSaveForm (const juce::String& name) override;
    void showDocumentProperties();
    void updateOkButton() override;

    void accept();
    /** Notifies once; later calls do nothing. The page neither hides nor deletes itself. */
    void close (bool accepted) override;
    void setPresetLoaded() noexcept override { presetLoaded = true; }

    /** One attempt to save the current preset from the save form into the selected folder. Refused
        names are told to the user; an existing file is replaced only when the user agrees, after
        this has returned. The callback is called once the preset is written and deleted, uncalled,
        when the attempt ends otherwise. */
    void savePreset (std::unique_ptr<PresetSavedCallback> callback) override;
    /** The save form's "Name", "Author", "Tags" and "Notes" as typed, and the "URL" of the preset
        file the name gives in the folder. */
    juce::PropertySet getSaveFormValues (const juce::String& folderUrl) const;
    /** Gives the document the form values and writes it. On failure the processor's message is
        shown and the document keeps its former details. A successful save may close and delete
        the page before this returns. */
    void writePreset (const juce::PropertySet& values, std::unique_ptr<PresetSavedCallback> callback);

    void assignProgram (const juce::String& name, const PresetDescriptor& preset) override;
    void assignSelectedPresets() override;
    void restoreFactoryPresets() override;

    //==============================================================================
    void paint (juce::Graphics& g) override;
    void resized() override;
    bool keyPressed (const juce::KeyPress& key) override;
    void visibilityChanged() override;
    void handleCommandMessage (int commandId) override;
    void buttonClicked (juce::Button* button) override;
    void searchReturnKey (SearchComponent* field) override;
    void searchEscapeKey (SearchComponent* field) override;
    void searchButtonClicked (SearchComponent* field) override;

private:
    void changed (Broadcaster* sender) override;
    void startSearch (SearchComponent* field);
    void propertiesChanged();
    MidiProgramLinks* programList() const;

    PresetBrowserHost* editor;
    const int mode;
    DocumentState& document;
    PresetIO& presetIO;
    PresetLoader& loader;
    filesystem::FileSystem& fileSystem;
    RecentPresets& recents;
    juce::PropertySet* settings;
    const juce::String currentUrl;
    const int sidePaneWidth;

    ListenerVector<Listener> listeners;
    std::unique_ptr<UiState> uiState;
    std::unique_ptr<presetfinder::Presets> found;
    std::unique_ptr<presetfinder::FindPresets> finder;
    std::unique_ptr<UiConfig> uiConfig;
    URLs favourites;
    std::unique_ptr<components::Block> bar;
    std::unique_ptr<FoundPresetsList> presetPane;
    std::unique_ptr<PresetManagerPanes> panes;
    std::unique_ptr<SearchComponent> search;
    std::unique_ptr<juce::TextButton> okButton, cancelButton;
    std::optional<PresetDescriptor> selectedPreset;
    std::unique_ptr<CloseCallback> closeCallback;
    // The rows hold what the user typed; reading the texts takes it from them.
    mutable PropertyTexts texts;
    juce::String startFolder;
    bool closed = false;
    bool presetLoaded = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PresetManagerComponent)
};
