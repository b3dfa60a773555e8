#include "storage/settings/Settings.h"

#include "storage/ProductInfo.h"
#include "storage/library/LibraryUrl.h"
#include "storage/log/LogFile.h"
#include "storage/xml/OutsideFile.h"
#include "storage/xml/OutsideXml.h"

#include <juce_gui_basics/juce_gui_basics.h>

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

const char* const defaultCategories = "Comb,Diatonic,Echo,Filter,Harmony,Pitch,Stutter,XY";
const char* const factoryDefaultPreset = "[Fact]/41";

juce::String piece (const juce::String& versionText, int index)
{
    juce::StringArray pieces;
    pieces.addTokens (versionText, ".", {});
    return pieces[index];
}

/** Copies every property of an older file into the settings and deletes the older file. A file
    that cannot be deleted (such as one below "/var" without rights) stays; it is not merged again
    because the settings file exists from now on. */
void mergeLegacyFile (juce::PropertiesFile& target, const juce::File& legacy, bool commonToAllUsers)
{
    // A named pipe or a device there would hold JUCE's reader for ever.
    juce::MemoryBlock contents;

    if (legacy == juce::File() || ! legacy.existsAsFile() || ! readOutsideFile (legacy, contents))
        return;

    auto options = makeOptions (product::vendor);
    options.commonToAllUsers = commonToAllUsers;
    options.doNotSave = true;

    {
        juce::PropertiesFile old (legacy, options);
        target.addAllPropertiesFrom (old);
    }

    legacy.deleteFile();
}

/** Renames a settings file that exists but does not parse to "<name>.corrupt" (numbered when an
    earlier one is kept there) and logs where it went. Returns false when it could not be moved. */
bool moveAside (const juce::File& settingsFile)
{
    const auto aside = settingsFile.getSiblingFile (settingsFile.getFileName() + ".corrupt").getNonexistentSibling();
    const auto moved = settingsFile.moveFileTo (aside);

    if (auto* log = logging::getLog())
        log->write ("Settings file " + settingsFile.getFullPathName() + " could not be read; " +
                    (moved ? "moved to " + aside.getFullPathName() : juce::String ("left in place, nothing is saved")));

    return moved;
}

/** The first word of juce::PropertiesFile's binary form, which it tries before XML. */
constexpr juce::uint32 binaryMagic = juce::ByteOrder::makeInt ('P', 'R', 'O', 'P');
/** Far more values than the store and its users keep; JUCE looks each one up among those read
    before it, so their number is bounded. */
constexpr juce::uint32 maxBinaryValues = 4096;

/** Whether the file holds juce::PropertiesFile's plain binary form with a sensible number of
    values, which JUCE reads in one pass: written by rewriteAsBinary below. */
bool isBinarySettingsFile (const juce::File& file)
{
    juce::MemoryBlock data;

    if (! readOutsideFile (file, data) || data.getSize() < 8)
        return false;

    const auto* bytes = static_cast<const char*> (data.getData());
    return juce::ByteOrder::littleEndianInt (bytes) == binaryMagic &&
        juce::ByteOrder::littleEndianInt (bytes + 4) <= maxBinaryValues;
}

/**
    juce::PropertiesFile reads its own file when it is made, with JUCE's XML reader, whose time
    grows with the square of the character references in a value; JUCE writes every character
    beyond ASCII as one, so a long list of favourites in folders with such names is too much for
    it. A file that JUCE may not be given for that reason alone, but that reads here, is replaced
    with the same values in JUCE's binary form, which the properties file reads first and in one
    pass; its next save writes XML again. The replacement is one rename, so another instance never
    finds the file missing or half written. False when the file does not read here or cannot be
    replaced.
*/
bool rewriteAsBinary (const juce::File& settingsFile)
{
    juce::MemoryBlock data;

    if (! readOutsideFile (settingsFile, data))
        return false;

    const auto root = parseOutsideXml (data.getData(), data.getSize());

    if (root == nullptr || ! root->hasTagName ("PROPERTIES"))
        return false;

    juce::TemporaryFile temporary (settingsFile);
    auto options = makeOptions (product::vendor);
    options.storageFormat = juce::PropertiesFile::storeAsBinary;

    {
        juce::PropertiesFile binary (temporary.getFile(), options);
        juce::uint32 count = 0;

        // As juce::PropertiesFile reads its XML form.
        for (auto* value : root->getChildWithTagNameIterator ("VALUE"))
        {
            const auto name = value->getStringAttribute ("name");

            if (name.isEmpty())
                continue;

            if (++count > maxBinaryValues)
                return false;

            const auto* element = value->getFirstChildElement();
            binary.getAllProperties().set (
                name,
                element != nullptr ? element->toString (juce::XmlElement::TextFormat().singleLine().withoutHeader())
                                   : value->getStringAttribute ("val"));
        }

        if (! binary.save())
            return false;
    }

    return temporary.overwriteTargetFileWithTemporary();
}

