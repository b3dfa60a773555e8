#pragma once

#include <juce_core/juce_core.h>

/** The most recently loaded or saved presets, newest first, stored in the settings. */
class RecentPresets
{
public:
    explicit RecentPresets (int maximumCount);

    /** Replaces the list by the setting "RecentPresets"; nothing without settings. */
    void load (const juce::PropertySet* settings);
    /** Writes the list into the setting "RecentPresets"; nothing without settings. */
    void save (juce::PropertySet* settings) const;
    /** Moves or inserts the URL at the front, keeping at most the maximum count. */
    void add (const juce::String& url);

    int size() const noexcept { return urls.size(); }
    juce::String get (int index) const { return urls[index]; }
    const juce::StringArray& getAll() const noexcept { return urls; }

private:
    const int maximum;
    juce::StringArray urls;
};
