/*
 * Tests the parameter manager. It stores a normalised value per parameter and maps it through a
 * DSP curve into the hooks' parameterChanged, setting the modified flag and a pending parameter
 * broadcast on each real change. A separate display curve converts between normalised values,
 * display values and text. The fixture sets up seven parameters on different curves, and settle
 * discards the side effects of set-up before the step under test. Locking, linked groups, text
 * parsing for numbers and choices, names and parameter addresses are covered as well.
 */
#include "core/params/ParameterManagerImpl.h"
#include "core/params/ParameterHooks.h"
#include "core/util/AsyncBroadcaster.h"
#include "core/util/ModifiedFlag.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <limits>
#include <vector>

namespace
{
// Records each DSP value that reaches the hooks. It serves choice texts from a four-entry list,
// with the empty string outside it, and formats product texts as "#index=value", so a test can see
// which index and value were asked for.
struct RecordingHooks : ParameterHooks
{
    struct Call
    {
        int samplePosition, index;
        float dspValue;
    };

    void parameterChanged (int samplePosition, int index, float dspValue) override
    {
        calls.push_back ({ samplePosition, index, dspValue });
    }

    juce::String getChoiceText (int, int choice) override
    {
        // Guards both ends, so a negative or too-large choice index gives the empty string rather
        // than indexing past the list.
        if (choice < 0 || choice >= static_cast<int> (choices.size()))
            return {};
        return choices[static_cast<size_t> (choice)];
    }

    juce::String getValueText (int index, float value) override
    {
        return "#" + juce::String (index) + "=" + juce::String (value);
    }

    std::vector<Call> calls;
    std::vector<juce::String> choices { "Off", "LP", "BP", "HP" };
};

// Enumerator values are the parameter indices, 0 to 6, and numParams is their count, 7.
enum Index
{
    timeMs,     // linear 0..2000 ms
    filterType, // choice of four
    volumeDb,   // linear -70..18 dB
    cutoff,     // squared 20..20000 Hz, DSP in Hz
    linkA,
    linkB,
    linkC,
    numParams
};

class ParameterManagerTest : public ::testing::Test
{
protected:
    // Each parameter gets a name, a DSP curve for the values sent to the hooks, and a display
    // curve for the values and texts shown. The filter type's choice range 0..3 gives four
    // choices, one per hook text.
    ParameterManagerTest()
    {
        manager.setNumParameters (numParams);
        manager.setName (timeMs, "Time", 1);
        manager.setDspCurve (timeMs, ParameterCurve::linear, 0.0f, 2000.0f);
        manager.setDisplayCurve (timeMs, ParameterCurve::linear, 0.0f, 2000.0f, 2, "ms");

        manager.setName (filterType, "FilterType", 1);
        manager.setDspCurve (filterType, ParameterCurve::choice, 0.0f, 3.0f);
        manager.setDisplayCurve (filterType, ParameterCurve::choice, 0.0f, 3.0f, 0, "");

        manager.setName (volumeDb, "DryVolume", -1);
        manager.setDspCurve (volumeDb, ParameterCurve::linear, -70.0f, 18.0f);
        manager.setDisplayCurve (volumeDb, ParameterCurve::linear, -70.0f, 18.0f, 1, " dB");

        manager.setName (cutoff, "Cutoff", 1);
        manager.setDspCurve (cutoff, ParameterCurve::squared, 20.0f, 20000.0f);
        manager.setDisplayCurve (cutoff, ParameterCurve::squared, 20.0f, 20000.0f, 0, " Hz");

        for (auto i : { linkA, linkB, linkC })
        {
            // The second argument is a number appended to the name unless it is −1, as the naming
            // test shows. These three become "Link4", "Link5" and "Link6".
            manager.setName (i, "Link", i);
            manager.setDspCurve (i, ParameterCurve::linear, 0.0f, 1.0f);
            manager.setDisplayCurve (i, ParameterCurve::linear, 0.0f, 1.0f, 2, "");
        }
    }

    // The first set of a parameter always notifies. Setting every parameter once and then settling
    // gives a baseline in which only later real changes produce calls.
    void setAllToZero()
    {
        for (int i = 0; i < numParams; ++i)
            manager.setValue (0, i, 0.0f);
        settle();
    }

