/*
 * Turns parameter values into the texts the parameter model shows. Choice families look their text
 * up by index, and pan, diatonic tune, sync time and dry volume build it from a number. choiceText
 * dispatches a ParameterFormatter to its function. addFormatters registers one formatter per
 * family with ParameterFormatters, over the indices getFormatterIndices returns for it. The
 * sync-time formatter calls a supplied function at each formatting to read the current "TimeSnap"
 * choice.
 */
#include "processor/text/ValueTexts.h"

#include "core/params/IndexList.h"
#include "core/params/ParameterFormatters.h"
#include "core/util/NumberText.h"
#include "processor/tables/LfoSyncRateTable.h"
#include "processor/tables/SyncTimeTable.h"
#include "processor/text/ValueParsing.h"

#include <cmath>
#include <iomanip>
#include <locale>
#include <sstream>

namespace
{
// N is deduced from the array, so each list bounds itself. A choice outside the list gives an
// empty string rather than reading past it.
template <size_t N>
juce::String pick (const char* const (&texts)[N], int choice)
{
    if (choice < 0 || choice >= static_cast<int> (N))
        return {};
    return texts[choice];
}

// Whole-step names, and the shorter names that leave room for an offset in cents, by scale step
// from -Octave (0) through Unison (7) to +Octave (14).
const char* const intervalNames[] = { "-Octave", "-Seventh", "-Sixth", "-Fifth",   "-Fourth",
                                      "-Third",  "-Second",  "Unison", "+Second",  "+Third",
                                      "+Fourth", "+Fifth",   "+Sixth", "+Seventh", "+Octave" };
const char* const shortIntervalNames[] = { "-Octv", "-Svn",  "-Sxth", "-Ffth", "-Frth", "-Thrd", "-Scnd", "Unis",
                                           "+Scnd", "+Thrd", "+Frth", "+Ffth", "+Sxth", "+Svn",  "+Octv" };

// The first index seeds the list and each later one is added through its call operator, keeping
// ascending order.
IndexList makeList (const std::vector<int>& indices)
{
    IndexList list (indices.front());
    for (size_t i = 1; i < indices.size(); ++i)
        list (indices[i]);
    return list;
}
} // namespace

juce::String ValueTexts::modSource (int choice)
{
    static const char* const texts[] = { "None", "LFO 1", "LFO 2", "LFO 3", "LFO 4" };
    return pick (texts, choice);
}

juce::String ValueTexts::filterType (int choice)
{
    static const char* const texts[] = { "Off", "LP", "BP", "HP" };
    return pick (texts, choice);
}

juce::String ValueTexts::visibleVoice (int choice)
{
    static const char* const texts[] = { "1", "2", "3", "4", "5" };
    return pick (texts, choice);
}

juce::String ValueTexts::timeSnap (int choice)
{
    // Checked here because SyncTimeTable::get clamps, while an out-of-range choice must give an
    // empty text like the other choices.
    if (choice < 0 || choice >= SyncTimeTable::numEntries)
        return {};
    return SyncTimeTable::get (choice).name;
}

juce::String ValueTexts::gridVertical (int choice)
{
    static const char* const texts[] = { "Feedback", "Tune", "Res", "Volume" };
    return pick (texts, choice);
}

juce::String ValueTexts::gridHorizontal (int choice)
{
    static const char* const texts[] = { "Time", "Cutoff", "Pan" };
    return pick (texts, choice);
}

juce::String ValueTexts::shiftMode (int choice)
{
    static const char* const texts[] = { "No Echo Shift", "Echo Shift", "Diatonic" };
    return pick (texts, choice);
}

juce::String ValueTexts::onOff (int choice)
{
    static const char* const texts[] = { "Off", "On" };
    return pick (texts, choice);
}

juce::String ValueTexts::bottomPanel (int choice)
{
    static const char* const texts[] = { "XY Pad", "Tracking" };
    return pick (texts, choice);
}

juce::String ValueTexts::lfoSyncRate (int choice)
{
    // Checked first for the same reason as timeSnap: forChoice would clamp instead of giving an
    // empty text.
    if (choice < 0 || choice >= LfoSyncRateTable::numRows)
        return {};
    return LfoSyncRateTable::forChoice (choice).name;
}

juce::String ValueTexts::lfoShape (int choice)
{
    static const char* const texts[] = { "Sine", "Saw", "Square", "Triangle", "Random" };
    return pick (texts, choice);
}

juce::String ValueTexts::visibleLfo (int choice)
{
    static const char* const texts[] = { "1", "2", "3", "4" };
    return pick (texts, choice);
}

juce::String ValueTexts::trackChannel (int choice)
{
    static const char* const texts[] = { "Left", "Mix", "Right" };
    return pick (texts, choice);
}

juce::String ValueTexts::trackKey (int choice)
{
    static const char* const texts[] = { "C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B" };
    return pick (texts, choice);
}

juce::String ValueTexts::trackScale (int choice)
{
    static const char* const texts[] = { "Major",   "Dorian",  "Phrygian",       "Lydian",        "Mixolydian",
                                         "Aeolian", "Locrian", "Harmonic Minor", "Melodic Minor", "Enigmatic" };
    return pick (texts, choice);
}

