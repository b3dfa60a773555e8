/*
 * Tests RotaryBase alone, without a window: snapValue with steps, snap modes and detents,
 * findNearestDetent, what setNumSteps does to the shown and drag values, and the defaults and
 * value text area. Each table case sets up one knob and snaps one input.
 */
#include "editor/rotary/RotaryBase.h"

#include <gtest/gtest.h>

#include <array>
#include <string>

namespace
{
struct SnapCase
{
    const char* name;
    int steps; // 0: none
    // 1 snaps to the nearest detent, 2 to a detent within tolerance; UnknownModeKeeps shows any
    // other mode keeps the input.
    int snapMode;
    std::array<float, 3> detents;
    int numDetents;
    float x;
    bool fine;
    float expected;
};

class RotarySnap : public ::testing::TestWithParam<SnapCase>
{};

TEST_P (RotarySnap, AppliesStepsThenDetents)
{
    const auto& c = GetParam();
    RotaryBase knob;
    if (c.steps != 0)
        knob.setNumSteps (c.steps);
    knob.setSnapMode (c.snapMode);
    for (int i = 0; i < c.numDetents; ++i)
        knob.addDetent (c.detents[static_cast<size_t> (i)]);

    // Steps are applied first, and when set the detents have no further effect
    // (StepsWinOverDetents).
    EXPECT_FLOAT_EQ (knob.snapValue (c.x, c.fine), c.expected);
}

// Steps cut the range into that many equal bands, band k giving k / (steps - 1): with five, 0.59 ×
// 5 = 2.95 is band 2, so 0.5; with two, 0.5 is band 1, so 1; x = 1 gives 1. Mode 1 takes the
// nearest detent, the lower one on a tie. Mode 2 captures inside 0.025, taking the first detent in
// list order that qualifies, so 0.51 gives 0.52. Fine input skips detents but not steps.
INSTANTIATE_TEST_SUITE_P (
    Cases, RotarySnap,
    ::testing::Values (SnapCase { "FreeKeepsTheValue", 0, 0, {}, 0, 0.337f, false, 0.337f },
                       SnapCase { "FiveStepsTruncate", 5, 0, {}, 0, 0.59f, false, 0.5f },
                       SnapCase { "FiveStepsTopIsOne", 5, 0, {}, 0, 1.0f, false, 1.0f },
                       SnapCase { "FiveStepsJustBelowAStep", 5, 0, {}, 0, 0.39f, false, 0.25f },
                       SnapCase { "StepsApplyWhenFine", 5, 0, {}, 0, 0.59f, true, 0.5f },
                       SnapCase { "StepsWinOverDetents", 5, 1, { 0.0f, 1.0f }, 2, 0.59f, false, 0.5f },
                       SnapCase { "TwoStepsAreASwitch", 2, 0, {}, 0, 0.49f, false, 0.0f },
                       SnapCase { "TwoStepsUpperHalf", 2, 0, {}, 0, 0.5f, false, 1.0f },
                       SnapCase { "NineteenSteps", 19, 0, {}, 0, 0.5f, false, 0.5f },
                       SnapCase { "NearestTieGoesLow", 0, 1, { 0.0f, 0.5f, 1.0f }, 3, 0.25f, false, 0.0f },
                       SnapCase { "NearestAboveTie", 0, 1, { 0.0f, 0.5f, 1.0f }, 3, 0.26f, false, 0.5f },
                       SnapCase { "NearestHigh", 0, 1, { 0.0f, 0.5f, 1.0f }, 3, 0.9f, false, 1.0f },
                       SnapCase { "NearestOnADetent", 0, 1, { 0.0f, 0.5f, 1.0f }, 3, 0.5f, false, 0.5f },
                       SnapCase { "NearestBelowAllDetents", 0, 1, { 0.2f, 0.6f }, 2, 0.05f, false, 0.2f },
                       SnapCase { "NearestAboveAllDetents", 0, 1, { 0.2f, 0.6f }, 2, 0.95f, false, 0.6f },
                       SnapCase { "NearestFineDoesNotSnap", 0, 1, { 0.0f, 0.5f, 1.0f }, 3, 0.26f, true, 0.26f },
                       SnapCase { "NearestWithoutDetentsKeeps", 0, 1, {}, 0, 0.3f, false, 0.3f },
                       SnapCase { "ToleranceCaptures", 0, 2, { 0.5f }, 1, 0.52f, false, 0.5f },
                       SnapCase { "ToleranceCapturesBelow", 0, 2, { 0.5f }, 1, 0.48f, false, 0.5f },
                       SnapCase { "ToleranceMisses", 0, 2, { 0.5f }, 1, 0.53f, false, 0.53f },
                       SnapCase { "ToleranceFineDoesNotSnap", 0, 2, { 0.5f }, 1, 0.52f, true, 0.52f },
                       SnapCase { "ToleranceFirstInListOrder", 0, 2, { 0.52f, 0.5f }, 2, 0.51f, false, 0.52f },
                       SnapCase { "UnknownModeKeeps", 0, 7, { 0.5f }, 1, 0.51f, false, 0.51f }),
    [] (const ::testing::TestParamInfo<SnapCase>& p) { return std::string (p.param.name); });

// With no detents the input comes back unchanged; a tie, as at 0.75, goes to the lower detent.
TEST (RotarySnapSettings, FindNearestDetentIsTheSearchOfModeOne)
{
    RotaryBase knob;
    EXPECT_FLOAT_EQ (knob.findNearestDetent (0.4f), 0.4f);
    for (const auto d : { 0.0f, 0.5f, 1.0f })
        knob.addDetent (d);
    EXPECT_FLOAT_EQ (knob.findNearestDetent (0.25f), 0.0f);
    EXPECT_FLOAT_EQ (knob.findNearestDetent (0.75f), 0.5f);
    EXPECT_FLOAT_EQ (knob.findNearestDetent (0.76f), 1.0f);
}

TEST (RotarySnapSettings, SettingStepsQuantisesTheShownValueAndRestartsTheDrag)
{
    RotaryBase knob;
    // Binds the knob to parameter 12 with no processor, so parameterChanged is called by hand.
    knob.setParameters ({ 12 });
    knob.parameterChanged (12, 0.59f);
    EXPECT_FLOAT_EQ (knob.getValue(), 0.59f);

    // 0.59 falls in band 2 of 5, giving 0.5 for both the shown value and the drag value the next
    // drag starts from.
    knob.setNumSteps (5);
    EXPECT_FLOAT_EQ (knob.getValue(), 0.5f);
    EXPECT_FLOAT_EQ (knob.getDragValue(), 0.5f);

    // Later changes are quantised too; other parameters are not this knob's business.
    knob.parameterChanged (12, 0.7f);
    // 0.7 × 5 = 3.5 falls in band 3, giving 0.75.
    EXPECT_FLOAT_EQ (knob.getValue(), 0.75f);
    knob.parameterChanged (13, 0.1f);
    EXPECT_FLOAT_EQ (knob.getValue(), 0.75f);

    knob.setNumSteps (std::nullopt);
    EXPECT_FALSE (knob.getNumSteps().has_value());
    knob.parameterChanged (12, 0.8f);
    EXPECT_FLOAT_EQ (knob.getValue(), 0.8f);
    // The change to 0.8 moves only the shown value; the drag value stays at 0.75.
    EXPECT_FLOAT_EQ (knob.getDragValue(), 0.75f);
}

TEST (RotarySnapSettings, FewerThanTwoStepsQuantiseNothing)
{
    RotaryBase knob;
    for (const int steps : { 1, 0, -3 })
    {
        // Any count below 2 clears the steps, as std::nullopt does.
        knob.setNumSteps (steps);
        EXPECT_FALSE (knob.getNumSteps().has_value());
        EXPECT_FLOAT_EQ (knob.snapValue (0.3f, false), 0.3f);
    }
}

TEST (RotarySnapSettings, DefaultsAndValueTextArea)
{
    RotaryBase knob;
    EXPECT_FLOAT_EQ (knob.getDragSensitivity(), 0.0001f);
    EXPECT_FLOAT_EQ (knob.getSnapTolerance(), 0.025f);
    EXPECT_EQ (knob.getSnapMode(), 0);
    EXPECT_FLOAT_EQ (knob.getValue(), 0.0f);
    EXPECT_FALSE (knob.isDragging());
    EXPECT_FALSE (knob.isPressedOnValueText());
    EXPECT_EQ (knob.getValueTextColour(), juce::Colours::transparentBlack);

    // x 10, y 20, width 30, height 40: the left and top edges count as inside, x 40 and y 60 do
    // not.
    knob.setValueTextBounds ({ 10, 20, 30, 40 });
    EXPECT_TRUE (knob.valueTextContains ({ 10, 20 }));
    EXPECT_TRUE (knob.valueTextContains ({ 39, 59 }));
    EXPECT_FALSE (knob.valueTextContains ({ 40, 30 }));
    EXPECT_FALSE (knob.valueTextContains ({ 20, 60 }));
    EXPECT_FALSE (knob.valueTextContains ({ 9, 30 }));
    EXPECT_TRUE (knob.isOverValueText ({ 15, 25 }));
}
} // namespace
