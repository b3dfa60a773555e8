/*
 * Checks the parameter table against rows written out by hand. expectedTable builds all 167 rows
 * in index order: VisibleVoice first, then 26 rows for each of five voices, then the grid and
 * tempo globals, four LFOs of four rows, and the grain, tracking and volume globals. The fixture
 * declares the table into a ParameterManagerImpl whose change hook, DspRecorder, keeps the last
 * index and DSP value set. That lets dspValueAt read each curve through the manager. Further tests
 * check addresses, decoded defaults, value texts, formatter families and the index helpers.
 */
#include "processor/params/ParameterTable.h"

#include "core/params/ParameterHooks.h"
#include "core/params/ParameterManagerImpl.h"
#include "core/util/AsyncBroadcaster.h"
#include "core/util/ModifiedFlag.h"
#include "processor/params/ParameterIndex.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <set>
#include <string>
#include <vector>

namespace
{
// One expected row, written out independently of the table under test.
struct Expected
{
    // id is the full name with any voice or LFO number appended, e.g. DelayTime1 or LFO2Rate.
    std::string id;
    const char* dspCurve;
    float dspMin, dspMax;
    const char* displayCurve;
    float displayMin, displayMax;
    int decimals;
    const char* units;
    // A normalised value in 0..1, compared exactly against the manager's.
    float defaultValue;
    int parameterClass;
    // 0 writes the number with its decimals and units; 1 and 2 go through the hooks' choice and
    // value texts, as the end of NumberTextsUseDecimalsAndUnitsWithoutABlank shows.
    int textMode;
    int addressKind; // -1: none
};

// One row per voice parameter, repeated for voices 1 to 5 with the voice number appended to base.
struct VoiceRow
{
    const char* base;
    // Becomes the row's address kind, 0 to 25, distinct across the 26 rows.
    int kind;
    const char* dspCurve;
    float dspMin, dspMax;
    const char* displayCurve;
    float displayMin, displayMax;
    int decimals;
    const char* units;
    float defaultValue;
    int parameterClass;
    int textMode;
};

// k = 1 to 26; the default of "On" is patched per voice.
const VoiceRow voiceRows[] = {
    { "On", 0, "enum", 0, 1, "enum", 0, 1, 0, "", 0, 0, 0 },
    { "DelayTime", 5, "squared", 0, 2000, "squared", 0, 2000, 2, "ms", 0, 0, 0 },
    { "SyncTime", 6, "linear", 0, 2, "linear", 0, 8, 3, "beats", 0, 1, 2 },
    { "Feedback", 3, "linear", 0, 0.99f, "linear", 0, 100, 2, "%", 0, 0, 0 },
    { "ShiftMode", 8, "enum", 0, 2, "enum", 0, 2, 0, "", 0, 0, 0 },
    { "Tune", 1, "linear", -1200, 1200, "linear", -12, 12, 2, "st", 0.5f, 0, 0 },
    { "DiatonicTune", 2, "linear", 50, 1450, "linear", -700, 700, 0, "", 0.5f, 0, 1 },
    { "FilterType", 18, "enum", 0, 3, "enum", 0, 3, 0, "", 0, 0, 0 },
    { "FltrCutoff", 9, "linear", -0.6f, 1, "linear", 0, 100, 2, "%", 0, 0, 0 },
    { "FltrRes", 10, "linear", 0, 0.98f, "linear", 0, 100, 2, "%", 0, 0, 0 },
    { "Pan", 4, "linear", 0, 1, "linear", 0, 200, 0, "", 0.5f, 0, 1 },
    { "WetVolume", 7, "linear", -70, 18, "linear", -70, 18, 2, "dB", 0.79545456f, 0, 0 },
    { "TimeModSrc", 21, "enum", 0, 4, "enum", 0, 4, 0, "", 0, 0, 0 },
    { "TimeMod", 13, "linear", -100, 100, "linear", -100, 100, 2, "ms", 0.5f, 0, 0 },
    { "FeedbackModSrc", 20, "enum", 0, 4, "enum", 0, 4, 0, "", 0, 0, 0 },
    { "FeedbackMod", 12, "linear", -1, 1, "linear", -100, 100, 2, "%", 0.5f, 0, 0 },
    { "TuneModSrc", 19, "enum", 0, 4, "enum", 0, 4, 0, "", 0, 0, 0 },
    { "TuneMod", 11, "linear", -1200, 1200, "linear", -12, 12, 2, "st", 0.5f, 0, 0 },
    { "CutoffModSrc", 22, "enum", 0, 4, "enum", 0, 4, 0, "", 0, 0, 0 },
    { "CutoffMod", 14, "linear", -1.6f, 1.6f, "linear", -100, 100, 2, "%", 0.5f, 0, 0 },
    { "ResModSrc", 23, "enum", 0, 4, "enum", 0, 4, 0, "", 0, 0, 0 },
    { "ResMod", 15, "linear", -0.98f, 0.98f, "linear", -100, 100, 2, "%", 0.5f, 0, 0 },
    { "PanModSrc", 24, "enum", 0, 4, "enum", 0, 4, 0, "", 0, 0, 0 },
    { "PanMod", 16, "linear", -1, 1, "linear", -100, 100, 2, "%", 0.5f, 0, 0 },
    { "VolModSrc", 25, "enum", 0, 4, "enum", 0, 4, 0, "", 0, 0, 0 },
    { "VolumeMod", 17, "linear", -1, 1, "linear", -100, 100, 2, "%", 0.5f, 0, 0 },
};

// A non-voice, non-LFO row: text mode 0 and no address (-1).
Expected global (const char* id, const char* curve, float min, float max, const char* displayCurve, float displayMin,
                 float displayMax, int decimals, const char* units, float defaultValue, int parameterClass = 0)
{
    return { id,           curve,          min, max, displayCurve, displayMin, displayMax, decimals, units,
             defaultValue, parameterClass, 0,   -1 };
}

// Choices 0 to max on the enum curve for both DSP and display, with no decimals or units.
Expected enumGlobal (const char* id, float max, float defaultValue, int parameterClass = 0)
{
    return global (id, "enum", 0, max, "enum", 0, max, 0, "", defaultValue, parameterClass);
}

std::vector<Expected> expectedTable()
{
    std::vector<Expected> rows;
    rows.push_back (enumGlobal ("VisibleVoice", 4, 0));
    for (int v = 1; v <= 5; ++v)
        for (const auto& r : voiceRows)
        {
            // Only voice 1 starts on; On in voices 2 to 5 defaults to 0.
            const float def = std::string (r.base) == "On" ? (v == 1 ? 1.0f : 0.0f) : r.defaultValue;
            rows.push_back ({ r.base + std::to_string (v), r.dspCurve, r.dspMin, r.dspMax, r.displayCurve, r.displayMin,
                              r.displayMax, r.decimals, r.units, def, r.parameterClass, r.textMode, r.kind });
        }
    // Enum defaults sit inside their choice's slot: floor(4 × 0.33333334) = 1 here, and floor(8 ×
    // 0.71428573) = 5 for TimeSnap below.
    rows.push_back (enumGlobal ("GridVertical", 3, 0.33333334f));
    rows.push_back (enumGlobal ("GridHorizontal", 2, 0));
    rows.push_back (enumGlobal ("GridVertLock", 1, 0));
    rows.push_back (enumGlobal ("GridHorizLock", 1, 0));
    rows.push_back (enumGlobal ("TempoSync", 1, 1));
    rows.push_back (enumGlobal ("TimeSnap", 7, 0.71428573f, 1));
    rows.push_back (enumGlobal ("BottomPanel", 1, 0));
    rows.push_back (enumGlobal ("LFO", 3, 0));
    // LFO n takes indices 139 + 4(n-1) to 142 + 4(n-1), with address kinds 26 to 29.
    for (int n = 1; n <= 4; ++n)
    {
        const auto lfo = "LFO" + std::to_string (n);
        rows.push_back ({ lfo + "Shape", "enum", 0, 4, "enum", 0, 4, 0, "", 0, 0, 0, 26 });
        rows.push_back ({ lfo + "TempoSync", "enum", 0, 1, "enum", 0, 1, 0, "", 0, 0, 0, 27 });
        rows.push_back ({ lfo + "SyncRate", "enum", 0, 18, "enum", 0, 18, 0, "", 0.5f, 0, 0, 28 });
        // The cubed curve maps the default to 0.01 + 39.99 × 0.29144812³ ≈ 0.01 + 39.99 × 0.0248 ≈
        // 1.00 Hz.
        rows.push_back ({ lfo + "Rate", "cubed", 0.01f, 40, "cubed", 0.01f, 40, 2, "Hz", 0.29144812f, 0, 0, 29 });
    }
    // 10 + 90 × 0.67499977 ≈ 70.75, shown as 71 ms with no decimals.
    rows.push_back (global ("GrainSize", "linear", 10, 100, "linear", 10, 100, 0, "ms", 0.67499977f));
    rows.push_back (global ("GrainRange", "linear", 1, 100, "linear", 1, 100, 0, "ms", 0.0975f));
    rows.push_back (global ("GrainShape", "linear", 20, 45, "linear", 0, 100, 0, "%", 0.87999994f));
    rows.push_back (global ("DryVolume", "linear", -70, 18, "linear", -70, 18, 2, "dB", 0));
    rows.push_back (enumGlobal ("TrackChannel", 2, 0));
    rows.push_back (global ("TrackHP", "linear", -1, 1, "linear", 0, 100, 0, "%", 0.29999989f));
    rows.push_back (global ("TrackLP", "linear", -1, 1, "linear", 0, 100, 0, "%", 0.70000017f));
    rows.push_back (global ("TrackSpeed", "linear", 0, 1, "linear", 0, 100, 0, "%", 0.4f));
    rows.push_back (enumGlobal ("TrackKey", 11, 0));
    rows.push_back (enumGlobal ("TrackScale", 9, 0));
    // 0.79545456 is 70 / 88 of the -70..18 range, i.e. 0 dB.
    rows.push_back (global ("InputVolume", "linear", -70, 18, "linear", -70, 18, 2, "dB", 0.79545456f));
    rows.push_back (global ("OutputVolume", "linear", -70, 18, "linear", -70, 18, 2, "dB", 0.79545456f));
    return rows;
}

// Records each DSP change and answers text requests with "choice N" or "value V", so a test can
// see which hook a text mode reached.
struct DspRecorder : ParameterHooks
{
    void parameterChanged (int, int index, float dspValue) override
    {
        lastIndex = index;
        lastValue = dspValue;
    }
    juce::String getChoiceText (int, int choice) override { return "choice " + juce::String (choice); }
    juce::String getValueText (int, float value) override { return "value " + juce::String (value); }

