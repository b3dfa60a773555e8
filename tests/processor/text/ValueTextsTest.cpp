/*
 * Checks the texts ValueTexts produces: choice texts for each formatter family, pan, diatonic
 * tune, synchronised time and dry volume. It also checks that addFormatters registers all of them
 * on a ParameterFormatters object, with the snap read from a getter at each call.
 */
#include "processor/text/ValueTexts.h"

#include "core/params/ParameterFormatters.h"
#include "processor/params/ParameterIndex.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
struct ChoiceCase
{
    // The texts are listed in choice order, so texts[c] is the expected text for choice c.
    ParameterFormatter formatter;
    std::vector<const char*> texts;
};
} // namespace

TEST (ValueTextsTest, ChoiceTextsInChoiceOrderAndEmptyBeyond)
{
    using F = ParameterFormatter;
    const ChoiceCase cases[] = {
        { F::modSource, { "None", "LFO 1", "LFO 2", "LFO 3", "LFO 4" } },
        { F::filterType, { "Off", "LP", "BP", "HP" } },
        { F::visibleVoice, { "1", "2", "3", "4", "5" } },
        { F::timeSnap, { "Off", "1/64", "1/32t", "1/32", "1/16t", "1/16", "1/8t", "1/8" } },
        { F::gridVertical, { "Feedback", "Tune", "Res", "Volume" } },
        { F::gridHorizontal, { "Time", "Cutoff", "Pan" } },
        { F::shiftMode, { "No Echo Shift", "Echo Shift", "Diatonic" } },
        { F::onOff, { "Off", "On" } },
        { F::bottomPanel, { "XY Pad", "Tracking" } },
        { F::lfoSyncRate,
          { "2/1", "1/1", "1/2.", "1/2", "1/4.", "1/2t", "1/4", "1/8.", "1/4t", "1/8", "1/16.", "1/8t", "1/16", "1/32.",
            "1/16t", "1/32", "1/64.", "1/32t", "1/64" } },
        { F::lfoShape, { "Sine", "Saw", "Square", "Triangle", "Random" } },
        { F::visibleLfo, { "1", "2", "3", "4" } },
        { F::trackChannel, { "Left", "Mix", "Right" } },
        { F::trackKey, { "C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B" } },
        { F::trackScale,
          { "Major", "Dorian", "Phrygian", "Lydian", "Mixolydian", "Aeolian", "Locrian", "Harmonic Minor",
            "Melodic Minor", "Enigmatic" } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (static_cast<int> (c.formatter));
        const int n = static_cast<int> (c.texts.size());
        for (int choice = 0; choice < n; ++choice)
            EXPECT_EQ (ValueTexts::choiceText (c.formatter, choice),
                       juce::String (c.texts[static_cast<size_t> (choice)]));
        // Choices just outside the list, -1 and n, must give an empty string rather than a
        // neighbouring text.
        EXPECT_EQ (ValueTexts::choiceText (c.formatter, -1), juce::String());
        EXPECT_EQ (ValueTexts::choiceText (c.formatter, n), juce::String());

        // The table's enum ranges and the texts agree on the number of choices.
        for (int index : getFormatterIndices (c.formatter))
            EXPECT_EQ (static_cast<int> (getParameterDefinition (index).displayMax) + 1, n) << index;
    }
    // Synchronised time and parameters with no formatter have no choice texts at all.
    EXPECT_EQ (ValueTexts::choiceText (ParameterFormatter::syncTime, 0), juce::String());
    EXPECT_EQ (ValueTexts::choiceText (ParameterFormatter::none, 0), juce::String());
}

TEST (ValueTextsTest, PanNamesTheSideAndDistanceFromCentre)
{
    const std::pair<int, const char*> cases[] = {
        { 0, "L 100%" }, { 1, "L 99%" },  { 50, "L 50%" },  { 99, "L 1%" },
        { 100, "C" },    { 101, "R 1%" }, { 150, "R 50%" }, { 200, "R 100%" },
    };
    // The display runs 0 to 200 with 100 at centre, and the text gives the distance from centre as
    // a percentage: 150 shows "R 50%".
    for (const auto& [display, text] : cases)
        EXPECT_EQ (ValueTexts::pan (display), juce::String (text)) << display;
}

TEST (ValueTextsTest, DiatonicTuneNamesTheNearestStepAndItsOffset)
{
    // Every 100 of the display is one scale step: -100 is a second down, -300 a fourth down.
    const std::pair<int, const char*> cases[] = {
        { 0, "Unison" },     { -700, "-Octave" }, { 700, "+Octave" },  { -650, "-Octv+50" }, { -649, "-Svn-49" },
        { 51, "+Scnd-49" },  { 150, "+Scnd+50" }, { 10, "Unis+10" },   { -10, "Unis-10" },   { 50, "Unis+50" },
        { -50, "-Scnd+50" }, { 100, "+Second" },  { 200, "+Third" },   { 210, "+Thrd+10" },  { 300, "+Fourth" },
        { 400, "+Fifth" },   { 500, "+Sixth" },   { 600, "+Seventh" }, { 651, "+Octv-49" },  { -100, "-Second" },
        { -200, "-Third" },  { -300, "-Fourth" }, { -400, "-Fifth" },  { -500, "-Sixth" },   { -600, "-Seventh" },
        { 701, "" },         { -701, "" },
    };
    // The nearest step is chosen with offsets from -49 to +50. -650 is an octave down plus 50,
    // while -649 is a seventh down minus 49. Displays beyond ±700 give an empty string.
    for (const auto& [display, text] : cases)
        EXPECT_EQ (ValueTexts::diatonicTune (display), juce::String (text)) << display;
}

TEST (ValueTextsTest, SyncTimeInBeatsOrGridSteps)
{
    struct Case
    {
        float beats;
        int snap;
        const char* text;
    };
    const Case cases[] = {
        { 1.5f, 0, "1.50 beats" }, { 0.0f, 0, "0.00 beats" }, { 8.0f, 0, "8.00 beats" }, { 1.0f, 0, "1.00 beats" },
        { 1.0f, 5, "4 / 16" },     { 1.0f, 2, "12 / 32t" },   { 0.5f, 1, "8 / 64" },     { 8.0f, 7, "16 / 8" },
        { 1.0f, 4, "6 / 16t" },    { 1.0f, 6, "3 / 8t" },     { 0.01f, 5, "0 / 16" },    { 0.125f, 5, "1 / 16" },
        { 0.12f, 5, "0 / 16" },    { 2.0f, 3, "16 / 32" },
    };
    // Snap 0 shows beats to two decimals. Any other snap shows truncated steps, beats × steps per
    // whole note / 4, followed by the grid name. One beat at snap 4 (24 steps) is 6, and 0.12
    // beats at snap 5 is 0.48, which shows as 0.
    for (const auto& c : cases)
        EXPECT_EQ (ValueTexts::syncTime (c.beats, c.snap), juce::String (c.text)) << c.beats << " " << c.snap;
}

TEST (ValueTextsTest, DryVolumeIsOffAtTheBottomOnly)
{
    const std::pair<float, const char*> cases[] = {
        { -70.0f, "Off" },     { -69.99997f, "Off" }, { -69.99f, "-69.99dB" },  { 0.0f, "0.00dB" },
        { -0.001f, "0.00dB" }, { 18.0f, "18.00dB" },  { -12.345f, "-12.35dB" }, { -70.01f, "-70.01dB" },
    };
    // "Off" appears only at -70 dB within a tiny margin: -69.99997 is Off, but -69.99 and -70.01
    // show as numbers. Two-decimal rounding gives -0.001 as "0.00dB", with no minus sign.
    for (const auto& [decibels, text] : cases)
        EXPECT_EQ (ValueTexts::dryVolume (decibels), juce::String (text)) << decibels;
}

TEST (ValueTextsTest, AddFormattersCoversEveryFamily)
{
    ParameterFormatters formatters;
    int snap = 5;
    // snap is captured by reference, so changing it below changes the texts produced afterwards.
    ValueTexts::addFormatters (formatters, [&snap] { return snap; });

    const int on3 = ParameterIndex::voice (2, VoiceParameter::on);
    const int sync2 = ParameterIndex::voice (1, VoiceParameter::syncTime);
    EXPECT_EQ (formatters.getChoiceText (on3, 1), "On");
    EXPECT_EQ (formatters.getChoiceText (ParameterIndex::tempoSync, 0), "Off");
    EXPECT_EQ (formatters.getChoiceText (ParameterIndex::lfo (3, LfoParameter::tempoSync), 1), "On");
    EXPECT_EQ (formatters.getChoiceText (ParameterIndex::voice (4, VoiceParameter::volModSrc), 2), "LFO 2");
    // Pan and diatonic tune are answered through getChoiceText, passing the display value as the
    // choice: 150 gives "R 50%".
    EXPECT_EQ (formatters.getChoiceText (ParameterIndex::voice (0, VoiceParameter::pan), 150), "R 50%");
    EXPECT_EQ (formatters.getChoiceText (ParameterIndex::voice (0, VoiceParameter::diatonicTune), 0), "Unison");
    EXPECT_EQ (formatters.getChoiceText (ParameterIndex::trackScale, 7), "Harmonic Minor");
    EXPECT_EQ (formatters.getChoiceText (ParameterIndex::lfo (1, LfoParameter::syncRate), 9), "1/8");
    // Dry volume goes through getValueText in decibels, so -70 shows "Off".
    EXPECT_EQ (formatters.getValueText (ParameterIndex::dryVolume, -70.0f), "Off");

    // The synchronised time follows the snap grid as it changes.
    EXPECT_EQ (formatters.getValueText (sync2, 1.0f), "4 / 16");
    snap = 0;
    EXPECT_EQ (formatters.getValueText (sync2, 1.0f), "1.00 beats");

    // Number-with-units parameters have no formatter.
    const int feedback1 = ParameterIndex::voice (0, VoiceParameter::feedback);
    EXPECT_EQ (formatters.getChoiceText (feedback1, 0), juce::String());
    EXPECT_EQ (formatters.getValueText (feedback1, 0.0f), juce::String());
    // Synchronised time has only a value text, so asking it for a choice text gives an empty
    // string.
    EXPECT_EQ (formatters.getChoiceText (sync2, 0), juce::String());
}
