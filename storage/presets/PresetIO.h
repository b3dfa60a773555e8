#pragma once

#include <juce_core/juce_core.h>

#include <memory>

class FactoryPresets;
class PartsetRegistry;
struct PartsetDescriptor;

namespace filesystem
{
class FileSystem;
class PresetFileParser;
} // namespace filesystem

/** Reads and writes presets, partsets and host state blocks. Failures the user should see are
    thrown as std::runtime_error carrying the message. */
class PresetIO
{
public:
    /** None is owned; all must outlive the preset IO. */
    PresetIO (const filesystem::FileSystem& fileSystem, const filesystem::PresetFileParser& parser,
              FactoryPresets& factoryPresets, PartsetRegistry& partsets);

    PresetIO (const PresetIO&) = delete;
    PresetIO& operator= (const PresetIO&) = delete;

    /** The "Program" element a library URL names; null when the source is not found. */
    std::unique_ptr<juce::XmlElement> loadPreset (const juce::String& url);
    /** The "Program" element of a host state block (of a bank block, its current program). */
    std::unique_ptr<juce::XmlElement> restoreState (const void* data, int size);
    /** The "Partset" element of a partset of the given kind; null when the source is not found. */
    std::unique_ptr<juce::XmlElement> loadPartset (const PartsetDescriptor& descriptor, const juce::String& url);
    /** Replaces the file by the element's text. */
    void savePreset (const juce::XmlElement& xml, const juce::File& file);

private:
    const filesystem::FileSystem& fileSystem;
    const filesystem::PresetFileParser& parser;
    FactoryPresets& factory;
    PartsetRegistry& partsets;
};
