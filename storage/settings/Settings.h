#pragma once

#include "storage/library/TagList.h"
#include "storage/library/URLs.h"
#include "storage/settings/SettingsStore.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_data_structures/juce_data_structures.h>

#include <memory>

namespace juce
{
class TreeView;
}

/** Typed access to the per-user settings file. Every accessor takes the settings object, which may
    be null: getters then return the key's default and setters do nothing. Called on the message
    thread (and getDeletedFactoryPresets on the preset finder's thread); juce::PropertySet's own
    lock makes single reads and writes safe. */
namespace settings
{
/** Where the settings file lives and where older versions kept theirs. */
struct Locations
{
    juce::File settingsFile;
    juce::File legacyUserFile;   // merged first when the settings file is new
    juce::File legacyCommonFile; // merged second; its values win on a shared key
};

/** The user configuration folder: "XDG_CONFIG_HOME", or "~/.config" when unset or empty. */
juce::File getConfigFolder();

/** The settings file below the configuration folder and the two legacy files of JUCE's default
    layout (below the home folder and below "/var"). */
Locations getDefaultLocations();

/** The options the settings file is opened with, for a given folder name. */
juce::PropertiesFile::Options makeOptions (const juce::String& folderName);

/** [message thread] Opens the settings file at its default place, merges legacy files into a new
    one, clears a factory default preset from another version and moves legacy keys. Never throws.
    Every caller in the process shares one store per file: while one holds it, another gets the
    same store, refreshed with what other processes stored since. The last holder to let go saves
    what is pending. */
std::shared_ptr<SettingsStore> openSettingsFile();

/** The same with explicit locations. */
std::shared_ptr<SettingsStore> openSettingsFile (const Locations& locations);

juce::String getDefaultPreset (const juce::PropertySet* settings);
void setDefaultPreset (juce::PropertySet* settings, const juce::String& url);

bool isModalPresetBrowser (const juce::PropertySet* settings);

/** The stand-alone audio device state, owned by the caller; null when absent. */
std::unique_ptr<juce::XmlElement> getAudioSetup (const juce::PropertySet* settings);
void setAudioSetup (juce::PropertySet* settings, const juce::XmlElement* state);

bool hasWindowPosition (const juce::PropertySet* settings);
juce::Point<int> getWindowPosition (const juce::PropertySet* settings);
void setWindowPosition (juce::PropertySet* settings, juce::Point<int> position);

bool isFullScreen (const juce::PropertySet* settings);
void setFullScreen (juce::PropertySet* settings, bool fullScreen);

juce::String getAuthor (const juce::PropertySet* settings);
void setAuthor (juce::PropertySet* settings, const juce::String& author);

TagList getPresetCategories (const juce::PropertySet* settings);
void setPresetCategories (juce::PropertySet* settings, const TagList& categories);

URLs getDeletedFactoryPresets (const juce::PropertySet* settings);
void setDeletedFactoryPresets (juce::PropertySet* settings, const URLs& urls);

URLs getFavourites (const juce::PropertySet* settings);
void setFavourites (juce::PropertySet* settings, const URLs& urls);

juce::StringArray getDeletedFactoryPartsets (const juce::PropertySet* settings, const juce::String& kindName);
void setDeletedFactoryPartsets (juce::PropertySet* settings, const juce::String& kindName,
                                const juce::StringArray& urls);

juce::String getLibraryRoot (const juce::PropertySet* settings);

bool useCarbonAUInterface (const juce::PropertySet* settings);

/** Whether a crash writes its backtrace to the log; on by default only in the stand-alone program.
    The caller passes the wrapper the process runs as. */
bool useGlobalCrashHandler (const juce::PropertySet* settings, juce::AudioProcessor::WrapperType runningAs);

void saveTreeOpenness (juce::PropertySet* settings, const juce::TreeView& tree, const juce::String& key);
void restoreTreeOpenness (const juce::PropertySet* settings, juce::TreeView& tree, const juce::String& key);
} // namespace settings