    int lastIndex = -1;
    float lastValue = 0.0f;
};

class ParameterTableTest : public ::testing::Test
{
protected:
    ParameterTableTest() { declareParameters (manager); }

    // Returns the DSP value the change hook got for normalised; the lastIndex check fails if the
    // second set never reached the hook.
    float dspValueAt (int index, float normalised)
    {
        // The model skips a set within 1e-6 of the held value, so move away first.
        manager.setValue (0, index, normalised > 0.5f ? 0.0f : 1.0f);
        manager.setValue (0, index, normalised);
        EXPECT_EQ (hooks.lastIndex, index);
        return hooks.lastValue;
    }

    AsyncBroadcaster parameterBroadcaster { 30 };
    AsyncBroadcaster status { 30 };
    ModifiedFlag modified { status };
    DspRecorder hooks;
    // Members are built in declaration order, so the broadcaster, flag and hooks this is built
    // from exist before it.
    ParameterManagerImpl manager { parameterBroadcaster, hooks, modified };
};

// Reference curves for normalised x: enum is floor((max + 1) × x) capped at max, so with max 4, x
// = 0.5 gives 2 and x = 1 gives 5, capped to 4; squared and cubed raise x before scaling, and
// anything else is linear.
float curveAt (const std::string& curve, float x, float min, float max)
{
    if (curve == "enum")
        return std::min (max, std::floor ((max + 1.0f) * x));
    if (curve == "squared")
        return min + (max - min) * x * x;
    if (curve == "cubed")
        return min + (max - min) * x * x * x;
    return min + (max - min) * x;
}
} // namespace