// The display runs 0 to 200 with 100 as centre. For example, 30 reads "L 70%" and 150 reads "R
// 50%".
juce::String ValueTexts::pan (int displayValue)
{
    if (displayValue == 100)
        return "C";
    if (displayValue < 100)
        return "L " + juce::String (100 - displayValue) + "%";
    return "R " + juce::String (displayValue - 100) + "%";
}

juce::String ValueTexts::diatonicTune (int displayValue)
{
    if (displayValue < -700 || displayValue > 700)
        return {};

    // Shifting by 700 keeps t non-negative, so / and % split it into scale step and cents without
    // negative remainders.
    const int t = displayValue + 700;
    int step = t / 100;
    int cents = t % 100;
    // Offsets run from -49 to +50 around the nearest step, so a half step reads as above the lower one.
    if (cents > 50)
    {
        ++step;
        cents -= 100;
    }

    const auto s = static_cast<size_t> (step);
    // A whole step takes the full name, for example 700 gives "+Octave". An offset uses the short
    // name so there is room for the cents.
    if (cents == 0)
        return intervalNames[s];
    return juce::String (shortIntervalNames[s]) + (cents > 0 ? "+" : "") + juce::String (cents);
}

juce::String ValueTexts::syncTime (float beats, int timeSnapChoice)
{
    if (! std::isfinite (beats))
        return {};

    if (timeSnapChoice == 0)
    {
        // printf's "%.2f" under the "C" locale, whatever locale the host has set.
        std::ostringstream text;
        text.imbue (std::locale::classic());
        text << std::fixed << std::setprecision (2) << beats << " beats";
        return text.str();
    }

    // Beats times 0.25 gives whole notes, and times n gives grid steps, rounded with halves
    // upwards. Example: 1.5 beats at "1/16" (n 16) gives 6, so "6 / 16".
    const int n = ValueParsing::stepsPerWholeNote (timeSnapChoice);
    const auto steps = std::floor (static_cast<double> (beats) * 0.25 * n + 0.5);
    return juce::String (static_cast<juce::int64> (steps)) + " / " + SyncTimeTable::get (timeSnapChoice).shortName;
}

juce::String ValueTexts::dryVolume (float decibels)
{
    // -70 dB is what the parser stores for "off", so values within float error of it read "Off"
    // and the text round-trips.
    if (std::abs (decibels - -70.0f) <= 0.00004f)
        return "Off";
    return formatNumber (decibels, 2) + "dB";
}

juce::String ValueTexts::choiceText (ParameterFormatter formatter, int choice)
{
    using F = ParameterFormatter;
    switch (formatter)
    {
        case F::modSource:
            return modSource (choice);
        case F::filterType:
            return filterType (choice);
        case F::visibleVoice:
            return visibleVoice (choice);
        case F::timeSnap:
            return timeSnap (choice);
        case F::gridVertical:
            return gridVertical (choice);
        case F::gridHorizontal:
            return gridHorizontal (choice);
        case F::shiftMode:
            return shiftMode (choice);
        case F::onOff:
            return onOff (choice);
        case F::bottomPanel:
            return bottomPanel (choice);
        case F::lfoSyncRate:
            return lfoSyncRate (choice);
        case F::lfoShape:
            return lfoShape (choice);
        case F::visibleLfo:
            return visibleLfo (choice);
        case F::trackChannel:
            return trackChannel (choice);
        case F::trackKey:
            return trackKey (choice);
        case F::trackScale:
            return trackScale (choice);
        // Pan and diatonic tune pass their whole display value as the choice, not an index into a
        // list.
        case F::pan:
            return pan (choice);
        case F::diatonicTune:
            return diatonicTune (choice);
        // Value formatters and none have no choice text and fall through to an empty string.
        case F::none:
        case F::syncTime:
        case F::dryVolume:
            break;
    }
    return {};
}

void ValueTexts::addFormatters (ParameterFormatters& formatters, std::function<int()> timeSnapChoice)
{
    using F = ParameterFormatter;
    for (auto formatter : { F::modSource, F::filterType, F::visibleVoice, F::timeSnap, F::gridVertical,
                            F::gridHorizontal, F::shiftMode, F::onOff, F::bottomPanel, F::lfoSyncRate, F::lfoShape,
                            F::visibleLfo, F::trackChannel, F::trackKey, F::trackScale, F::pan, F::diatonicTune })
        formatters.addChoiceFormatter (makeList (getFormatterIndices (formatter)),
                                       [formatter] (int, int choice) { return choiceText (formatter, choice); });

    formatters.addValueFormatter (
        makeList (getFormatterIndices (F::syncTime)),
        [snap = std::move (timeSnapChoice)] (int, float beats) { return syncTime (beats, snap()); });
    formatters.addValueFormatter (makeList (getFormatterIndices (F::dryVolume)),
                                  [] (int, float decibels) { return dryVolume (decibels); });
}
