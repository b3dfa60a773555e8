#pragma once

#include <juce_core/juce_core.h>

#include <optional>

/** The bytes of the settings file: the forms juce::PropertiesFile reads, read here without JUCE's
    own reader, and the one form the product writes. Safe on any thread; no state. */
namespace settings
{
/** The values in bytes that the product could have written: juce::PropertiesFile's XML form (a
    "PROPERTIES" element of "VALUE" elements), or its plain binary form ("PROP", a count and pairs
    of zero-ended texts), which earlier versions left while a file was open. Nothing when the bytes
    are anything else: cut short, damaged, another document or another format. Key names compare
    with case, as the settings file's do. */
std::optional<juce::StringPairArray> parseSettingsFile (const juce::MemoryBlock& bytes);

/** The values in juce::PropertiesFile's XML form, as it writes them: a value that is itself XML
    becomes a child element, any other one the "val" attribute. */
juce::MemoryBlock formatSettingsFile (const juce::StringPairArray& values);
} // namespace settings