TEST_F (ParameterTableTest, DeclaresEveryParameterAsTabulated)
{
    const auto expected = expectedTable();
    // 1 + 5 × 26 + 8 + 4 × 4 + 12 = 167.
    ASSERT_EQ (expected.size(), 167u);
    ASSERT_EQ (manager.getNumParameters(), 167);
    ASSERT_EQ (getParameterDefinitions().size(), 167u);

    for (int i = 0; i < 167; ++i)
    {
        const auto& e = expected[static_cast<size_t> (i)];
        SCOPED_TRACE (std::to_string (i) + " " + e.id);
        const auto& d = getParameterDefinition (i);
        EXPECT_EQ (d.index, i);

        EXPECT_EQ (manager.getName (i).toStdString(), e.id);
        EXPECT_EQ (manager.getAlternateName (i), juce::String());
        EXPECT_EQ (manager.getCurveName (i).toStdString(), e.displayCurve);
        EXPECT_EQ (std::string (getCurveName (d.dspCurve)), e.dspCurve);
        EXPECT_FLOAT_EQ (d.dspMin, e.dspMin);
        EXPECT_FLOAT_EQ (d.dspMax, e.dspMax);
        EXPECT_FLOAT_EQ (manager.getDisplayMinimum (i), e.displayMin);
        EXPECT_FLOAT_EQ (manager.getDisplayMaximum (i), e.displayMax);
        EXPECT_EQ (d.decimals, e.decimals);
        EXPECT_EQ (manager.getUnits (i).toStdString(), e.units);
        EXPECT_EQ (manager.getDefaultValue (i), e.defaultValue); // exact single-precision defaults
        EXPECT_EQ (manager.getParameterClass (i), e.parameterClass);
        EXPECT_EQ (d.textMode, e.textMode);

        const bool isEnum = std::string (e.displayCurve) == "enum";
        // One step per choice, e.g. VisibleVoice with display max 4 has 5; continuous rows report
        // INT_MAX.
        EXPECT_EQ (manager.getNumSteps (i), isEnum ? static_cast<int> (e.displayMax) + 1 : INT_MAX);

        // The DSP curve as the change hook sees it, at both ends and in between.
        for (float x : { 0.0f, 0.5f, 1.0f })
        {
            SCOPED_TRACE (x);
            // The tolerance grows with the range, e.g. 0.02 for DelayTime's 2000.
            EXPECT_NEAR (dspValueAt (i, x), curveAt (e.dspCurve, x, e.dspMin, e.dspMax),
                         1e-5f * std::max (1.0f, std::abs (e.dspMax)));
        }
    }
}

