#pragma once

#include <juce_core/juce_core.h>

#include <memory>

namespace filesystem
{
/** Reads preset files and state chunks into XML. Keeps no state, so one parser serves every
    thread of an instance. */
class PresetFileParser
{
public:
    /** The document element of an XML text; null when the text is not XML. */
    std::unique_ptr<juce::XmlElement> parseText (const juce::String& text) const;
    /** The document element of an XML file; null when it cannot be read or parsed. */
    std::unique_ptr<juce::XmlElement> parseFile (const juce::File& file) const;
};
} // namespace filesystem
