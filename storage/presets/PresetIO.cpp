/*
 * Finds and checks presets and partsets for library URLs. readPresetXml dispatches a URL by its
 * tag to the matching reader. validatePreset checks the application and version, upgrades older
 * formats and insists on a Program with Parameters; loadPreset chains the two. restoreState
 * decodes a host state block; a bank block is kept under bankLock as the shared bank behind
 * "[BkCk]" URLs. Partsets follow the same read-then-validate path without any upgrade, and
 * savePartset builds the user URL before writing.
 */
#include "storage/presets/PresetIO.h"

#include "storage/library/FileSystem.h"
#include "storage/library/LibraryUrl.h"
#include "storage/partsets/PartsetRegistry.h"
#include "storage/presets/FactoryPresets.h"
#include "storage/presets/PresetFileParser.h"
#include "storage/presets/PresetUpgrade.h"
#include "storage/presets/PresetXml.h"
#include "storage/presets/StateBlob.h"

#include <stdexcept>

PresetIO::PresetIO (const filesystem::FileSystem& fs, const filesystem::PresetFileParser& p, FactoryPresets& f,
                    PartsetRegistry& r)
    : fileSystem (fs), parser (p), factory (f), partsets (r)
{}

juce::String PresetIO::resolve (const juce::String& url) const
{
    try
    {
        // A resolve that throws becomes an empty path, which the parser refuses, so the lookup
        // finds nothing.
        return fileSystem.resolve (url);
    }
    catch (const std::runtime_error&)
    {
        return {};
    }
}

std::unique_ptr<juce::XmlElement> PresetIO::readPresetXml (const juce::String& url)
{
    // The trailing program number is used only by the bank cases below.
    const int n = presets::getTrailingIndex (url);

    // The tags are tested in this order, and the first match wins.
    if (filesystem::isUserPreset (url))
        return parser.loadXmlFile (resolve (url));

    if (filesystem::isUserBankPreset (url))
    {
        const auto bank = parser.loadBankXmlFile (resolve (url));
        return presets::getBankProgram (bank.get(), n);
    }

    if (filesystem::isBankChunkPreset (url))
    {
        // A local copy of the shared bank stays valid even if restoreState replaces it meanwhile.
        const auto bank = getBank();
        return presets::getBankProgram (bank.get(), n);
    }

    if (filesystem::isUserFxpPreset (url))
        return parser.loadFxpFile (resolve (url));

    if (filesystem::isUserFxbPreset (url))
    {
        // A nonzero number picks one program of the bank file; "/0" takes the whole chunk as one
        // preset.
        if (n != 0)
        {
            const auto bank = parser.loadFxbForProgram (resolve (url));
            return presets::getBankProgram (bank.get(), n);
        }
        return parser.loadFxbFile (resolve (url));
    }

    if (filesystem::isFactoryPreset (url))
        return presets::getBankProgram (factory.getBank(), n);

    return nullptr;
}

void PresetIO::validatePreset (juce::XmlElement& preset)
{
    // The application and version checks run first, so a foreign or newer preset gets its own
    // message rather than the invalid-data one.
    validatePartset (preset);

    // Newer versions have already thrown, so only older ones reach the upgrade.
    if (presets::getVersion (preset) != presets::formatVersion)
    {
        const presets::ScopedCLocale cLocale;
        // Fails, for example, for a preset with no Parameters: the upgrade then returns without
        // setting the version.
        if (! presets::upgradePreset (preset))
            throw std::runtime_error (presets::messages::invalidData);
    }

    // Refused here, the document never sees it: a broken preset leaves the current one as it is
    // instead of resetting it.
    if (! preset.getTagName().equalsIgnoreCase ("Program") ||
        presets::findChildIgnoringCase (preset, "Parameters") == nullptr)
        throw std::runtime_error (presets::messages::invalidData);
}

std::unique_ptr<juce::XmlElement> PresetIO::loadPreset (const juce::String& url)
{
    auto xml = readPresetXml (url);

    // Nothing found gives null without throwing, so the caller can tell a missing preset from a
    // bad one.
    if (xml != nullptr)
        validatePreset (*xml);

    return xml;
}