TEST_F (ParameterTableTest, AddressesMapVoicesAndLfosByGroupAndKind)
{
    const auto expected = expectedTable();
    std::set<std::pair<int, int>> seen;
    for (int i = 0; i < 167; ++i)
    {
        SCOPED_TRACE (i);
        const auto& e = expected[static_cast<size_t> (i)];
        const auto& d = getParameterDefinition (i);
        if (e.addressKind < 0)
        {
            EXPECT_FALSE (d.address.has_value());
            continue;
        }
        ASSERT_TRUE (d.address.has_value());
        // Voice rows use their voice as group; LFO rows start at 139 in blocks of four, so 141 is
        // group 0 and 154 group 3.
        const int group = ParameterIndex::isVoiceParameter (i) ? ParameterIndex::voiceOf (i) : (i - 139) / 4;
        EXPECT_EQ (d.address->group, group);
        EXPECT_EQ (d.address->kind, e.addressKind);
        EXPECT_EQ (manager.findParameter ({ group, e.addressKind }), i);
        // insert fails on a repeat, so no two rows may share a group and kind.
        EXPECT_TRUE (seen.insert ({ group, e.addressKind }).second);
    }
    // 130 voice rows and 16 LFO rows have addresses; the other 21 have none.
    EXPECT_EQ (seen.size(), 130u + 16u);
}

TEST_F (ParameterTableTest, DefaultsDecodeToTheIntendedChoices)
{
    struct Case
    {
        int index;
        float choice;
    };
    const Case cases[] = {
        { ParameterIndex::timeSnap, 5 },
        { ParameterIndex::gridVertical, 1 },
        { ParameterIndex::lfo (0, LfoParameter::syncRate), 9 },
        { ParameterIndex::tempoSync, 1 },
        { ParameterIndex::voice (0, VoiceParameter::on), 1 },
        { ParameterIndex::voice (1, VoiceParameter::on), 0 },
        { ParameterIndex::voice (4, VoiceParameter::on), 0 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.index);
        // Each default must decode to its choice through the manager's own curve, not only through
        // curveAt.
        EXPECT_EQ (dspValueAt (c.index, manager.getDefaultValue (c.index)), c.choice);
    }
}