    /** Forgets what the set-up produced: hook calls, the modified flag and the pending broadcast. */
    void settle()
    {
        hooks.calls.clear();
        // Clearing the flag may itself queue a status broadcast, so the status timer is run
        // afterwards.
        modified.setModified (false);
        status.timerCallback();
        parameterBroadcaster.timerCallback();
    }

    AsyncBroadcaster parameterBroadcaster { 30 };
    AsyncBroadcaster status { 30 };
    ModifiedFlag modified { status };
    RecordingHooks hooks;
    // Declared last, so the broadcasters, the flag and the hooks it takes are all constructed
    // before it.
    ParameterManagerImpl manager { parameterBroadcaster, hooks, modified };
};
} // namespace

TEST_F (ParameterManagerTest, FirstSetAlwaysNotifiesEvenWithTheHeldValue)
{
    // The sample position 17 passes through to the hook unchanged.
    manager.setValue (17, timeMs, 0.0f);
    ASSERT_EQ (hooks.calls.size(), 1u);
    EXPECT_EQ (hooks.calls[0].samplePosition, 17);
    EXPECT_EQ (hooks.calls[0].index, timeMs);
    EXPECT_EQ (hooks.calls[0].dspValue, 0.0f);
    EXPECT_TRUE (modified.isModified());
    EXPECT_TRUE (parameterBroadcaster.isPending());
}

TEST_F (ParameterManagerTest, ValuesAreClampedAndMappedThroughTheDspCurve)
{
    setAllToZero();
    // 1.5 is clamped to 1, which the linear DSP curve sends as 2000. −0.2 is clamped to 0. The
    // cutoff at 0.5 on the squared curve sends 20 + 19980 × 0.25 = 5015, giving three calls in
    // all.
    manager.setValue (0, timeMs, 1.5f);
    EXPECT_EQ (manager.getValue (timeMs), 1.0f);
    manager.setValue (0, timeMs, -0.2f);
    EXPECT_EQ (manager.getValue (timeMs), 0.0f);
    manager.setValue (0, cutoff, 0.5f);
    ASSERT_EQ (hooks.calls.size(), 3u);
    EXPECT_FLOAT_EQ (hooks.calls[0].dspValue, 2000.0f);
    EXPECT_FLOAT_EQ (hooks.calls[2].dspValue, 20.0f + 19980.0f * 0.25f);
}

TEST_F (ParameterManagerTest, ChangeWithinOneMillionthDoesNothing)
{
    setAllToZero();
    manager.setValue (0, timeMs, 0.5f);
    settle();
    // The difference is 9 × 10⁻⁷, under one millionth, so the stored value stays exactly 0.5.
    manager.setValue (0, timeMs, 0.5000009f);
    EXPECT_TRUE (hooks.calls.empty());
    EXPECT_FALSE (modified.isModified());
    EXPECT_FALSE (parameterBroadcaster.isPending());
    EXPECT_EQ (manager.getValue (timeMs), 0.5f);
}

TEST_F (ParameterManagerTest, ChoiceStoresSilentlyWhileTheIndexStays)
{
    // Widening the choice to 0..4 gives five choices. Then 0.1 and 0.15 both land on index 0 (0.5
    // and 0.75 truncated), while 0.2 reaches index 1.
    manager.setDspCurve (filterType, ParameterCurve::choice, 0.0f, 4.0f);
    setAllToZero();
    manager.setValue (0, filterType, 0.1f);
    settle();
    manager.setValue (0, filterType, 0.15f);
    EXPECT_EQ (manager.getValue (filterType), 0.15f);
    EXPECT_TRUE (hooks.calls.empty());
    EXPECT_FALSE (modified.isModified());

    manager.setValue (0, filterType, 0.2f);
    ASSERT_EQ (hooks.calls.size(), 1u);
    EXPECT_EQ (hooks.calls[0].dspValue, 1.0f);
}

TEST_F (ParameterManagerTest, NullDspCurveSendsNothingButStillMarksModified)
{
    // With the null curve there is no DSP value to send, yet the change still counts as an edit.
    manager.setDspCurve (timeMs, ParameterCurve::null, 0.0f, 1.0f);
    manager.setValue (0, timeMs, 0.3f);
    EXPECT_TRUE (hooks.calls.empty());
    EXPECT_TRUE (modified.isModified());
    EXPECT_TRUE (parameterBroadcaster.isPending());
}

