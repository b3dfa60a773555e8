#pragma once

#include "processor/params/ParameterTable.h"

#include <juce_core/juce_core.h>

#include <functional>

class ParameterFormatters;

/**
    The texts the parameters show for their choices and values. Every choice text returns "" for a
    choice it has no text for. Pure functions of their arguments: any thread, several at once.
*/
class ValueTexts
{
public:
    static juce::String modSource (int choice);
    static juce::String filterType (int choice);
    static juce::String visibleVoice (int choice);
    /** The name of the snap grid. */
    static juce::String timeSnap (int choice);
    static juce::String gridVertical (int choice);
    static juce::String gridHorizontal (int choice);
    static juce::String shiftMode (int choice);
    static juce::String onOff (int choice);
    static juce::String bottomPanel (int choice);
    /** The note value of the LFO's synchronised rate; choice 0 is the longest. */
    static juce::String lfoSyncRate (int choice);
    static juce::String lfoShape (int choice);
    static juce::String visibleLfo (int choice);
    static juce::String trackChannel (int choice);
    static juce::String trackKey (int choice);
    static juce::String trackScale (int choice);

    /** "C" at the centre 100, else "L " or "R " with the distance from it and "%" ("L 50%"). */
    static juce::String pan (int displayValue);
    /** The interval name of a display value in cents (-700 to 700), with the offset from the nearest
        scale step when there is one ("Unison", "+Scnd-49", "-Octv+50"); "" outside the range. */
    static juce::String diatonicTune (int displayValue);
    /** Beats with two decimals, or with a snap grid the number of grid steps ("4 / 16"). */
    static juce::String syncTime (float beats, int timeSnapChoice);
    /** "Off" at the bottom of the range (-70 dB), else the decibels with two decimals and "dB". */
    static juce::String dryVolume (float decibels);

    /** The text of a choice formatter's choice; "" for a value formatter or none. */
    static juce::String choiceText (ParameterFormatter formatter, int choice);

    /**
        [message thread] Registers a choice or value formatter for every parameter family of the
        table. timeSnapChoice is asked for the current "TimeSnap" choice whenever a synchronised
        time's text is made, on whichever thread asks for the text.
    */
    static void addFormatters (ParameterFormatters& formatters, std::function<int()> timeSnapChoice);
};
