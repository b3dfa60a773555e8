/*
 * Guards the preset's texts with one mutex: reads return a copy taken under the lock, and writes
 * compare and assign under it.
 */
#include "core/presets/PresetAttributes.h"

juce::String PresetAttributes::get (const juce::String& field) const
{
    const std::lock_guard<std::mutex> guard (lock);
    return field;
}

void PresetAttributes::set (juce::String& field, const juce::String& value)
{
    {
        const std::lock_guard<std::mutex> guard (lock);
        if (field == value)
            return;

        field = value;
    }
    // Sent after the lock is released, and skipped when the value was already equal.
    sendChangeMessage();
}

void PresetAttributes::reset (const juce::String& newAuthor)
{
    bool changed = false;
    {
        const std::lock_guard<std::mutex> guard (lock);
        changed =
            name != defaultName || author != newAuthor || tags.isNotEmpty() || notes.isNotEmpty() || path.isNotEmpty();
        name = defaultName;
        author = newAuthor;
        tags = {};
        notes = {};
        path = {};
    }

    if (changed)
        sendChangeMessage();
}
