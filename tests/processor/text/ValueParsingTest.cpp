/*
 * Checks ValueParsing::parseText for four families: synchronised time, pan, dry volume and
 * diatonic tune. Each reading gives a normalised value in [0, 1] and returns true, while other
 * indices and unreadable numbers return false with result untouched. Also checks shortenText on
 * scale names and empty modulation sources, and the helpers trailingInteger, containsAllChars and
 * stepsPerWholeNote.
 */
#include "processor/text/ValueParsing.h"

#include "core/params/ParameterCurves.h"
#include "processor/params/ParameterIndex.h"
#include "processor/text/ValueTexts.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>

namespace
{
// Voice numbers are zero-based here: voice (0) is the first voice, voice (2) the third and voice
// (4) the fifth.
const int syncTime1 = ParameterIndex::voice (0, VoiceParameter::syncTime);
const int diatonic3 = ParameterIndex::voice (2, VoiceParameter::diatonicTune);
const int pan5 = ParameterIndex::voice (4, VoiceParameter::pan);

struct Case
{
    int index;
    const char* text;
    int timeSnap;
    float expected;
};

// Maps a normalised diatonic value onto 50 to 1450, so a display of d reads as d + 750. Unison is
// 750 and "+Thrd+10" (210) is 960.
float dspOfDiatonic (float normalised) { return normalisedToLinear (normalised, 50.0f, 1450.0f); }
} // namespace

TEST (ValueParsingTest, ReadsTheFourFamilies)
{
    // With snap 5 (16 steps per whole note), "4" is a quarter of a whole note, one beat, which is
    // 1/8 of the 8-beat range: 0.125. Snap 2 (48 steps) needs "12" for the same beat. At snap 0
    // the number counts beats, clamped to [0, 8]. Text with no number reads as 0, and an
    // overflowing "1e400" clamps to 1.
    const Case cases[] = {
        // synchronised time: grid steps with a snap, beats without
        { syncTime1, "4", 5, 0.125f },
        { syncTime1, "4 / 16", 5, 0.125f },
        { syncTime1, "12", 2, 0.125f },
        { syncTime1, "1.00 beats", 0, 0.125f },
        { syncTime1, "8", 0, 1.0f },
        { syncTime1, "9", 0, 1.0f },
        { syncTime1, "-3", 0, 0.0f },
        { syncTime1, "beats", 0, 0.0f },
        { syncTime1, "1e400", 5, 1.0f },
        // pan
        { pan5, "L 25", 0, 0.375f },
        { pan5, "R 25", 0, 0.625f },
        { pan5, "Centre", 0, 0.5f },
        { pan5, "C", 0, 0.5f },
        { pan5, "25", 0, 0.625f },
        { pan5, "L 50%", 0, 0.25f },
        { pan5, "r 100%", 0, 1.0f },
        { pan5, "L 100 % ", 0, 0.0f },
        { pan5, "L 300", 0, 0.0f },
        { pan5, "R 99999999999999999999", 0, 1.0f },
        // dry volume
        { ParameterIndex::dryVolume, "OFF", 0, 0.0f },
        { ParameterIndex::dryVolume, "Off", 0, 0.0f },
        { ParameterIndex::dryVolume, "off", 0, 0.0f },
        { ParameterIndex::dryVolume, " Off ", 0, 0.0f },
        { ParameterIndex::dryVolume, "offset", 0, 70.0f / 88.0f },
        { ParameterIndex::dryVolume, "-70", 0, 0.0f },
        { ParameterIndex::dryVolume, "18", 0, 1.0f },
        { ParameterIndex::dryVolume, "0", 0, 70.0f / 88.0f },
        { ParameterIndex::dryVolume, "-70.00dB", 0, 0.0f },
        { ParameterIndex::dryVolume, "-6.5 dB", 0, 63.5f / 88.0f },
        { ParameterIndex::dryVolume, "100", 0, 1.0f },
        { ParameterIndex::dryVolume, "-1e999", 0, 0.0f },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.text);
        float result = -1.0f;
        ASSERT_TRUE (ValueParsing::parseText (c.index, c.text, c.timeSnap, result));
        EXPECT_FLOAT_EQ (result, c.expected);
    }
}

