#include "core/presets/PresetAttributes.h"

void PresetAttributes::set (juce::String& field, const juce::String& value)
{
    if (field == value)
        return;

    field = value;
    sendChangeMessage();
}

void PresetAttributes::reset (const juce::String& newAuthor)
{
    setName (defaultName);
    setAuthor (newAuthor);
    setTags ({});
    setNotes ({});
    setPath ({});
}