std::unique_ptr<juce::XmlElement> PresetIO::restoreState (const void* data, int size)
{
    auto xml = presets::readStateBlob (data, size);

    if (xml == nullptr)
        throw std::runtime_error (presets::messages::invalidState);

    std::unique_ptr<juce::XmlElement> preset;
    std::shared_ptr<const juce::XmlElement> bank;

    if (xml->getTagName() == "Bank")
    {
        bank = std::shared_ptr<const juce::XmlElement> (std::move (xml));

        // JUCE answers a negative position with the first child; a bank names no program there.
        const int position = bank->getIntAttribute ("CurrentProgram", 0);
        // CurrentProgram counts from 0 here, unlike the 1-based URLs. A position past the last
        // child gives null and then the invalid-state error.
        if (const auto* current = position >= 0 ? bank->getChildElement (position) : nullptr)
            preset = std::make_unique<juce::XmlElement> (*current);
    }
    else
    {
        preset = std::move (xml);
    }

    // The tag check is case-sensitive here, stricter than the one in validatePreset.
    if (preset == nullptr || preset->getTagName() != "Program")
        throw std::runtime_error (presets::messages::invalidState);

    // A throw here happens before the lock, so the stored bank is left as it was.
    validatePreset (*preset);

    // Only a block that restores replaces the bank, so a corrupt block changes nothing.
    const std::lock_guard<std::mutex> lock (bankLock);
    // A single-program block stores null, so earlier "[BkCk]" URLs find nothing afterwards.
    bankChunk = std::move (bank);
    return preset;
}

std::shared_ptr<const juce::XmlElement> PresetIO::getBank() const
{
    const std::lock_guard<std::mutex> lock (bankLock);
    // Returns a copy of the pointer, so the reader keeps the bank after a later restore.
    return bankChunk;
}

std::unique_ptr<juce::XmlElement> PresetIO::readPartsetXml (const PartsetDescriptor& descriptor,
                                                            const juce::String& url)
{
    if (filesystem::isUserPartset (url))
        return parser.loadXmlFile (resolve (url));

    if (filesystem::isFactoryPartset (url))
    {
        const auto list = partsets.getFactoryPartsets (descriptor.getName());
        // "[FPrt]/n" picks program n of the kind's factory list, counted the way bank programs
        // are.
        return presets::getBankProgram (list.get(), presets::getTrailingIndex (url));
    }

    return nullptr;
}

void PresetIO::validatePartset (const juce::XmlElement& partset)
{
    if (! presets::isOwnApplication (partset.getStringAttribute ("Application")))
        throw std::runtime_error (presets::messages::notCreatedForUs);

    // Only a newer version is refused; an older partset passes unchanged.
    if (presets::getVersion (partset) > presets::formatVersion)
        throw std::runtime_error (presets::messages::newerVersion);
}

std::unique_ptr<juce::XmlElement> PresetIO::loadPartset (const PartsetDescriptor& descriptor, const juce::String& url)
{
    auto xml = readPartsetXml (descriptor, url);

    if (xml != nullptr)
        validatePartset (*xml);

    return xml;
}

void PresetIO::savePreset (const juce::XmlElement& xml, const juce::File& file)
{
    presets::writeXmlDocument (xml, file);
}

juce::String PresetIO::savePartset (const juce::XmlElement& xml, const PartsetDescriptor& descriptor,
                                    const juce::String& name) const
{
    // Both the kind name and the partset name become path parts, so both must be valid file names.
    if (! filesystem::isValidName (name) || ! filesystem::isValidName (descriptor.getName()))
        throw std::runtime_error (presets::messages::cannotWrite);

    // For kind "Voice" and name "Warm", this gives the user partset tag followed by
    // "/Voice/Warm.xml".
    const auto url = juce::String (filesystem::tags::userPartset) + "/" + descriptor.getName() + "/" + name + ".xml";
    const auto path = resolve (url);
    // Empty when resolve refused the URL or threw.
    if (path.isEmpty())
        throw std::runtime_error (presets::messages::cannotWrite);

    presets::writeXmlDocument (xml, filesystem::toFile (path));
    // Returns the URL rather than the path, so it can be handed back to loadPartset.
    return url;
}
