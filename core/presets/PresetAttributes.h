#pragma once

#include <juce_events/juce_events.h>

/** The descriptive texts of the current preset. Each setter sends a change message (delivered
    on the message thread) only when the value changes. */
class PresetAttributes : public juce::ChangeBroadcaster
{
public:
    static constexpr const char* defaultName = "untitled preset";

    juce::String getName() const { return name; }
    juce::String getAuthor() const { return author; }
    juce::String getTags() const { return tags; }
    juce::String getNotes() const { return notes; }
    /** The library URL the preset was loaded from or saved to. */
    juce::String getPath() const { return path; }

    void setName (const juce::String& value) { set (name, value); }
    void setAuthor (const juce::String& value) { set (author, value); }
    void setTags (const juce::String& value) { set (tags, value); }
    void setNotes (const juce::String& value) { set (notes, value); }
    void setPath (const juce::String& value) { set (path, value); }

    /** Back to an untitled preset by the given author. */
    void reset (const juce::String& newAuthor);

private:
    void set (juce::String& field, const juce::String& value);

    juce::String name { defaultName };
    juce::String author;
    juce::String tags;
    juce::String notes;
    juce::String path;
};
