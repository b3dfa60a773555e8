#include "storage/presets/PresetFileParser.h"

namespace filesystem
{
std::unique_ptr<juce::XmlElement> PresetFileParser::parseText (const juce::String& text) const
{
    return juce::parseXML (text);
}

std::unique_ptr<juce::XmlElement> PresetFileParser::parseFile (const juce::File& file) const
{
    if (! file.existsAsFile())
        return nullptr;

    return juce::parseXML (file);
}
} // namespace filesystem
