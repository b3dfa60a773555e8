#pragma once

#include <juce_core/juce_core.h>

#include <memory>
#include <mutex>

class FactoryPresets;
class PartsetRegistry;
struct PartsetDescriptor;

namespace filesystem
{
class FileSystem;
class PresetFileParser;
} // namespace filesystem

/**
    Finds the "Program" element a library URL names, wherever it lives (a user preset, a program of
    a user bank, a VST program or bank file, the bank of the last host state, the factory bank),
    checks that this product wrote it and that it is not too new, upgrades first-format presets,
    restores host state blocks and writes preset files. It never touches parameters: callers hand
    the element to the document. Failures the user should see are thrown as std::runtime_error
    carrying the message.

    A URL that would resolve outside the library finds nothing, as a missing file does.

    Used on the message thread and on the MIDI program loader thread (which holds the message
    manager lock); the bank of the last host state is guarded for the preset finder's thread.
*/
class PresetIO
{
public:
    /** None is owned; all must outlive the preset IO. */
    PresetIO (const filesystem::FileSystem& fileSystem, const filesystem::PresetFileParser& parser,
              FactoryPresets& factoryPresets, PartsetRegistry& partsets);

    PresetIO (const PresetIO&) = delete;
    PresetIO& operator= (const PresetIO&) = delete;

    /** The element the URL names, unvalidated; null when nothing is found. */
    std::unique_ptr<juce::XmlElement> readPresetXml (const juce::String& url);
    /** Throws the user's message for a preset of another application, of a newer version, of the
        first format that cannot be upgraded, or that is no "Program" with "Parameters" (names
        compared ignoring case); upgrades in place. */
    static void validatePreset (juce::XmlElement& preset);
    /** readPresetXml, then validatePreset when something was found. */
    std::unique_ptr<juce::XmlElement> loadPreset (const juce::String& url);

    /** The validated "Program" element of a host state block (of a bank block, its current program,
        and the bank becomes reachable as "[BkCk]/n"); throws when the block holds no valid preset. */
    std::unique_ptr<juce::XmlElement> restoreState (const void* data, int size);
    /** The bank the last host state delivered, or null. */
    std::shared_ptr<const juce::XmlElement> getBank() const;

    /** The "Partset" element of a user ("[Part]") or factory ("[FPrt]/n") partset of the
        descriptor's kind; null when nothing is found. */
    std::unique_ptr<juce::XmlElement> readPartsetXml (const PartsetDescriptor& descriptor, const juce::String& url);
    /** The application and version tests of presets; partsets are never upgraded. */
    static void validatePartset (const juce::XmlElement& partset);
    std::unique_ptr<juce::XmlElement> loadPartset (const PartsetDescriptor& descriptor, const juce::String& url);

    /** Replaces the file by the element's document; the old file survives any failure. Throws the
        cannot-write message when the file cannot be written. */
    static void savePreset (const juce::XmlElement& xml, const juce::File& file);
    /** Writes a user partset of the descriptor's kind under its name ("[Part]/kind/name.xml"),
        replacing one of the same name only once the new file is complete; returns its URL. Throws
        the cannot-write message for a name that is no valid file name or a folder that cannot be
        written. */
    juce::String savePartset (const juce::XmlElement& xml, const PartsetDescriptor& descriptor,
                              const juce::String& name) const;

private:
    /** The resolved path, or empty for a URL that names no file or leaves the library. */
    juce::String resolve (const juce::String& url) const;

    const filesystem::FileSystem& fileSystem;
    const filesystem::PresetFileParser& parser;
    FactoryPresets& factory;
    PartsetRegistry& partsets;

    mutable std::mutex bankLock;
    std::shared_ptr<const juce::XmlElement> bankChunk;
};
