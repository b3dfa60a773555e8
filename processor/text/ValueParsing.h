#pragma once

#include <juce_core/juce_core.h>

/**
    Reading typed texts back for the parameter families whose texts the parameter model cannot
    read itself, and the short forms of texts for narrow displays. Pure functions of their
    arguments: any thread, several at once.
*/
class ValueParsing
{
public:
    /**
        Sets normalised to the value that text stands for and returns true for the synchronised
        times, diatonic tunes and pans of every voice and for the dry volume; returns false, leaving
        normalised alone, for every other index and for a text whose number is not a number at all
        ("nan"), so that the parameter model keeps the current value. A result is always finite and
        in [0, 1].
    */
    static bool parseText (int index, const juce::String& text, int timeSnapChoice, float& normalised);

    /** The short form of a parameter's text, or the text itself when it has none. */
    static juce::String shortenText (int index, const juce::String& text);

    /** The run of decimal digits that ends the text, negative when a "-" stands directly before
        it, 0 when the text does not end in a digit. Saturates instead of overflowing. */
    static int trailingInteger (const juce::String& text) noexcept;

    /** True when every character of key occurs somewhere in text. */
    static bool containsAllChars (const juce::String& text, const juce::String& key);

    /** The whole steps of the snap grid of a "TimeSnap" choice above 0 (64 for "1/64"). */
    static int stepsPerWholeNote (int timeSnapChoice) noexcept;
};
