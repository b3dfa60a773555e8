/*
 * Opens the settings store and gives typed access to its values. `openSettingsFile` keeps one
 * store per file path for the whole process, held by weak pointers in a static registry. When the
 * settings file is new it merges the legacy files into it. On every open it then clears a factory
 * default preset left by a different major or minor version, stamps the current version and
 * renames old lower-case keys. Every other function reads or writes one key of a `PropertySet`
 * that may be null, falling back to that key's default.
 */
#include "storage/settings/Settings.h"

#include "storage/ProductInfo.h"
#include "storage/library/LibraryUrl.h"
#include "storage/log/LogFile.h"
#include "storage/xml/OutsideFile.h"
#include "storage/xml/OutsideXml.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <map>
#include <mutex>

namespace settings
{
namespace
{
namespace keys
{
const char* const version = "Version";
const char* const defaultPreset = "DefaultPreset";
const char* const modalPresetBrowser = "ModalPresetBrowser";
const char* const audioSetup = "AudioSetup";
const char* const windowX = "WindowX";
const char* const windowY = "WindowY";
const char* const fullScreen = "FullScreen";
const char* const author = "Author";
const char* const presetCategories = "PresetCategories";
const char* const deletedFactoryPresets = "DeletedFactoryPresets";
const char* const favourites = "Favourites";
const char* const deletedFactoryPartsets = "DeletedFactoryPartsets";
const char* const libraryRoot = "LibraryRoot";
const char* const carbonAUInterface = "CarbonAUInterface";
const char* const globalCrashHandler = "GlobalCrashHandler";
} // namespace keys

// Used whenever the stored category text is empty, which is why `setPresetCategories` stores an
// emptied list as a lone comma instead.
const char* const defaultCategories = "Comb,Diatonic,Echo,Filter,Harmony,Pitch,Stutter,XY";
// `getDefaultPreset` returns this when the stored key is empty, so clearing the key falls back to
// it.
const char* const factoryDefaultPreset = "[Fact]/41";

// Splits at full stops; an index past the last piece gives an empty string, so "2.10.3" gives "10"
// for index 1 but "2" gives "" for index 1.
juce::String piece (const juce::String& versionText, int index)
{
    juce::StringArray pieces;
    pieces.addTokens (versionText, ".", {});
    return pieces[index];
}

/** Copies every property of an older file into the settings and deletes the older file. A file
    that cannot be deleted (such as one below "/var" without rights) stays; it is not merged again
    because the settings file exists from now on. */
void mergeLegacyFile (juce::PropertySet& target, const juce::File& legacy, bool commonToAllUsers)
{
    // A named pipe or a device there would hold JUCE's reader for ever.
    juce::MemoryBlock contents;

    // Returns without merging when there is no legacy path, the path is not a regular file, or
    // `readOutsideFile` reports failure.
    if (legacy == juce::File() || ! legacy.existsAsFile() || ! readOutsideFile (legacy, contents))
        return;

    // `doNotSave` keeps the reader of the legacy file from writing it back before it is deleted.
    auto options = makeOptions (product::vendor);
    options.commonToAllUsers = commonToAllUsers;
    options.doNotSave = true;

    {
        // Scoped so that the reader is gone before the file is deleted.
        juce::PropertiesFile old (legacy, options);
        // Keys already in the target are overwritten, which is why the file merged second wins on
        // a shared key.
        target.addAllPropertiesFrom (old);
    }

    legacy.deleteFile();
}

// Does nothing when the old key is absent; otherwise the new key takes the old value even if it
// held one, and the old key is removed.
void moveLegacyKey (juce::PropertySet& set, const char* oldKey, const char* newKey)
{
    if (! set.containsKey (oldKey))
        return;

    const auto value = set.getValue (oldKey);
    set.removeValue (oldKey);
    set.setValue (newKey, value);
}
} // namespace

// An absolute or "~" value is used as it stands; a relative one such as "cfg" is taken below the
// current working folder, for example "/home/u/cfg" when run from "/home/u".
juce::File getConfigFolder()
{
    const auto configHome = juce::SystemStats::getEnvironmentVariable ("XDG_CONFIG_HOME", {});

    if (configHome.isEmpty())
        return juce::File ("~/.config");

    if (configHome.startsWithChar ('/') || configHome.startsWithChar ('~'))
        return juce::File (configHome);

    return juce::File::getCurrentWorkingDirectory().getChildFile (configHome);
}

// The settings file sits at `<config folder>/<vendor>/<product>.xml`; the legacy paths come from
// JUCE's default layout for the same options, per user and common to all users.
Locations getDefaultLocations()
{
    const auto fileName = juce::String (product::name) + ".xml";
    Locations locations;
    locations.settingsFile = getConfigFolder().getChildFile (product::vendor).getChildFile (fileName);
    locations.legacyUserFile = makeOptions (product::vendor).getDefaultFile();

    auto common = makeOptions (product::vendor);
    common.commonToAllUsers = true;
    locations.legacyCommonFile = common.getDefaultFile();
    return locations;
}

// Saves are delayed by 3000 ms after a change, and key names are case-sensitive, so "windowX" and
// "WindowX" are distinct keys.
juce::PropertiesFile::Options makeOptions (const juce::String& folderName)
{
    juce::PropertiesFile::Options options;
    options.applicationName = product::name;
    options.filenameSuffix = "xml";
    options.folderName = folderName;
    options.storageFormat = juce::PropertiesFile::storeAsXML;
    options.millisecondsBeforeSaving = 3000;
    options.ignoreCaseOfKeyNames = false;
    options.commonToAllUsers = false;
    options.processLock = nullptr;
    return options;
}

std::shared_ptr<SettingsStore> openSettingsFile() { return openSettingsFile (getDefaultLocations()); }

std::shared_ptr<SettingsStore> openSettingsFile (const Locations& locations)
{
    // One store per file and process, so that no instance's save writes over another's values;
    // kept for ever, as instances may open and close the settings until the process ends.
    static auto* const registryLock = new std::mutex();
    static auto* const registry = new std::map<juce::String, std::weak_ptr<SettingsStore>>();
    const std::lock_guard<std::mutex> lock (*registryLock);

    // Drops entries whose stores every holder has let go, so the map does not keep one entry for
    // each path ever opened.
    for (auto entry = registry->begin(); entry != registry->end();)
        entry = entry->second.expired() ? registry->erase (entry) : std::next (entry);

    // The registry is keyed by full path; `operator[]` inserts an empty weak pointer for a new
    // path, so `lock` then yields null.
    auto& entry = (*registry)[locations.settingsFile.getFullPathName()];
    auto file = entry.lock();

    if (file != nullptr)
    {
        // Another caller still holds this store, so it is shared and refreshed instead of opening
        // a second store whose save could overwrite the first.
        file->reload();
    }
    else
    {
        // Checked before the store is made, so the legacy files are merged only when no settings
        // file existed yet.
        const auto isNew = ! locations.settingsFile.existsAsFile();
        file = std::make_shared<SettingsStore> (locations.settingsFile);
        entry = file;

        if (isNew)
        {
            mergeLegacyFile (*file, locations.legacyUserFile, false);
            mergeLegacyFile (*file, locations.legacyCommonFile, true);
        }
    }

    // A factory default preset is a position in the factory bank, which a new major or minor
    // version may reorder; a user's own preset stays chosen.
    const auto storedVersion = file->getValue (keys::version);

    // For example, stored "1.4.2" against product "1.5.0" differs in the second piece, so a
    // factory default is cleared and reads back as `factoryDefaultPreset`; an empty stored
    // version, as on a first run, skips the check.
    if (storedVersion.isNotEmpty() &&
        (piece (storedVersion, 0) != piece (product::version, 0) ||
         piece (storedVersion, 1) != piece (product::version, 1)) &&
        filesystem::isFactoryPreset (getDefaultPreset (file.get())))
        file->setValue (keys::defaultPreset, juce::String());

    // Stamped on every open, so the check above compares against the version that last opened the
    // file.
    file->setValue (keys::version, product::version);

    // Old lower-case keys from earlier versions move to the current names, overwriting any value
    // already there.
    moveLegacyKey (*file, "fullScreen", keys::fullScreen);
    moveLegacyKey (*file, "windowX", keys::windowX);
    moveLegacyKey (*file, "windowY", keys::windowY);
    return file;
}

juce::String getDefaultPreset (const juce::PropertySet* settings)
{
    if (settings == nullptr)
        return {};

    // An empty stored value means no choice was made, so the factory default is returned.
    const auto url = settings->getValue (keys::defaultPreset);
    return url.isEmpty() ? juce::String (factoryDefaultPreset) : url;
}

void setDefaultPreset (juce::PropertySet* settings, const juce::String& url)
{
    if (settings != nullptr)
        settings->setValue (keys::defaultPreset, url);
}

bool isModalPresetBrowser (const juce::PropertySet* settings)
{
    return settings != nullptr && settings->getBoolValue (keys::modalPresetBrowser, false);
}

std::unique_ptr<juce::XmlElement> getAudioSetup (const juce::PropertySet* settings)
{
    if (settings == nullptr)
        return {};

    return parseOutsideXml (settings->getValue (keys::audioSetup));
}

void setAudioSetup (juce::PropertySet* settings, const juce::XmlElement* state)
{
    if (settings != nullptr)
        settings->setValue (keys::audioSetup, state);
}

bool hasWindowPosition (const juce::PropertySet* settings)
{
    return settings != nullptr && settings->containsKey (keys::windowX) && settings->containsKey (keys::windowY);
}

juce::Point<int> getWindowPosition (const juce::PropertySet* settings)
{
    if (settings == nullptr)
        return {};

    // A missing coordinate reads as 0; callers can check `hasWindowPosition` first.
    return { settings->getIntValue (keys::windowX, 0), settings->getIntValue (keys::windowY, 0) };
}

void setWindowPosition (juce::PropertySet* settings, juce::Point<int> position)
{
    if (settings == nullptr)
        return;

    settings->setValue (keys::windowX, position.x);
    settings->setValue (keys::windowY, position.y);
}

bool isFullScreen (const juce::PropertySet* settings)
{
    return settings != nullptr && settings->getBoolValue (keys::fullScreen, false);
}

void setFullScreen (juce::PropertySet* settings, bool fullScreen)
{
    if (settings != nullptr)
        settings->setValue (keys::fullScreen, fullScreen);
}

juce::String getAuthor (const juce::PropertySet* settings)
{
    return settings == nullptr ? juce::String() : settings->getValue (keys::author);
}

void setAuthor (juce::PropertySet* settings, const juce::String& author)
{
    if (settings != nullptr)
        settings->setValue (keys::author, author);
}

TagList getPresetCategories (const juce::PropertySet* settings)
{
    const auto text = settings == nullptr ? juce::String() : settings->getValue (keys::presetCategories);
    return TagList::fromText (text.isEmpty() ? juce::String (defaultCategories) : text);
}

void setPresetCategories (juce::PropertySet* settings, const TagList& categories)
{
    // An empty value reads back as the default categories, so an emptied list is stored as a
    // lone separator, which parses to no categories.
    if (settings != nullptr)
        settings->setValue (keys::presetCategories, categories.isEmpty() ? juce::String (",") : categories.toText());
}

URLs getDeletedFactoryPresets (const juce::PropertySet* settings)
{
    return URLs (settings == nullptr ? juce::String() : settings->getValue (keys::deletedFactoryPresets));
}

void setDeletedFactoryPresets (juce::PropertySet* settings, const URLs& urls)
{
    if (settings != nullptr)
        settings->setValue (keys::deletedFactoryPresets, urls.toText());
}

URLs getFavourites (const juce::PropertySet* settings)
{
    return URLs (settings == nullptr ? juce::String() : settings->getValue (keys::favourites));
}

void setFavourites (juce::PropertySet* settings, const URLs& urls)
{
    if (settings != nullptr)
        settings->setValue (keys::favourites, urls.toText());
}

// The key is the common prefix followed by `kindName`, so each kind keeps its own list.
juce::StringArray getDeletedFactoryPartsets (const juce::PropertySet* settings, const juce::String& kindName)
{
    juce::StringArray urls;

    if (settings == nullptr)
        return urls;

    // For example, "a,,a, " splits into tokens and, after case-sensitive duplicate removal and
    // dropping blank tokens, leaves just "a"; the tokens themselves are not trimmed.
    urls.addTokens (settings->getValue (keys::deletedFactoryPartsets + kindName), ",", {});
    urls.removeDuplicates (false);

    // Counts down so that removing an entry does not shift the ones still to be checked.
    for (int i = urls.size(); --i >= 0;)
        if (urls[i].trim().isEmpty())
            urls.remove (i);

    return urls;
}

void setDeletedFactoryPartsets (juce::PropertySet* settings, const juce::String& kindName,
                                const juce::StringArray& urls)
{
    if (settings == nullptr)
        return;

    const auto key = keys::deletedFactoryPartsets + kindName;

    // An empty list removes the key instead of storing an empty string.
    if (urls.isEmpty())
        settings->removeValue (key);
    else
        settings->setValue (key, urls.joinIntoString (","));
}

juce::String getLibraryRoot (const juce::PropertySet* settings)
{
    return settings == nullptr ? juce::String() : settings->getValue (keys::libraryRoot);
}

bool useCarbonAUInterface (const juce::PropertySet* settings)
{
    // True when there are no settings or the key is absent.
    return settings == nullptr || settings->getBoolValue (keys::carbonAUInterface, true);
}

bool useGlobalCrashHandler (const juce::PropertySet* settings, juce::AudioProcessor::WrapperType runningAs)
{
    if (settings == nullptr)
        return false;

    // When the key is absent, the handler is on only for the stand-alone wrapper.
    return settings->getBoolValue (keys::globalCrashHandler, runningAs == juce::AudioProcessor::wrapperType_Standalone);
}

void saveTreeOpenness (juce::PropertySet* settings, const juce::TreeView& tree, const juce::String& key)
{
    if (settings == nullptr)
        return;

    // Stores the tree's openness state, including its scroll position, as XML text; nothing is
    // written when the tree yields no state.
    if (auto state = tree.getOpennessState (true))
        settings->setValue (key, state->toString());
}

void restoreTreeOpenness (const juce::PropertySet* settings, juce::TreeView& tree, const juce::String& key)
{
    const auto text = settings == nullptr ? juce::String() : settings->getValue (key);

    // An absent or unparsable stored state leaves the tree as it is.
    if (text.isNotEmpty())
        if (auto state = parseOutsideXml (text))
            tree.restoreOpennessState (*state, true);

    // A hidden root that stays closed would show an empty tree, with or without a stored state.
    if (! tree.isRootItemVisible())
        if (auto* root = tree.getRootItem())
            root->setOpen (true);
}
} // namespace settings
