/*
 * Builds a ParameterManagerImpl whose text requests go to the product's formatters through a hook
 * object, then checks typed and shown texts against each other. valueForText mirrors typing into a
 * field: it tries ValueParsing first and falls back to the manager's own parsing. The snap choice
 * is read through a lambda at each formatting or parsing call, so a test can change it between
 * calls.
 */
#include "core/params/ParameterFormatters.h"
#include "core/params/ParameterHooks.h"
#include "core/params/ParameterManagerImpl.h"
#include "core/util/AsyncBroadcaster.h"
#include "core/util/ModifiedFlag.h"
#include "processor/params/ParameterIndex.h"
#include "processor/params/ParameterTable.h"
#include "processor/text/ValueParsing.h"
#include "processor/text/ValueTexts.h"

#include <gtest/gtest.h>

namespace
{
/** Answers the model's text requests from the product's formatters, as the processor does. */
struct FormatterHooks : ParameterHooks
{
    // Change notifications are ignored; only the two text requests matter here.
    void parameterChanged (int, int, float) override {}
    juce::String getChoiceText (int index, int choice) override { return formatters.getChoiceText (index, choice); }
    juce::String getValueText (int index, float value) override { return formatters.getValueText (index, value); }

    ParameterFormatters formatters;
};

class TextRoundTripTest : public ::testing::Test
{
protected:
    TextRoundTripTest()
    {
        // The lambda captures this, so the formatters read timeSnapChoice as it stands at each
        // call rather than its value at construction.
        ValueTexts::addFormatters (hooks.formatters, [this] { return timeSnapChoice; });
        declareParameters (manager);
    }

    /** What typing text into the parameter's field stores: the product's parsing first, then the
        model's own. */
    float valueForText (int index, const juce::String& text)
    {
        float result = 0.0f;
        // parseText returns false for indices and texts it does not handle and leaves result
        // untouched. The manager's generic parsing then takes over.
        if (ValueParsing::parseText (index, text, timeSnapChoice, result))
            return result;
        return manager.getValueForText (index, text);
    }

    int timeSnapChoice = 0;
    AsyncBroadcaster parameterBroadcaster { 30 };
    AsyncBroadcaster status { 30 };
    ModifiedFlag modified { status };
    FormatterHooks hooks;
    // Members are built in declaration order, so the manager must stay below the broadcaster,
    // hooks and flag it is given. Likewise, modified must stay below status.
    ParameterManagerImpl manager { parameterBroadcaster, hooks, modified };
};
} // namespace

TEST_F (TextRoundTripTest, EveryShownTextReadsBackToItself)
{
    // Snap 0 shows beats, snap 5 steps of 1/16 and snap 2 steps of 1/32t, so each text family of
    // the synchronised time is covered.
    for (int snap : { 0, 5, 2 })
    {
        timeSnapChoice = snap;
        for (int index = 0; index < ParameterIndex::count; ++index)
        {
            // The default value is added so that values off the quarter points are also covered.
            for (float x : { 0.0f, 0.25f, 0.5f, 0.75f, 1.0f, manager.getDefaultValue (index) })
            {
                manager.setValue (0, index, x);
                const auto shown = manager.getValueText (index);
                SCOPED_TRACE (manager.getName (index) + " at " + juce::String (x) + " shows " + shown + ", snap " +
                              juce::String (snap));
                ASSERT_TRUE (shown.isNotEmpty());

                // The check compares texts, not values, because one shown text can stand for a
                // range of stored values.
                manager.setValue (0, index, valueForText (index, shown));
                EXPECT_EQ (manager.getValueText (index), shown);
            }
        }
    }
}

TEST_F (TextRoundTripTest, DryVolumeShowsOffOnlyThroughTheValueFormatter)
{
    manager.setValue (0, ParameterIndex::dryVolume, 0.0f);
    // At zero the manager's own text reads "-70.00dB". Asking the hooks directly with the display
    // value gives "Off", and typing "Off" still stores 0.
    EXPECT_EQ (manager.getValueText (ParameterIndex::dryVolume), "-70.00dB");
    EXPECT_EQ (hooks.getValueText (ParameterIndex::dryVolume, manager.getDisplayValue (ParameterIndex::dryVolume)),
               "Off");
    EXPECT_EQ (valueForText (ParameterIndex::dryVolume, "Off"), 0.0f);
}

TEST_F (TextRoundTripTest, TypedTextsSetTheValuesTheyName)
{
    using I = ParameterIndex;
    using V = VoiceParameter;
    struct Case
    {
        int index;
        int snap;
        const char* typed;
        const char* shown;
    };
    // Typed values outside a range are clamped before showing: "2500 ms" shows 2000.00ms, 0 Hz
    // shows 0.01Hz and 100 Hz shows 40.00Hz. Short or lower-case forms such as "b" and "lfo4" pick
    // the matching choice.
    const Case cases[] = {
        { I::voice (0, V::delayTime), 0, "250", "250.00ms" },
        { I::voice (0, V::delayTime), 0, "2500 ms", "2000.00ms" },
        { I::voice (1, V::timeMod), 0, "-12.5", "-12.50ms" },
        { I::lfo (0, LfoParameter::rate), 0, "5", "5.00Hz" },
        { I::lfo (1, LfoParameter::rate), 0, "0", "0.01Hz" },
        { I::lfo (2, LfoParameter::rate), 0, "100 Hz", "40.00Hz" },
        { I::voice (0, V::filterType), 0, "LP", "LP" },
        { I::voice (0, V::filterType), 0, "hp", "HP" },
        { I::voice (0, V::filterType), 0, "b", "BP" },
        { I::voice (0, V::filterType), 0, "Off", "Off" },
        { I::voice (2, V::timeModSrc), 0, "LFO 3", "LFO 3" },
        { I::voice (2, V::panModSrc), 0, "lfo4", "LFO 4" },
        { I::trackScale, 0, "harmonic minor", "Harmonic Minor" },
        { I::lfo (0, LfoParameter::syncRate), 0, "1/2.", "1/2." },
        { I::lfo (0, LfoParameter::syncRate), 0, "1/16t", "1/16t" },
        { I::timeSnap, 0, "1/32t", "1/32t" },
        { I::voice (3, V::pan), 0, "L 50%", "L 50%" },
        { I::voice (3, V::pan), 0, "r 5", "R 5%" },
        { I::voice (3, V::pan), 0, "centre", "C" },
        { I::voice (4, V::diatonicTune), 0, "+thrd+10", "+Thrd+10" },
        { I::voice (4, V::diatonicTune), 0, "fifth", "+Fifth" },
        { I::voice (4, V::diatonicTune), 0, "-oct", "-Octave" },
        { I::voice (0, V::syncTime), 5, "4", "4 / 16" },
        { I::voice (0, V::syncTime), 2, "12", "12 / 32t" },
        { I::voice (0, V::syncTime), 0, "1.5", "1.50 beats" },
        { I::dryVolume, 0, "-6", "-6.00dB" },
        { I::dryVolume, 0, "off", "-70.00dB" },
        { I::outputVolume, 0, "6 dB", "6.00dB" },
        { I::grainShape, 0, "50%", "50%" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.typed);
        // The snap must be set before parsing, since both the reading of "4" and the shown text
        // depend on it.
        timeSnapChoice = c.snap;
        manager.setValue (0, c.index, valueForText (c.index, c.typed));
        EXPECT_EQ (manager.getValueText (c.index), juce::String (c.shown));
    }
}
