#pragma once

#include "storage/xml/OutsideXml.h"

#include <juce_core/juce_core.h>

#include <optional>
#include <utility>
#include <vector>

/** The bytes of the settings file: the forms juce::PropertiesFile reads, read here without JUCE's
    own reader, and the one form the product writes. Safe on any thread; no state. Reading and
    writing take time in step with the number of values. */
namespace settings
{
/** Settings values in the order of the file, each key once. */
using SettingsValues = std::vector<std::pair<juce::String, juce::String>>;

/** The largest settings file the reader takes; a save never writes a larger one. */
inline constexpr std::size_t maxSettingsFileBytes = maxOutsideXmlBytes;

/** The values in bytes that the product could have written: juce::PropertiesFile's XML form (a
    "PROPERTIES" element of "VALUE" elements), or its plain binary form ("PROP", a count and pairs
    of zero-ended texts), which earlier versions left while a file was open. Nothing when the bytes
    are anything else: cut short, damaged, another document or another format. Key names compare
    with case, as the settings file's do; of a key given twice, the last value counts. */
std::optional<SettingsValues> parseSettingsFile (const juce::MemoryBlock& bytes);

/** The values in juce::PropertiesFile's XML form, as it writes them: a value that is itself one
    XML element, written as JUCE writes it back, becomes a child element; any other value the "val"
    attribute, so that every value reads back exactly as it was. */
juce::MemoryBlock formatSettingsFile (const SettingsValues& values);
} // namespace settings