TEST_F (ParameterManagerTest, LockedParameterIgnoresValues)
{
    setAllToZero();
    manager.setValue (0, volumeDb, 0.4f);
    settle();

    manager.setLocked (volumeDb, true);
    // Locking sends the current value again and marks the document modified.
    ASSERT_EQ (hooks.calls.size(), 1u);
    // The lock re-sends the stored 0.4 as −70 + 88 × 0.4 = −34.8 dB.
    EXPECT_FLOAT_EQ (hooks.calls[0].dspValue, -70.0f + 88.0f * 0.4f);
    EXPECT_TRUE (modified.isModified());
    settle();

    manager.setLocked (volumeDb, true); // unchanged: nothing
    EXPECT_TRUE (hooks.calls.empty());

    // While locked, neither a normalised nor a display value gets through.
    manager.setValue (0, volumeDb, 0.9f);
    manager.setDisplayValue (0, volumeDb, 0.0f);
    EXPECT_EQ (manager.getValue (volumeDb), 0.4f);
    EXPECT_TRUE (hooks.calls.empty());

    manager.setLocked (volumeDb, false);
    manager.setValue (0, volumeDb, 0.9f);
    EXPECT_EQ (manager.getValue (volumeDb), 0.9f);
}

TEST_F (ParameterManagerTest, NonFiniteValuesAreIgnored)
{
    setAllToZero();
    manager.setValue (0, filterType, 2.0f / 3.0f);
    manager.setValue (0, timeMs, 0.25f);
    settle();

    // NaN and both infinities must leave a plain and a choice parameter alone, by either setter,
    // without any hook call or modified flag.
    for (const auto bad : { std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                            -std::numeric_limits<float>::infinity() })
    {
        SCOPED_TRACE (bad);
        manager.setValue (0, timeMs, bad);
        manager.setValue (0, filterType, bad);
        manager.setDisplayValue (0, timeMs, bad);
        EXPECT_EQ (manager.getValue (timeMs), 0.25f);
        EXPECT_EQ (manager.getValue (filterType), 2.0f / 3.0f);
        EXPECT_TRUE (hooks.calls.empty());
        EXPECT_FALSE (modified.isModified());
    }

    // Not even as the very first value of a parameter.
    manager.setNumParameters (1);
    manager.setDspCurve (0, ParameterCurve::choice, 0.0f, 3.0f);
    manager.setValue (0, 0, std::numeric_limits<float>::quiet_NaN());
    EXPECT_TRUE (hooks.calls.empty());
    EXPECT_EQ (manager.getValue (0), 0.0f);
}

TEST_F (ParameterManagerTest, TextThatReadsAsInfinityKeepsTheCurrentValue)
{
    setAllToZero();
    manager.setValue (0, timeMs, 0.25f);
    // "1e999" overflows a float to infinity, which is ignored, so the current 0.25 is returned.
    // The words "inf" and "nan" are not parsed as numbers and read as 0, the range minimum.
    EXPECT_EQ (manager.getValueForText (timeMs, "1e999"), 0.25f);
    EXPECT_EQ (manager.getValueForText (timeMs, "inf"), 0.0f); // not a number text: reads as 0
    EXPECT_EQ (manager.getValueForText (timeMs, "nan"), 0.0f);
}

TEST_F (ParameterManagerTest, ValueTextsByModeAndCurve)
{
    setAllToZero();
    manager.setValue (0, timeMs, 0.5f);
    // The display curve 0..2000 with two decimals turns 0.5 into 1000.00.
    EXPECT_EQ (manager.getValueText (timeMs), "1000.00ms"); // the units follow without a blank

    manager.setValue (0, volumeDb, 0.0f);
    // At 0 the volume shows the range minimum, −70, with one decimal. Its suffix carries its own
    // blank.
    EXPECT_EQ (manager.getValueText (volumeDb), "-70.0 dB");

    manager.setValue (0, filterType, 1.0f);
    // Normalised 1.0 on four choices is index 3, the fourth hook text.
    manager.setTextMode (filterType, 2); // the choice curve wins over any mode
    EXPECT_EQ (manager.getValueText (filterType), "HP");

    manager.setValue (0, linkA, 0.75f);
    // The display range becomes 0..3, so 0.75 shows as 2.25. The product text passes the parameter
    // index 4 (linkA) with that value.
    manager.setDisplayCurve (linkA, ParameterCurve::linear, 0.0f, 3.0f, 2, "");
    manager.setTextMode (linkA, ParameterManager::choiceOfValue);
    EXPECT_EQ (manager.getValueText (linkA), "BP"); // 2.25 truncated
    manager.setTextMode (linkA, ParameterManager::productText);
    EXPECT_EQ (manager.getValueText (linkA), "#4=2.25");
    // 7 matches no text mode, so the text is empty.
    manager.setTextMode (linkA, 7);
    EXPECT_EQ (manager.getValueText (linkA), "");
}

