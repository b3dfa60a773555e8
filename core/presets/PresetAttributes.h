#pragma once

#include <juce_events/juce_events.h>

#include <mutex>

/**
    The descriptive texts of the current preset. Each setter sends a change message (delivered on
    the message thread) only when the value changes. The texts are set on the message thread and
    read by the host's thread too (the state block carries the name and path), so every access
    takes a small lock of its own.
*/
class PresetAttributes : public juce::ChangeBroadcaster
{
public:
    static constexpr const char* defaultName = "untitled preset";

    juce::String getName() const { return get (name); }
    juce::String getAuthor() const { return get (author); }
    juce::String getTags() const { return get (tags); }
    juce::String getNotes() const { return get (notes); }
    /** The library URL the preset was loaded from or saved to. */
    juce::String getPath() const { return get (path); }

    void setName (const juce::String& value) { set (name, value); }
    void setAuthor (const juce::String& value) { set (author, value); }
    void setTags (const juce::String& value) { set (tags, value); }
    void setNotes (const juce::String& value) { set (notes, value); }
    void setPath (const juce::String& value) { set (path, value); }

    /** Back to an untitled preset by the given author; one change message when anything differed. */
    void reset (const juce::String& newAuthor);

private:
    juce::String get (const juce::String& field) const;
    void set (juce::String& field, const juce::String& value);

    mutable std::mutex lock;
    juce::String name { defaultName };
    juce::String author;
    juce::String tags;
    juce::String notes;
    juce::String path;
};
