#pragma once

#include <juce_core/juce_core.h>

/** The most recently loaded or saved presets, newest first, stored in the settings. Message thread
    only. */
class RecentPresets
{
public:
    /** A maximum below 1 counts as 1. */
    explicit RecentPresets (int maximumCount);

    /** Replaces the list by the setting "RecentPresets" (the "PRESETS" element, or the older text
        of quoted URLs separated by commas), keeping room for one more entry; nothing without
        settings. */
    void load (const juce::PropertySet* settings);
    /** Writes the list into the setting "RecentPresets" as a "PRESETS" element; nothing without
        settings. */
    void save (juce::PropertySet* settings) const;
    /** Moves or inserts the URL at the front, keeping at most the maximum count. */
    void add (const juce::String& url);

    int size() const noexcept { return urls.size(); }
    /** The URL at an index from 0 (the newest) to size() - 1. */
    juce::String get (int index) const { return urls[index]; }
    const juce::StringArray& getAll() const noexcept { return urls; }
    int getMaximum() const noexcept { return maximum; }

private:
    const int maximum;
    juce::StringArray urls;
};