TEST_F (ParameterManagerTest, DisplayValuesRoundTripThroughTheDisplayCurve)
{
    setAllToZero();
    // The squared display curve maps 5015 back to 0.5, the inverse of the DSP example above.
    manager.setDisplayValue (0, cutoff, 20.0f + 19980.0f * 0.25f);
    EXPECT_NEAR (manager.getValue (cutoff), 0.5f, 1e-6);
    EXPECT_NEAR (manager.getDisplayValue (cutoff), 20.0f + 19980.0f * 0.25f, 0.01);

    manager.setDisplayValue (0, volumeDb, 100.0f); // beyond the range: clamped
    EXPECT_EQ (manager.getValue (volumeDb), 1.0f);

    // Choice 2 of 0..3 stores a default of 2/3 normalised, and its display default is the index
    // itself.
    manager.setDefaultChoice (filterType, 2);
    EXPECT_FLOAT_EQ (manager.getDefaultValue (filterType), 2.0f / 3.0f);
    EXPECT_EQ (manager.getDisplayDefault (filterType), 2.0f);
    EXPECT_FALSE (manager.isAtDefault (filterType));
    manager.setValue (0, filterType, 2.0f / 3.0f);
    EXPECT_TRUE (manager.isAtDefault (filterType));
}

TEST_F (ParameterManagerTest, DisplayValueAndTypedNumberGiveTheSameNormalisedValue)
{
    // Over the range 0..1 the display value is already the curve's input, so setting it must store
    // exactly what the curve's real-to-normalised function gives for the same number.
    struct Curve
    {
        ParameterCurve curve;
        float (*toNormalised) (float, float, float);
    };
    const Curve curves[] = { { ParameterCurve::linear, linearToNormalised },
                             { ParameterCurve::squareRoot, squareRootToNormalised },
                             { ParameterCurve::cubed, cubedToNormalised },
                             { ParameterCurve::cubeRoot, cubeRootToNormalised } };
    const float values[] = { 0.11969094f, 0.3f, 0.7071f, 0.9f, 0.123456f, 0.987654f };
    for (const auto& c : curves)
    {
        manager.setDisplayCurve (linkA, c.curve, 0.0f, 1.0f, 2, "");
        for (auto v : values)
        {
            SCOPED_TRACE (testing::Message() << getCurveName (c.curve) << " " << v);
            // Setting 0 and then 1 makes each display set start from the same stored value,
            // whatever the previous case left behind.
            manager.setValue (0, linkA, 0.0f);
            manager.setValue (0, linkA, 1.0f);
            manager.setDisplayValue (0, linkA, v);
            EXPECT_EQ (manager.getValue (linkA), c.toNormalised (v, 0.0f, 1.0f));
            // Nine decimals write the float out precisely enough that parsing the text gives the
            // same normalised value as the display setter.
            EXPECT_EQ (manager.getValueForText (linkA, juce::String (v, 9)), c.toNormalised (v, 0.0f, 1.0f));
        }
    }
}

TEST_F (ParameterManagerTest, StepsOnlyForChoices)
{
    // Choices 0..3 give four steps. A continuous curve reports INT_MAX.
    EXPECT_EQ (manager.getNumSteps (filterType), 4);
    EXPECT_EQ (manager.getNumSteps (timeMs), INT_MAX);
    EXPECT_EQ (manager.getCurveName (filterType), "enum");
    EXPECT_EQ (manager.getCurveName (cutoff), "squared");
}

struct ChoiceTextCase
{
    const char* text;
    float expected; // negative: the current value stays
};