TEST_F (ParameterTableTest, NumberTextsUseDecimalsAndUnitsWithoutABlank)
{
    const int rate = ParameterIndex::lfo (0, LfoParameter::rate);
    struct Case
    {
        int index;
        float normalised;
        const char* text;
    };
    // Rate's default gives about 1.00 Hz; each text keeps the row's decimals and puts the unit
    // straight after the number.
    const Case cases[] = {
        { rate, 0.29144812f, "1.00Hz" },
        { rate, 0.0f, "0.01Hz" },
        { rate, 1.0f, "40.00Hz" },
        { ParameterIndex::voice (0, VoiceParameter::delayTime), 0.5f, "500.00ms" },
        { ParameterIndex::voice (2, VoiceParameter::tune), 0.75f, "6.00st" },
        { ParameterIndex::inputVolume, 0.79545456f, "0.00dB" },
        { ParameterIndex::grainSize, 0.67499977f, "71ms" },
        { ParameterIndex::grainShape, 0.87999994f, "88%" },
        { ParameterIndex::trackHP, 0.29999989f, "30%" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.text);
        manager.setValue (0, c.index, c.normalised);
        EXPECT_EQ (manager.getValueText (c.index), juce::String (c.text));
    }

    // Text modes: Pan and DiatonicTune ask for the truncated display value's choice text,
    // SyncTime for the product's value text.
    manager.setValue (0, ParameterIndex::voice (0, VoiceParameter::pan), 0.75f);
    // Pan displays 0..200, so 0.75 is 150, handed to the choice hook.
    EXPECT_EQ (manager.getValueText (ParameterIndex::voice (0, VoiceParameter::pan)), "choice 150");
    manager.setValue (0, ParameterIndex::voice (0, VoiceParameter::syncTime), 0.25f);
    // SyncTime displays 0..8, so 0.25 is 2, handed to the value hook.
    EXPECT_EQ (manager.getValueText (ParameterIndex::voice (0, VoiceParameter::syncTime)), "value 2");
}

TEST (ParameterTableFormatters, EveryFamilyListsItsIndices)
{
    using F = ParameterFormatter;
    // The voice On rows 1, 27, 53, 79 and 105, GridVertLock, GridHorizLock and TempoSync at 133 to
    // 135, and each LFO's TempoSync.
    EXPECT_EQ (getFormatterIndices (F::onOff),
               (std::vector<int> { 1, 27, 53, 79, 105, 133, 134, 135, 140, 144, 148, 152 }));
    // Seven modulation-source rows in each of five voices.
    EXPECT_EQ (getFormatterIndices (F::modSource).size(), 35u);
    EXPECT_EQ (getFormatterIndices (F::pan), (std::vector<int> { 11, 37, 63, 89, 115 }));
    EXPECT_EQ (getFormatterIndices (F::diatonicTune), (std::vector<int> { 7, 33, 59, 85, 111 }));
    EXPECT_EQ (getFormatterIndices (F::syncTime), (std::vector<int> { 3, 29, 55, 81, 107 }));
    EXPECT_EQ (getFormatterIndices (F::dryVolume), (std::vector<int> { 158 }));
    EXPECT_EQ (getFormatterIndices (F::lfoSyncRate), (std::vector<int> { 141, 145, 149, 153 }));
    EXPECT_EQ (getFormatterIndices (F::trackScale), (std::vector<int> { 164 }));
    EXPECT_FALSE (isChoiceFormatter (F::syncTime));
    EXPECT_FALSE (isChoiceFormatter (F::dryVolume));
    EXPECT_TRUE (isChoiceFormatter (F::pan));

    // Every enum parameter has a choice formatter; number-with-units rows have none but DryVolume.
    for (const auto& d : getParameterDefinitions())
    {
        SCOPED_TRACE (d.index);
        if (d.displayCurve == ParameterCurve::choice)
        {
            EXPECT_TRUE (isChoiceFormatter (d.formatter));
        }
        else if (d.textMode == 0 && d.index != ParameterIndex::dryVolume)
        {
            EXPECT_EQ (d.formatter, F::none);
        }
    }
}

TEST (ParameterTableFormatters, IndexHelpersAgreeWithTheLayout)
{
    // voice(v, p) is 26v plus the row's place 1 to 26: 26 × 3 + 1 = 79 and 26 × 4 + 26 = 130.
    EXPECT_EQ (ParameterIndex::voice (3, VoiceParameter::on), 79);
    EXPECT_EQ (ParameterIndex::voice (4, VoiceParameter::volumeMod), 130);
    // 139 + 4 × 3 + 3 = 154.
    EXPECT_EQ (ParameterIndex::lfo (3, LfoParameter::rate), 154);
    EXPECT_EQ (ParameterIndex::voiceOf (130), 4);
    EXPECT_EQ (ParameterIndex::voiceParameterOf (59), VoiceParameter::diatonicTune);
    EXPECT_FALSE (ParameterIndex::isVoiceParameter (0));
    EXPECT_FALSE (ParameterIndex::isVoiceParameter (131));
    // 167 is one past the last index.
    EXPECT_THROW (getParameterDefinition (167), std::out_of_range);
}