TEST (ValueParsingTest, ReadsIntervalWordsSignsAndOffsets)
{
    // Interval words ignore case and leading spaces, and an unsigned word counts upwards. The
    // offset is capped at 50: "second+99" reads as 100 + 50 = 150, i.e. 900, and "+Octave+50"
    // stops at 1450. Unreadable text such as "nonsense" falls back to unison.
    const std::pair<const char*, float> cases[] = {
        { "+Thrd+10", 960 },    { "-Thrd-10", 540 }, { "fifth", 1150 },    { "-oct", 50 },      { "+25", 775 },
        { "-25", 725 },         { "Unison", 750 },   { "  -Fourth", 450 }, { "+Fourth", 1050 }, { "-Svn-49", 101 },
        { "SEVENTH", 1350 },    { "-sixth", 250 },   { "-Octv+50", 100 },  { "+Scnd-49", 801 }, { "second+99", 900 },
        { "+Octave+50", 1450 }, { "nonsense", 750 },
    };
    for (const auto& [text, dsp] : cases)
    {
        SCOPED_TRACE (text);
        float result = -1.0f;
        ASSERT_TRUE (ValueParsing::parseText (diatonic3, text, 0, result));
        EXPECT_NEAR (dspOfDiatonic (result), dsp, 1e-3f);
        // Every reading stays inside the normalised range.
        EXPECT_GE (result, 0.0f);
        EXPECT_LE (result, 1.0f);
    }
}

// Pan (0 to 200) and diatonic (-700 to 700) displays are recovered by truncating to int. A parsed
// value even slightly below its step would therefore show the previous text.
TEST (ValueParsingTest, ShownTextsReadBackToTheSameText)
{
    for (int d = 0; d <= 200; ++d)
    {
        float x = -1.0f;
        const auto text = ValueTexts::pan (d);
        ASSERT_TRUE (ValueParsing::parseText (pan5, text, 0, x));
        const auto display = static_cast<int> (normalisedToLinear (x, 0.0f, 200.0f));
        EXPECT_EQ (ValueTexts::pan (display), text) << d;
    }
    for (int d = -700; d <= 700; ++d)
    {
        float x = -1.0f;
        const auto text = ValueTexts::diatonicTune (d);
        ASSERT_TRUE (ValueParsing::parseText (diatonic3, text, 0, x));
        EXPECT_NEAR (normalisedToLinear (x, -700.0f, 700.0f), static_cast<float> (d), 1e-3f) << text;
        EXPECT_EQ (ValueTexts::diatonicTune (static_cast<int> (normalisedToLinear (x, -700.0f, 700.0f))), text);
    }
    // Covers every snap 0 to 7 with values both on and off the grid. At snap 0 the parsed value
    // times 8 beats must recover the beats, e.g. 1.5 beats reads as 0.1875.
    for (int snap = 0; snap < 8; ++snap)
    {
        for (float beats : { 0.0f, 0.25f, 0.3f, 1.0f, 1.5f, 3.0f, 7.99f, 8.0f })
        {
            float x = -1.0f;
            const auto text = ValueTexts::syncTime (beats, snap);
            ASSERT_TRUE (ValueParsing::parseText (syncTime1, text, snap, x));
            EXPECT_EQ (ValueTexts::syncTime (normalisedToLinear (x, 0.0f, 8.0f), snap), text);
            if (snap == 0)
            {
                EXPECT_NEAR (x * 8.0f, beats, 1e-6f) << text;
            }
        }
    }
    float x = -1.0f;
    // The text shown for -70 dB must parse back to exactly 0.
    ASSERT_TRUE (ValueParsing::parseText (ParameterIndex::dryVolume, ValueTexts::dryVolume (-70.0f), 0, x));
    EXPECT_EQ (x, 0.0f);
}