class ChoiceTextTest : public ParameterManagerTest, public ::testing::WithParamInterface<ChoiceTextCase>
{};

TEST_P (ChoiceTextTest, MatchesExactlyThenByPrefix)
{
    // Current value 1.0 is "HP". The expected normalised values are index / 3, so LP is 1/3 and BP
    // is 2/3. A text that matches no choice exactly or by prefix returns this current value.
    const auto current = 1.0f;
    manager.setValue (0, filterType, current);
    manager.setIgnoredCharacters (filterType, "-");
    const auto& c = GetParam();
    EXPECT_FLOAT_EQ (manager.getValueForText (filterType, c.text), c.expected < 0.0f ? current : c.expected);
}

INSTANTIATE_TEST_SUITE_P (
    Texts, ChoiceTextTest,
    ::testing::Values (ChoiceTextCase { "LP", 1.0f / 3.0f },
                       ChoiceTextCase { "  l P", 1.0f / 3.0f }, // case, leading and inner blanks
                       ChoiceTextCase { "+lp+", 1.0f / 3.0f },  // plus signs
                       ChoiceTextCase { "l-p", 1.0f / 3.0f },   // the parameter's ignored characters
                       ChoiceTextCase { "b", 2.0f / 3.0f },     // prefix pass
                       ChoiceTextCase { "", 0.0f },             // the empty text begins every choice
                       ChoiceTextCase { "of", 0.0f }, ChoiceTextCase { "xyz", -1.0f }, // begins no choice
                       ChoiceTextCase { "lpf", -1.0f }));

TEST_F (ParameterManagerTest, SingleChoiceTextKeepsTheCurrentValue)
{
    // A choice range of 0..0 leaves one choice, whose index / maxIndex would be 0 / 0.
    manager.setDisplayCurve (filterType, ParameterCurve::choice, 0.0f, 0.0f, 0, "");
    manager.setValue (0, filterType, 0.5f);
    EXPECT_EQ (manager.getValueForText (filterType, "Off"), 0.5f); // 0 / 0 is no value
}

TEST_F (ParameterManagerTest, NumberTextsUseTheDisplayCurve)
{
    setAllToZero();
    // "dB" reads as 0 dB, which is (0 + 70) / 88 normalised. "-4 dB" gives 66/88. "500ms" gives
    // 500 / 2000 = 0.25, and 2500 ms is clamped to 1. "5015" on the squared cutoff curve gives
    // 0.5.
    EXPECT_FLOAT_EQ (manager.getValueForText (volumeDb, "dB"), 70.0f / 88.0f); // no number reads as 0
    EXPECT_FLOAT_EQ (manager.getValueForText (volumeDb, "  -4 dB"), 66.0f / 88.0f);
    EXPECT_FLOAT_EQ (manager.getValueForText (timeMs, "500ms"), 0.25f);
    EXPECT_FLOAT_EQ (manager.getValueForText (timeMs, "2.5e3"), 1.0f); // clamped
    EXPECT_NEAR (manager.getValueForText (cutoff, "5015"), 0.5f, 1e-6);
    manager.setValue (0, cutoff, 0.3f);
    // 0 is below the cutoff minimum of 20.
    EXPECT_EQ (manager.getValueForText (cutoff, "0"), 0.0f); // below the range: the minimum
    EXPECT_EQ (manager.getValue (timeMs), 0.0f);             // nothing was stored
}

