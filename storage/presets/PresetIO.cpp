#include "storage/presets/PresetIO.h"

#include "storage/library/FileSystem.h"
#include "storage/library/LibraryUrl.h"
#include "storage/partsets/PartsetRegistry.h"
#include "storage/presets/FactoryPresets.h"
#include "storage/presets/PresetFileParser.h"
#include "storage/presets/StateBlob.h"

#include <stdexcept>

namespace
{
constexpr const char* invalidState =
    "Pellin2 state could not be restored because it does not appear to contain valid preset data.";
constexpr const char* invalidPreset = "Preset could not be loaded because it does not contain valid preset data.";
constexpr const char* cannotWrite = "Preset could not be saved because Pellin2 cannot write to the specified file.";

std::unique_ptr<juce::XmlElement> requireProgram (std::unique_ptr<juce::XmlElement> xml)
{
    if (xml != nullptr && ! xml->hasTagName ("Program"))
        throw std::runtime_error (invalidPreset);

    return xml;
}
} // namespace

PresetIO::PresetIO (const filesystem::FileSystem& fs, const filesystem::PresetFileParser& p, FactoryPresets& f,
                    PartsetRegistry& r)
    : fileSystem (fs), parser (p), factory (f), partsets (r)
{}

std::unique_ptr<juce::XmlElement> PresetIO::loadPreset (const juce::String& url)
{
    if (filesystem::isFactoryPreset (url))
        return requireProgram (factory.getPreset (url.substring (filesystem::tags::length + 1).getIntValue()));

    if (filesystem::isUserPreset (url))
    {
        const auto path = fileSystem.resolve (url);
        if (path.isEmpty())
            return nullptr;

        const juce::File file (path);
        if (! file.existsAsFile())
            return nullptr;

        auto xml = parser.parseFile (file);
        if (xml == nullptr)
            throw std::runtime_error (invalidPreset);

        return requireProgram (std::move (xml));
    }

    return nullptr;
}

std::unique_ptr<juce::XmlElement> PresetIO::restoreState (const void* data, int size)
{
    auto xml = presets::readStateBlob (data, size);

    if (xml != nullptr && xml->hasTagName ("Bank"))
    {
        const int current = xml->getIntAttribute ("CurrentProgram", 0);
        int n = 0;
        for (auto* program : xml->getChildWithTagNameIterator ("Program"))
            if (n++ == current)
                return std::make_unique<juce::XmlElement> (*program);

        throw std::runtime_error (invalidState);
    }

    if (xml == nullptr || ! xml->hasTagName ("Program"))
        throw std::runtime_error (invalidState);

    return xml;
}

std::unique_ptr<juce::XmlElement> PresetIO::loadPartset (const PartsetDescriptor& descriptor, const juce::String& url)
{
    juce::ignoreUnused (descriptor, partsets);

    if (! filesystem::isUserPartset (url))
        return nullptr;

    const auto path = fileSystem.resolve (url);
    if (path.isEmpty() || ! juce::File (path).existsAsFile())
        return nullptr;

    auto xml = parser.parseFile (juce::File (path));
    if (xml == nullptr || ! xml->hasTagName ("Partset"))
        throw std::runtime_error ("Partset could not be loaded because it does not contain valid partset data.");

    return xml;
}

void PresetIO::savePreset (const juce::XmlElement& xml, const juce::File& file)
{
    file.deleteFile();
    juce::FileOutputStream out (file, 32768);

    if (out.failedToOpen())
        throw std::runtime_error (cannotWrite);

    xml.writeTo (out);
    out.flush();

    if (out.getStatus().failed())
        throw std::runtime_error (cannotWrite);
}
