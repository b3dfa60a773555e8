#pragma once

#include "core/util/Broadcaster.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

class FoundPresetsList;
class PresetBrowserHost;
class PresetIO;
class PresetSavedCallback;
class URLs;
struct PresetDescriptor;

namespace filesystem
{
class FileSystem;
}

namespace presetfinder
{
class Presets;
}

/**
    The preset manager page as the parts inside it see it. The panes, the preset pane, the folder
    tree's nodes, the MIDI program list and the preset mover are handed this when they are made and
    call the page back only through it, so none of them depends on the page's class.
    PresetManagerComponent implements it. [message thread]
*/
class PresetManagerPage
{
public:
    enum Mode
    {
        browseMode = 0,
        saveMode = 1,
        programListMode = 2
    };

    /** The preset pane's view: 0 grid, 1 list; kept under "PresetBrowserMode". */
    class UiState : public Broadcaster
    {
    public:
        explicit UiState (juce::PropertySet* settings);
        ~UiState() override;
        int getViewMode() const noexcept { return viewMode; }
        /** Notifies only when the mode changes. */
        void setViewMode (int mode);

    private:
        juce::PropertySet* settings;
        int viewMode = 0;
    };

    /** The side pane: 0 properties, 1 MIDI programs. */
    class UiConfig : public Broadcaster
    {
    public:
        int getSidePane() const noexcept { return sidePane; }
        /** Notifies only when the choice changes. */
        void setSidePane (int pane);

    private:
        int sidePane = 0;
    };

    /** The texts of the properties pane and its title. */
    struct PropertyTexts
    {
        juce::String name, author, notes, tags, modified, title;
    };

    static constexpr const char* viewModeKey = "PresetBrowserMode";
    static constexpr const char* folderOpennessKey = "PresetBrowserFolders";

    virtual ~PresetManagerPage() = default;

    /** The page itself: commands are posted to it, and a safe pointer to it tells whether it is
        still there. */
    virtual juce::Component& getPageComponent() = 0;
    /** A Mode, fixed for the page's life. */
    virtual int getMode() const = 0;
    virtual PresetBrowserHost* getEditor() = 0;
    virtual URLs& getFavourites() = 0;
    virtual filesystem::FileSystem& getFileSystem() = 0;
    /** May be null: then nothing is read or stored. */
    virtual juce::PropertySet* getSettings() = 0;
    virtual PresetIO& getPresetIO() = 0;
    virtual FoundPresetsList& getFoundPresetsList() = 0;
    virtual presetfinder::Presets& getFoundPresets() = 0;
    virtual UiConfig& getUiConfig() = 0;
    /** The texts as last stored, without what is being typed into the rows now. */
    virtual const PropertyTexts& getStoredPropertyTexts() const = 0;

    virtual void showProperties (const PresetDescriptor& preset) = 0;
    virtual void clearProperties() = 0;
    virtual void fillSaveForm (const juce::String& name) = 0;
    virtual void updateOkButton() = 0;
    /** One attempt to save the current preset from the save form into the selected folder; the
        callback is called once the preset is written. */
    virtual void savePreset (std::unique_ptr<PresetSavedCallback> callback) = 0;
    virtual void assignProgram (const juce::String& name, const PresetDescriptor& preset) = 0;
    virtual void assignSelectedPresets() = 0;
    virtual void restoreFactoryPresets() = 0;
    /** Notifies the page's listeners once; later calls do nothing. */
    virtual void close (bool accepted) = 0;
    virtual void setPresetLoaded() = 0;
};