TEST_F (ParameterManagerTest, TypedNumbersOutsideTheRangeGiveItsEndsOnEveryCurve)
{
    struct Curve
    {
        ParameterCurve curve;
        float (*toNormalised) (float, float, float);
    };
    const Curve curves[] = { { ParameterCurve::linear, linearToNormalised },
                             { ParameterCurve::squared, squaredToNormalised },
                             { ParameterCurve::squareRoot, squareRootToNormalised },
                             { ParameterCurve::cubed, cubedToNormalised },
                             { ParameterCurve::cubeRoot, cubeRootToNormalised } };
    struct Text
    {
        const char* text;
        float real;
    };
    // Below, at and above the range ends, and inside it; the expected value is the curve's own
    // mapping of the number clamped to the range.
    const Text texts[] = { { "-5", 0.0f },    { "-100 %", 0.0f }, { "-0.001", 0.0f },
                           { "0", 0.0f },     { "25", 25.0f },    { "50.5", 50.5f },
                           { "100", 100.0f }, { "105", 100.0f },  { "1e6 %", 100.0f } };
    setAllToZero();
    for (const auto& c : curves)
    {
        manager.setDisplayCurve (linkA, c.curve, 0.0f, 100.0f, 1, " %");
        // Repeating each text at three stored values shows the parsed result does not depend on
        // the current value.
        for (const float current : { 0.0f, 0.4f, 1.0f })
        {
            manager.setValue (0, linkA, current);
            for (const auto& t : texts)
            {
                SCOPED_TRACE (testing::Message() << getCurveName (c.curve) << " \"" << t.text << "\" at " << current);
                EXPECT_EQ (manager.getValueForText (linkA, t.text), c.toNormalised (t.real, 0.0f, 100.0f));
            }
        }
    }

    // A range that does not start at 0, and one given from the larger end.
    manager.setValue (0, cutoff, 0.3f);
    // The cutoff range 20..20000 sends −5 and 19 to 0 and 25000 to 1.
    EXPECT_EQ (manager.getValueForText (cutoff, "-5"), 0.0f);
    EXPECT_EQ (manager.getValueForText (cutoff, "19"), 0.0f);
    EXPECT_EQ (manager.getValueForText (cutoff, "25000"), 1.0f);
    // Min 10 and max −10 are given from the larger end. So 20, beyond the min end, gives 0 and −20
    // gives 1.
    manager.setDisplayCurve (linkB, ParameterCurve::squareRoot, 10.0f, -10.0f, 1, "");
    EXPECT_EQ (manager.getValueForText (linkB, "20"), 0.0f);
    EXPECT_EQ (manager.getValueForText (linkB, "-20"), 1.0f);
}

TEST_F (ParameterManagerTest, NamesAndAddresses)
{
    // −1 keeps the bare name, while 3 is appended to form "Tune3".
    manager.setName (timeMs, "LFO1Rate", -1);
    EXPECT_EQ (manager.getName (timeMs), "LFO1Rate");
    manager.setName (timeMs, "Tune", 3);
    EXPECT_EQ (manager.getName (timeMs), "Tune3");

    // An address already mapped keeps its first parameter. getParameterAddress returns the
    // smallest of a parameter's addresses, {1, 9}, not the first one added. A parameter with no
    // address gives {0, 0}, and an unknown address gives −1.
    manager.addParameterAddress (cutoff, { 2, 5 });
    manager.addParameterAddress (cutoff, { 1, 9 });
    manager.addParameterAddress (timeMs, { 2, 5 }); // already mapped: keeps cutoff
    EXPECT_EQ (manager.findParameter ({ 2, 5 }), cutoff);
    EXPECT_EQ (manager.findParameter ({ 3, 3 }), -1);
    EXPECT_EQ (manager.getParameterAddress (cutoff), (ParameterAddress { 1, 9 })); // first in address order
    EXPECT_EQ (manager.getParameterAddress (volumeDb), (ParameterAddress { 0, 0 }));

    // Names come in index order, reflecting the rename of index 0 above.
    const auto names = getParameterNames (manager);
    ASSERT_EQ (names.size(), static_cast<size_t> (numParams));
    EXPECT_EQ (names[0], "Tune3");
    EXPECT_EQ (names[2], "DryVolume");
}

TEST_F (ParameterManagerTest, LinkedParametersFollow)
{
    setAllToZero();
    // true asks for sync on link. The group gets index 0, the number linkGroup and unlinkGroup
    // take below.
    manager.addGroup (true, { linkA, linkB, linkC });
    manager.setValue (0, linkA, 0.6f);
    settle();

    // Only B and C change on link, hence two calls.
    manager.linkGroup (0); // sync on link: the others take the first member's value
    EXPECT_EQ (manager.getValue (linkB), 0.6f);
    EXPECT_EQ (manager.getValue (linkC), 0.6f);
    EXPECT_EQ (hooks.calls.size(), 2u);
    hooks.calls.clear();

    // The member that was set is notified first, then the others in group order. All calls carry
    // the sample position 9.
    manager.setValue (9, linkB, 0.2f);
    EXPECT_EQ (manager.getValue (linkA), 0.2f);
    EXPECT_EQ (manager.getValue (linkC), 0.2f);
    ASSERT_EQ (hooks.calls.size(), 3u);
    EXPECT_EQ (hooks.calls[0].index, linkB);
    EXPECT_EQ (hooks.calls[1].index, linkA);
    EXPECT_EQ (hooks.calls[2].samplePosition, 9);

    manager.unlinkGroup (0);
    manager.setValue (0, linkB, 0.9f);
    EXPECT_EQ (manager.getValue (linkA), 0.2f);
}