void moveLegacyKey (juce::PropertySet& set, const char* oldKey, const char* newKey)
{
    if (! set.containsKey (oldKey))
        return;

    const auto value = set.getValue (oldKey);
    set.removeValue (oldKey);
    set.setValue (newKey, value);
}
} // namespace

juce::File getConfigFolder()
{
    const auto configHome = juce::SystemStats::getEnvironmentVariable ("XDG_CONFIG_HOME", {});

    if (configHome.isEmpty())
        return juce::File ("~/.config");

    if (configHome.startsWithChar ('/') || configHome.startsWithChar ('~'))
        return juce::File (configHome);

    return juce::File::getCurrentWorkingDirectory().getChildFile (configHome);
}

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

std::unique_ptr<juce::PropertiesFile> openSettingsFile() { return openSettingsFile (getDefaultLocations()); }

std::unique_ptr<juce::PropertiesFile> openSettingsFile (const Locations& locations)
{
    auto options = makeOptions (locations.settingsFile.getParentDirectory().getFullPathName());
    const auto isNew = ! locations.settingsFile.existsAsFile();

    // JUCE's reader could hang or overflow its stack on some damaged files, so those are put aside
    // unread; one that cannot be moved is not read at all and nothing is saved. A file the product
    // wrote is never put aside: one too slow for JUCE's reader is first given to it in binary form.
    const bool safe = isNew || isSafeXmlFile (locations.settingsFile);
    const bool binary =
        ! safe && (isBinarySettingsFile (locations.settingsFile) || rewriteAsBinary (locations.settingsFile));

    if (! safe && ! binary && ! moveAside (locations.settingsFile))
    {
        options.doNotSave = true;
        return std::make_unique<juce::PropertiesFile> (juce::File(), options);
    }

    auto file = std::make_unique<juce::PropertiesFile> (locations.settingsFile, options);

    if (binary)
        file->setNeedsToBeSaved (true); // back to XML, the form of the settings file

    // A file cut short by a crash reads as empty, and the first save would replace every stored
    // value with the few set below; keep it for the user before anything can be saved.
    if (! isNew && ! file->isValidFile() && ! moveAside (locations.settingsFile))
    {
        options.doNotSave = true;
        file = std::make_unique<juce::PropertiesFile> (locations.settingsFile, options);
    }

    if (isNew)
    {
        mergeLegacyFile (*file, locations.legacyUserFile, false);
        mergeLegacyFile (*file, locations.legacyCommonFile, true);
    }

    // A factory default preset is a position in the factory bank, which a new major or minor
    // version may reorder; a user's own preset stays chosen.
    const auto storedVersion = file->getValue (keys::version);

    if (storedVersion.isNotEmpty() &&
        (piece (storedVersion, 0) != piece (product::version, 0) ||
         piece (storedVersion, 1) != piece (product::version, 1)) &&
        filesystem::isFactoryPreset (getDefaultPreset (file.get())))
        file->setValue (keys::defaultPreset, juce::String());

    file->setValue (keys::version, product::version);

    moveLegacyKey (*file, "fullScreen", keys::fullScreen);
    moveLegacyKey (*file, "windowX", keys::windowX);
    moveLegacyKey (*file, "windowY", keys::windowY);
    return file;
}

juce::String getDefaultPreset (const juce::PropertySet* settings)
{
    if (settings == nullptr)
        return {};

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

juce::StringArray getDeletedFactoryPartsets (const juce::PropertySet* settings, const juce::String& kindName)
{
    juce::StringArray urls;

    if (settings == nullptr)
        return urls;

    urls.addTokens (settings->getValue (keys::deletedFactoryPartsets + kindName), ",", {});
    urls.removeDuplicates (false);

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
    return settings == nullptr || settings->getBoolValue (keys::carbonAUInterface, true);
}

bool useGlobalCrashHandler (const juce::PropertySet* settings, juce::AudioProcessor::WrapperType runningAs)
{
    if (settings == nullptr)
        return false;

    return settings->getBoolValue (keys::globalCrashHandler, runningAs == juce::AudioProcessor::wrapperType_Standalone);
}

void saveTreeOpenness (juce::PropertySet* settings, const juce::TreeView& tree, const juce::String& key)
{
    if (settings == nullptr)
        return;

    if (auto state = tree.getOpennessState (true))
        settings->setValue (key, state->toString());
}

void restoreTreeOpenness (const juce::PropertySet* settings, juce::TreeView& tree, const juce::String& key)
{
    const auto text = settings == nullptr ? juce::String() : settings->getValue (key);

    if (text.isNotEmpty())
        if (auto state = parseOutsideXml (text))
            tree.restoreOpennessState (*state, true);

    // A hidden root that stays closed would show an empty tree, with or without a stored state.
    if (! tree.isRootItemVisible())
        if (auto* root = tree.getRootItem())
            root->setOpen (true);
}
} // namespace settings
