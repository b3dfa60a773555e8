/*
 * Drives a WexRotary through RotaryFixture with real mouse and wheel events on its window. Each
 * test checks the knob's value, the processor's value, the begin and end notes logged on the bound
 * parameter, and the undo history. The drag and wheel tests are tables: each case applies a Setup
 * to the knob, plays its moves in order and compares the value after each one. The plain tests
 * cover Ctrl-click reset, melding of quick edits into one undo step, a second pointer, outside
 * changes and a locked parameter.
 */
#include "core/params/ParameterChanger.h"
#include "core/params/ParameterReader.h"
#include "core/undo/UndoHistory.h"
#include "tests/editor/rotary/RotaryTestSupport.h"
#include "tests/toolkit/GuiTestSupport.h"

#include <gtest/gtest.h>

#include <array>
#include <optional>
#include <string>
#include <vector>

using namespace rotarytest;

namespace
{
// Shift selects the fine rate in drags and on the wheel; Ctrl on a press resets the value to the
// default.
const juce::ModifierKeys shift { juce::ModifierKeys::shiftModifier };
const juce::ModifierKeys ctrl { juce::ModifierKeys::ctrlModifier };

/** How a knob is set up for a case: steps, snap mode and detents. */
struct Setup
{
    int steps = 0; // 0: no steps
    int snapMode = 0;
    std::array<float, 3> detents {};
    int numDetents = 0;
};

// The four setups the tables use: no snapping, five steps (0, 0.25, 0.5, 0.75, 1), snap mode 1
// toward the nearest of three detents, and snap mode 2 onto 0.5 only within a tolerance.
const Setup free {};
const Setup fiveSteps { 5, 0, {}, 0 };
const Setup nearest { 0, 1, { 0.0f, 0.5f, 1.0f }, 3 };
const Setup tolerance { 0, 2, { 0.5f }, 1 };

// Detents are added in array order, which matters in mode 2, where the first detent within
// tolerance wins.
void apply (WexRotary& knob, const Setup& setup)
{
    if (setup.steps != 0)
        knob.setNumSteps (setup.steps);
    knob.setSnapMode (setup.snapMode);
    for (int i = 0; i < setup.numDetents; ++i)
        knob.addDetent (setup.detents[static_cast<size_t> (i)]);
}

// gtest uses this string as the instance name, so each case name must be unique and a valid
// identifier.
std::string nameOf (const char* name) { return name; }

//==============================================================================
/** One vertical move of a drag: where the pointer is relative to the press (negative is up), and
    whether Shift is held. */
struct Move
{
    int dy;
    bool fine;
};

struct DragCase
{
    const char* name;
    Setup setup;
    float start;
    // Only the first numMoves entries of moves and expected are read.
    int numMoves;
    std::array<Move, 3> moves;
    /** The value after each move. */
    std::array<float, 3> expected;
};

class RotaryDrag : public RotaryFixture, public ::testing::WithParamInterface<DragCase>
{};

TEST_P (RotaryDrag, MovesByThePixelRateAndRecordsOneUndoStepInOneGesture)
{
    const auto& c = GetParam();
    open (1.0, c.start);
    apply (*knob, c.setup);

    const auto from = knobCentre();
    // The gesture begins at the press, before any movement.
    press (from);
    EXPECT_TRUE (knob->isDragging());
    EXPECT_EQ (gestures.events, (std::vector<char> { 'b' }));

    // Each move is an offset from the press, so the knob applies only the change since the
    // previous move at that move's rate: in FineThenCoarse, 10 fine pixels give 0.501 and the next
    // 10 coarse pixels add 0.075, reaching 0.576.
    for (size_t i = 0; i < static_cast<size_t> (c.numMoves); ++i)
    {
        SCOPED_TRACE (i);
        dragTo (from + juce::Point<int> (0, c.moves[i].dy), c.moves[i].fine ? shift : juce::ModifierKeys());
        EXPECT_NEAR (knob->getValue(), c.expected[i], 1e-4f);
        EXPECT_NEAR (processorValue(), c.expected[i], 1e-4f);
    }

    // The release comes at the last move's position, so it adds no movement of its own.
    const auto last = static_cast<size_t> (c.numMoves - 1);
    release (from + juce::Point<int> (0, c.moves[last].dy));
    EXPECT_FALSE (knob->isDragging());
    EXPECT_EQ (knob->getPressSource(), -1);
    EXPECT_EQ (gestures.events, (std::vector<char> { 'b', 'e' }));
    EXPECT_EQ (undoSteps(), 1);

    // The undo step goes back to the value at the press.
    history().undo();
    EXPECT_NEAR (processorValue(), c.start, 1e-4f);
    history().redo();
    EXPECT_NEAR (processorValue(), c.expected[last], 1e-4f);
}

INSTANTIATE_TEST_SUITE_P (
    Cases, RotaryDrag,
    ::testing::Values (
        // 0.0075 per pixel: 134 pixels cover the range, and the value stops at 1.
        DragCase { "FreeSweepReachesOneAndStops",
                   free,
                   0.0f,
                   3,
                   { { { -100, false }, { -134, false }, { -200, false } } },
                   { 0.75f, 1.0f, 1.0f } },
        // Past the end the value is clamped; coming back lowers it at once from the clamped value.
        DragCase {
            "FreeBackDownLowersAtOnce", free, 0.0f, 2, { { { -200, false }, { -190, false } } }, { 1.0f, 0.925f } },
        DragCase { "FreeDownward", free, 0.5f, 1, { { { 20, false } } }, { 0.35f } },
        DragCase { "FreeFineIsTenThousandthPerPixel",
                   free,
                   0.5f,
                   2,
                   { { { -100, true }, { -150, true } } },
                   { 0.51f, 0.515f } },
        DragCase { "FineThenCoarse", free, 0.5f, 2, { { { -10, true }, { -20, false } } }, { 0.501f, 0.576f } },
        // Five steps: the accumulated drag value is quantised, so small moves add up.
        DragCase { "SteppedAccumulates",
                   fiveSteps,
                   0.0f,
                   3,
                   { { { -20, false }, { -40, false }, { -70, false } } },
                   { 0.0f, 0.25f, 0.5f } },
        DragCase { "SteppedFineIsFiveTenThousandthsPerPixel",
                   fiveSteps,
                   0.0f,
                   2,
                   { { { -300, true }, { -500, true } } },
                   { 0.0f, 0.25f } },
        // Nearest detent: 0.225 is nearer 0, 0.27 nearer 0.5; with Shift nothing snaps.
        DragCase { "NearestDetent",
                   nearest,
                   0.0f,
                   3,
                   { { { -30, false }, { -36, false }, { -120, false } } },
                   { 0.0f, 0.5f, 1.0f } },
        DragCase { "NearestDetentFine", nearest, 0.0f, 1, { { { -200, true } } }, { 0.1f } },
        // Detent within tolerance: captured inside 0.025 of it, free outside.
        DragCase { "DetentWithinTolerance",
                   tolerance,
                   0.4f,
                   3,
                   { { { -16, false }, { -18, false }, { -8, false } } },
                   { 0.5f, 0.535f, 0.46f } },
        DragCase { "DetentWithinToleranceFine", tolerance, 0.4f, 1, { { { -200, true } } }, { 0.5f } },
        DragCase { "DetentWithinToleranceFineMissesIt", tolerance, 0.4f, 1, { { { -210, true } } }, { 0.505f } }),
    [] (const ::testing::TestParamInfo<DragCase>& p) { return nameOf (p.param.name); });

//==============================================================================
struct WheelStep
{
    float delta;
    bool fine;
};

struct WheelCase
{
    const char* name;
    Setup setup;
    float start;
    // Only the first numSteps wheel events are sent, and each one is its own gesture.
    int numSteps;
    std::array<WheelStep, 3> steps;
    float expected;
};

class RotaryWheel : public RotaryFixture, public ::testing::WithParamInterface<WheelCase>
{};

TEST_P (RotaryWheel, EachStepIsAGestureAndQuickStepsMeldIntoOneUndoStep)
{
    const auto& c = GetParam();
    open (1.0, c.start);
    apply (*knob, c.setup);

    // The steps follow one another at once, inside the history's meld window, so they merge into
    // one undo step.
    for (size_t i = 0; i < static_cast<size_t> (c.numSteps); ++i)
        wheel (c.steps[i].delta, c.steps[i].fine ? shift : juce::ModifierKeys());

    EXPECT_NEAR (knob->getValue(), c.expected, 1e-4f);
    EXPECT_NEAR (processorValue(), c.expected, 1e-4f);
    EXPECT_EQ (gestures.begins(), c.numSteps);
    EXPECT_TRUE (gestures.balanced());
    EXPECT_EQ (undoSteps(), 1);

    history().undo();
    EXPECT_NEAR (processorValue(), c.start, 1e-4f);
}

// A wheel unit moves 0.3 coarse and 0.02 fine: 0.1 adds 0.03, or 0.002 with Shift. Steps and
// detents act on the accumulated value, not on each step: three steps of 0.3 reach 0.27, nearer
// 0.5 than 0, so the knob ends at 0.5; DetentCaptures reaches 0.51, within 0.025 of 0.5.
INSTANTIATE_TEST_SUITE_P (
    Cases, RotaryWheel,
    ::testing::Values (WheelCase { "TenthAddsThreeHundredths", free, 0.5f, 1, { { { 0.1f, false } } }, 0.53f },
                       WheelCase { "TenthWithShiftAddsTwoThousandths", free, 0.5f, 1, { { { 0.1f, true } } }, 0.502f },
                       WheelCase { "Downward", free, 0.5f, 2, { { { -0.1f, false }, { -0.1f, false } } }, 0.44f },
                       WheelCase { "ClampedAtOne", free, 0.9f, 1, { { { 1.0f, false } } }, 1.0f },
                       WheelCase { "ClampedAtZero", free, 0.1f, 1, { { { -1.0f, false } } }, 0.0f },
                       // Steps quantise the accumulated wheel value.
                       WheelCase {
                           "SteppedAccumulates", fiveSteps, 0.0f, 2, { { { 0.5f, false }, { 0.5f, false } } }, 0.25f },
                       WheelCase { "SteppedSingleStepTooSmall", fiveSteps, 0.0f, 1, { { { 0.5f, false } } }, 0.0f },
                       WheelCase { "DetentCaptures", tolerance, 0.45f, 1, { { { 0.2f, false } } }, 0.5f },
                       WheelCase { "DetentFineDoesNotCapture", tolerance, 0.48f, 1, { { { 0.5f, true } } }, 0.49f },
                       WheelCase { "NearestDetentFromAccumulatedValue",
                                   nearest,
                                   0.0f,
                                   3,
                                   { { { 0.3f, false }, { 0.3f, false }, { 0.3f, false } } },
                                   0.5f }),
    [] (const ::testing::TestParamInfo<WheelCase>& p) { return nameOf (p.param.name); });

//==============================================================================
class RotaryEdit : public RotaryFixture
{};

// The reset sends its own begin and end pair but records no undo step and starts no drag, so the
// move and release that follow are ignored; the bound parameter's default here is 0.5.
TEST_F (RotaryEdit, CtrlClickResetsToTheDefaultInsideItsOwnGestureWithoutAnUndoStep)
{
    open (1.0, 0.9f);
    press (knobCentre(), ctrl);
    EXPECT_FLOAT_EQ (knob->getValue(), 0.5f);
    EXPECT_NEAR (processorValue(), 0.5f, 1e-6f);
    EXPECT_FALSE (knob->isDragging());
    EXPECT_EQ (gestures.events, (std::vector<char> { 'b', 'e' }));

    // Moving and releasing change nothing more.
    dragTo (knobCentre() + juce::Point<int> (0, -40), ctrl);
    release (knobCentre() + juce::Point<int> (0, -40), ctrl);
    EXPECT_NEAR (processorValue(), 0.5f, 1e-6f);
    EXPECT_EQ (gestures.events, (std::vector<char> { 'b', 'e' }));
    EXPECT_EQ (undoSteps(), 0);
    EXPECT_EQ (knob->getPressSource(), -1);
}

TEST_F (RotaryEdit, CtrlClickSetsTheDefaultUnsnapped)
{
    open (1.0, 0.0f);
    // Snap mode 1 with detents 0 and 1 would send 0.5 to 0, since ties go to the lower detent, so
    // a result of 0.5 shows the reset skips snapping.
    knob->setSnapMode (1);
    knob->addDetent (0.0f);
    knob->addDetent (1.0f);
    press (knobCentre(), ctrl);
    release (knobCentre(), ctrl);
    EXPECT_FLOAT_EQ (knob->getValue(), 0.5f);
    EXPECT_EQ (undoSteps(), 0);
}

// The unchanged value of 0.3 is still recorded as one undo step.
TEST_F (RotaryEdit, AClickWithoutMovementIsStillOneGestureAndOneUndoStep)
{
    open (1.0, 0.3f);
    press (knobCentre());
    release (knobCentre());
    EXPECT_EQ (gestures.events, (std::vector<char> { 'b', 'e' }));
    EXPECT_EQ (undoSteps(), 1);
    EXPECT_NEAR (processorValue(), 0.3f, 1e-6f);
}

TEST_F (RotaryEdit, QuickSuccessiveDragsMeldAndSlowOnesDoNot)
{
    open (1.0, 0.0f);

    // Each drag is 20 pixels up, 0.15 at the coarse rate.
    const auto drag = [this] (int dy) {
        press (knobCentre());
        dragTo (knobCentre() + juce::Point<int> (0, dy));
        release (knobCentre() + juce::Point<int> (0, dy));
    };

    drag (-20);
    drag (-20);
    EXPECT_EQ (undoSteps(), 1);
    EXPECT_EQ (gestures.begins(), 2);
    EXPECT_TRUE (gestures.balanced());

    // Waiting past UndoHistory::meldWindowMs, with 150 ms to spare, makes the third drag a
    // separate undo step.
    pump (static_cast<int> (UndoHistory::meldWindowMs) + 150);
    drag (-20);
    EXPECT_EQ (undoSteps(), 2);
    EXPECT_NEAR (processorValue(), 0.45f, 1e-4f);

    // Undo walks back one meld at a time: first the slow drag, then both quick ones together.
    history().undo();
    EXPECT_NEAR (processorValue(), 0.3f, 1e-4f);
    history().undo();
    EXPECT_NEAR (processorValue(), 0.0f, 1e-4f);
}

TEST_F (RotaryEdit, AWheelStepRightAfterADragMeldsWithIt)
{
    open (1.0, 0.0f);
    press (knobCentre());
    dragTo (knobCentre() + juce::Point<int> (0, -20));
    release (knobCentre() + juce::Point<int> (0, -20));
    wheel (0.1f);
    // 0.15 from the drag plus 0.03 from the wheel.
    EXPECT_NEAR (processorValue(), 0.18f, 1e-4f);
    EXPECT_EQ (undoSteps(), 1);
    history().undo();
    EXPECT_NEAR (processorValue(), 0.0f, 1e-4f);
}

TEST_F (RotaryEdit, TheWheelDuringADragMovesTheValueInsideTheDragsGesture)
{
    open (1.0, 0.0f);
    press (knobCentre());
    dragTo (knobCentre() + juce::Point<int> (0, -20));
    // The wheel is sent where the pointer now is; its 0.03 joins the drag's 0.15 inside the open
    // gesture, and nothing is recorded until the release.
    wheel (0.1f, {}, knobCentre() + juce::Point<int> (0, -20));
    EXPECT_TRUE (knob->isDragging());
    EXPECT_NEAR (processorValue(), 0.18f, 1e-4f);
    EXPECT_EQ (gestures.events, (std::vector<char> { 'b' }));
    EXPECT_EQ (undoSteps(), 0);

    release (knobCentre() + juce::Point<int> (0, -20));
    EXPECT_EQ (gestures.events, (std::vector<char> { 'b', 'e' }));
    EXPECT_EQ (undoSteps(), 1);
}

TEST_F (RotaryEdit, ASecondPointerIsIgnoredWhileTheFirstHoldsTheKnob)
{
    open (1.0, 0.0f);
    press (knobCentre());
    const auto holder = knob->getPressSource();

    const auto touchAt = inWindow (knobCentre() + juce::Point<int> (5, 0));
    // A touch is another input source: its press and 60-pixel drag must leave both the holder and
    // the value alone.
    send (touchAt, juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier), true);
    send (touchAt + juce::Point<float> (0.0f, -60.0f), juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier),
          true);
    EXPECT_EQ (knob->getPressSource(), holder);
    EXPECT_FLOAT_EQ (knob->getValue(), 0.0f);

    // Lifting the touch must not end the mouse's drag either.
    send (touchAt + juce::Point<float> (0.0f, -60.0f), {}, true);
    EXPECT_EQ (knob->getPressSource(), holder);
    EXPECT_TRUE (knob->isDragging());

    dragTo (knobCentre() + juce::Point<int> (0, -20));
    release (knobCentre() + juce::Point<int> (0, -20));
    EXPECT_NEAR (processorValue(), 0.15f, 1e-4f);
    EXPECT_EQ (gestures.events, (std::vector<char> { 'b', 'e' }));
    EXPECT_EQ (undoSteps(), 1);
}