TEST (ValueParsingTest, LeavesOtherIndicesAndUnreadableNumbersAlone)
{
    // Feedback, plain tune and grain size fall outside the four families and return false. So do
    // indices -1 and 167 and any "nan" text. The preset 0.25 must survive each case.
    const Case cases[] = {
        { ParameterIndex::voice (0, VoiceParameter::feedback), "50", 0, 0 },
        { ParameterIndex::voice (0, VoiceParameter::tune), "+Third", 0, 0 },
        { ParameterIndex::visibleVoice, "C", 0, 0 },
        { ParameterIndex::grainSize, "off", 0, 0 },
        { ParameterIndex::inputVolume, "off", 0, 0 },
        { -1, "C", 0, 0 },
        { 167, "C", 0, 0 },
        { syncTime1, "nan", 5, 0 },
        { syncTime1, "NaN beats", 0, 0 },
        { ParameterIndex::dryVolume, "nan", 0, 0 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (std::to_string (c.index) + " " + c.text);
        float result = 0.25f;
        EXPECT_FALSE (ValueParsing::parseText (c.index, c.text, c.timeSnap, result));
        EXPECT_EQ (result, 0.25f);
    }
}

TEST (ValueParsingTest, ShortensScaleNamesAndEmptyModulationSources)
{
    const int timeModSrc3 = ParameterIndex::voice (2, VoiceParameter::timeModSrc);
    // Only exact-case scale names shorten, so "harmonic minor" passes through. "None" becomes "-"
    // only for modulation-source parameters, and other indices, including 500, return the text
    // unchanged.
    const struct
    {
        int index;
        const char* text;
        const char* shortened;
    } cases[] = {
        { ParameterIndex::trackScale, "Harmonic Minor", "Harm Min" },
        { ParameterIndex::trackScale, "Melodic Minor", "Mldc Minr" },
        { ParameterIndex::trackScale, "Mixolydian", "Mixolydn" },
        { ParameterIndex::trackScale, "Major", "Major" },
        { ParameterIndex::trackScale, "harmonic minor", "harmonic minor" },
        { ParameterIndex::trackScale, "None", "None" },
        { timeModSrc3, "None", "-" },
        { timeModSrc3, "LFO 1", "LFO 1" },
        { timeModSrc3, "none", "none" },
        { ParameterIndex::voice (4, VoiceParameter::volModSrc), "None", "-" },
        { ParameterIndex::voice (0, VoiceParameter::tuneModSrc), "None", "-" },
        { ParameterIndex::voice (0, VoiceParameter::tuneMod), "None", "None" },
        { ParameterIndex::voice (1, VoiceParameter::filterType), "None", "None" },
        { ParameterIndex::trackKey, "Mixolydian", "Mixolydian" },
        { 500, "None", "None" },
    };
    for (const auto& c : cases)
        EXPECT_EQ (ValueParsing::shortenText (c.index, c.text), juce::String (c.shortened)) << c.index << c.text;

    // Counts the parameters for which "None" shortens to "-"; 35 are expected.
    int modSources = 0;
    for (int i = 0; i < ParameterIndex::count; ++i)
        modSources += ValueParsing::shortenText (i, "None") == "-" ? 1 : 0;
    EXPECT_EQ (modSources, 35);
}

TEST (ValueParsingTest, TextHelpers)
{
    // trailingInteger reads the final digits with a directly preceding minus sign, dropping
    // leading zeros. "+Thrd+10" gives 10, and "5-" gives 0 because it ends in no digit. Overflow
    // saturates to INT_MAX, or to -INT_MAX (not INT_MIN) when negative.
    const std::pair<const char*, int> trailing[] = {
        { "abc", 0 },
        { "x-5", -5 },
        { "12", 12 },
        { "-12345", -12345 },
        { "+Thrd+10", 10 },
        { "5-", 0 },
        { "007", 7 },
        { "", 0 },
        { "L 2147483647", INT_MAX },
        { "99999999999999999999", INT_MAX },
        { "-99999999999", -INT_MAX },
        { "a-0000000000012", -12 },
    };
    for (const auto& [text, value] : trailing)
        EXPECT_EQ (ValueParsing::trailingInteger (text), value) << text;

    EXPECT_TRUE (ValueParsing::containsAllChars ("fifth", "fft"));
    EXPECT_TRUE (ValueParsing::containsAllChars ("+fourth", "thr"));
    // "third" has no 'f', so "frt" is not contained; the empty set of characters on the next line
    // is.
    EXPECT_FALSE (ValueParsing::containsAllChars ("third", "frt"));
    EXPECT_TRUE (ValueParsing::containsAllChars ("anything", ""));

    // Snap choices 1 to 7 give these steps per whole note, e.g. snap 5 gives 16.
    const int steps[] = { 64, 48, 32, 24, 16, 12, 8 };
    for (int snap = 1; snap < 8; ++snap)
        EXPECT_EQ (ValueParsing::stepsPerWholeNote (snap), steps[snap - 1]);
}
