#pragma once

#include <juce_core/juce_core.h>

/**
    t as local time: the locale's date ("%x") when localeFormat is set; otherwise "Today, 14:05",
    "Yesterday, 14:05" or "03 Feb 2024, 14:05", with ":%S" appended when withSeconds is set.
    "Yesterday" is recognised within one calendar year only. Any thread; reads the clock.
*/
juce::String formatDate (juce::Time t, bool localeFormat, bool withSeconds);

/** As formatDate, against a given "now" rather than the clock. */
juce::String formatDate (juce::Time t, juce::Time now, bool localeFormat, bool withSeconds);