TEST_F (RotaryEdit, ADoubleClickIsTwoPresses)
{
    open (1.0, 0.2f);
    press (knobCentre());
    release (knobCentre());
    press (knobCentre());
    release (knobCentre());
    EXPECT_EQ (gestures.events, (std::vector<char> { 'b', 'e', 'b', 'e' }));
    // Both clicks fall inside the meld window and become one undo step.
    EXPECT_EQ (undoSteps(), 1);
    EXPECT_NEAR (processorValue(), 0.2f, 1e-6f);
}

TEST_F (RotaryEdit, ChangesFromElsewhereAreShownQuantisedWithoutDetents)
{
    open (1.0, 0.0f);
    knob->setNumSteps (5);
    knob->setSnapMode (1);
    knob->addDetent (0.0f);
    knob->addDetent (1.0f);

    // The change goes through the processor, not the knob, so pumpUntil waits for the editor to
    // pass it on.
    static_cast<ParameterChanger&> (*core).setValueNotifyingHost (tune, 0.59f);
    ASSERT_TRUE (pumpUntil ([this] { return knob->getValue() != 0.0f; }));
    // 0.59 lands on the step 0.5; nearest-detent snapping between 0 and 1 would give 0, so detents
    // are not applied to outside changes.
    EXPECT_FLOAT_EQ (knob->getValue(), 0.5f);

    knob->setNumSteps (std::nullopt);
    static_cast<ParameterChanger&> (*core).setValueNotifyingHost (tune, 0.3f);
    ASSERT_TRUE (pumpUntil ([this] { return knob->getValue() != 0.5f; }));
    EXPECT_FLOAT_EQ (knob->getValue(), 0.3f);
    EXPECT_TRUE (gestures.events.empty());
}

TEST_F (RotaryEdit, ALockedParameterIgnoresPressWheelAndTheValueEditor)
{
    open (1.0, 0.4f);
    // Locked before any input: press, drag, wheel, Ctrl-click, a click on the value text and a
    // direct showValueEditor call must all do nothing.
    lock (true);

    press (knobCentre());
    EXPECT_EQ (knob->getPressSource(), -1);
    dragTo (knobCentre() + juce::Point<int> (0, -40));
    release (knobCentre() + juce::Point<int> (0, -40));
    wheel (0.5f);
    press (knobCentre(), ctrl);
    release (knobCentre(), ctrl);
    press (textCentre());
    release (textCentre());
    knob->showValueEditor();

    EXPECT_FALSE (knob->getValueEditor().isEditing());
    EXPECT_FLOAT_EQ (knob->getValue(), 0.4f);
    EXPECT_TRUE (gestures.events.empty());
    EXPECT_EQ (undoSteps(), 0);
}
} // namespace