TEST_F (ParameterManagerTest, LockedGroupMemberKeepsItsValue)
{
    setAllToZero();
    // Without sync, linking copies nothing. The lock on B then keeps it out of the later
    // propagation.
    manager.addGroup (false, { linkA, linkB, linkC });
    manager.linkGroup (0);
    manager.setLocked (linkB, true);
    settle();

    manager.setValue (0, linkA, 0.7f);
    EXPECT_EQ (manager.getValue (linkA), 0.7f);
    EXPECT_EQ (manager.getValue (linkB), 0.0f);
    EXPECT_EQ (manager.getValue (linkC), 0.7f);
    for (const auto& call : hooks.calls)
        EXPECT_NE (call.index, linkB);
}

TEST_F (ParameterManagerTest, SyncOnLinkSkipsLockedMembers)
{
    setAllToZero();
    manager.setValue (0, linkA, 0.6f);
    manager.setValue (0, linkC, 0.1f);
    manager.setLocked (linkC, true);
    // The group is built after C was locked at 0.1, so the link sync still passes it over.
    manager.addGroup (true, { linkA, linkB, linkC });
    manager.linkGroup (0);
    EXPECT_EQ (manager.getValue (linkB), 0.6f);
    EXPECT_EQ (manager.getValue (linkC), 0.1f);
}

TEST_F (ParameterManagerTest, SyncOnLinkTakesNothingFromALockedFirstMember)
{
    struct Case
    {
        bool firstLocked, syncOnLink;
        float expectedB, expectedC;
        size_t expectedCalls;
    };
    // The first member holds 0.3, the others 0.8 and 0.1.
    const Case cases[] = {
        { false, true, 0.3f, 0.3f, 2 }, // unlocked first member: the others take its value
        { true, true, 0.8f, 0.1f, 0 },  // locked first member: nothing is propagated
        { true, false, 0.8f, 0.1f, 0 },
        { false, false, 0.8f, 0.1f, 0 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << "locked " << c.firstLocked << ", sync " << c.syncOnLink);
        // Each case builds a fresh manager on the fixture's hooks, broadcaster and flag. settle
        // after the setup clears the calls that setup produced.
        ParameterManagerImpl m (parameterBroadcaster, hooks, modified);
        m.setNumParameters (3);
        for (int i = 0; i < 3; ++i)
            m.setDspCurve (i, ParameterCurve::linear, 0.0f, 1.0f);
        m.setValue (0, 0, 0.3f);
        m.setValue (0, 1, 0.8f);
        m.setValue (0, 2, 0.1f);
        m.setLocked (0, c.firstLocked);
        m.addGroup (c.syncOnLink, { 0, 1, 2 });
        settle();

        m.linkGroup (0);
        EXPECT_EQ (m.getValue (0), 0.3f);
        EXPECT_EQ (m.getValue (1), c.expectedB);
        EXPECT_EQ (m.getValue (2), c.expectedC);
        EXPECT_EQ (hooks.calls.size(), c.expectedCalls);

        // Linked all the same: an unlocked member now drives the others, the locked one stays.
        m.setValue (0, 1, 0.6f);
        EXPECT_EQ (m.getValue (0), c.firstLocked ? 0.3f : 0.6f);
        EXPECT_EQ (m.getValue (2), 0.6f);
    }
}

TEST_F (ParameterManagerTest, SetDspCurveAndUpdateResendsTheValue)
{
    setAllToZero();
    manager.setValue (0, timeMs, 0.5f);
    settle();
    // The DSP range changes to 0..100, and the stored 0.5 is sent again at once as 50.
    manager.setDspCurveAndUpdate (timeMs, ParameterCurve::linear, 0.0f, 100.0f);
    ASSERT_EQ (hooks.calls.size(), 1u);
    EXPECT_FLOAT_EQ (hooks.calls[0].dspValue, 50.0f);
}
