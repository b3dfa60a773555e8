/*
 * Checks that a knob's gesture is closed however its press ends: a lock mid-drag, a release
 * outside the window, the knob deleted or hidden, the editor closed, or a lost release followed by
 * a new press. Each test compares the logged begin and end notes, the undo steps and the value
 * left in the processor.
 */
#include "core/params/ParameterChanger.h"
#include "core/undo/UndoHistory.h"
#include "tests/editor/rotary/RotaryTestSupport.h"
#include "tests/toolkit/GuiTestSupport.h"
#include "tests/toolkit/widgets/WidgetTestSupport.h"

#include <gtest/gtest.h>

#include <vector>

using namespace rotarytest;

namespace
{
const std::vector<char> onePair { 'b', 'e' };
// 20 pixels up, 0.15 at the coarse drag rate.
const juce::Point<int> up20 { 0, -20 };

class RotaryLifecycle : public RotaryFixture
{};

TEST_F (RotaryLifecycle, ALockDuringADragStillEndsTheGestureAtTheRelease)
{
    open (1.0, 0.0f);
    press (knobCentre());
    dragTo (knobCentre() + juce::Point<int> (0, -40));
    EXPECT_NEAR (processorValue(), 0.3f, 1e-4f);

    // After the lock, movement no longer changes the knob or the processor, but the drag stays
    // open until the release.
    lock (true);
    dragTo (knobCentre() + juce::Point<int> (0, -100));
    EXPECT_NEAR (knob->getValue(), 0.3f, 1e-4f);
    EXPECT_NEAR (processorValue(), 0.3f, 1e-4f);

    release (knobCentre() + juce::Point<int> (0, -100));
    EXPECT_FALSE (knob->isDragging());
    EXPECT_EQ (knob->getPressSource(), -1);
    EXPECT_EQ (gestures.events, onePair);
    // What was sent before the lock is an edit like any other.
    EXPECT_EQ (undoSteps(), 1);

    // Once unlocked the knob answers the next press at once, from where the pointer is then.
    lock (false);
    // From the centre again, 20 pixels add 0.15 to the 0.3 left by the first drag.
    press (knobCentre());
    dragTo (knobCentre() + up20);
    release (knobCentre() + up20);
    EXPECT_NEAR (processorValue(), 0.45f, 1e-4f);
    EXPECT_EQ (gestures.events, (std::vector<char> { 'b', 'e', 'b', 'e' }));
}

TEST_F (RotaryLifecycle, ALockBeforeAnyMovementEndsTheGestureWithoutAnUndoStep)
{
    open (1.0, 0.2f);
    press (knobCentre());
    // Locked before any value was sent, so the gesture closes with nothing to undo and 0.2 is
    // kept.
    lock (true);
    dragTo (knobCentre() + up20);
    release (knobCentre() + up20);
    EXPECT_EQ (knob->getPressSource(), -1);
    EXPECT_FALSE (knob->isDragging());
    EXPECT_EQ (gestures.events, onePair);
    EXPECT_EQ (undoSteps(), 0);
    EXPECT_NEAR (processorValue(), 0.2f, 1e-6f);
}

TEST_F (RotaryLifecycle, ALockDuringAPressOnTheValueTextOpensNoEditorAndFreesTheKnob)
{
    open (1.0, 0.2f);
    press (textCentre());
    // The press on the value text began no gesture; the lock must keep the release from opening
    // the value editor.
    lock (true);
    release (textCentre());
    EXPECT_EQ (knob->getPressSource(), -1);
    EXPECT_FALSE (knob->getValueEditor().isEditing());
    EXPECT_TRUE (gestures.events.empty());
}

TEST_F (RotaryLifecycle, AReleaseOutsideTheWindowEndsTheDrag)
{
    open (1.0, 0.0f);
    press (knobCentre());
    // Window coordinates far above and left of the knob, more than 134 pixels above the press, so
    // the value clamps to 1.
    const auto outside = juce::Point<float> (-300.0f, -400.0f);
    send (outside, juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier));
    EXPECT_FLOAT_EQ (knob->getValue(), 1.0f);
    send (outside, {});
    EXPECT_FALSE (knob->isDragging());
    EXPECT_EQ (knob->getPressSource(), -1);
    EXPECT_EQ (gestures.events, onePair);
    EXPECT_EQ (undoSteps(), 1);
    EXPECT_FLOAT_EQ (processorValue(), 1.0f);
}

TEST_F (RotaryLifecycle, AKnobDeletedDuringADragEndsItsGestureAndKeepsItsEdit)
{
    open (1.0, 0.0f);
    press (knobCentre());
    const auto releaseAt = inWindow (knobCentre() + up20);
    dragTo (knobCentre() + up20);

    // Deleting the knob mid-drag closes its gesture at once and keeps the value it sent as one
    // undo step.
    delete knob;
    knob = nullptr;
    EXPECT_EQ (gestures.events, onePair);
    EXPECT_EQ (undoSteps(), 1);
    EXPECT_NEAR (processorValue(), 0.15f, 1e-4f);

    // The release that follows reaches nothing.
    send (releaseAt, {});
    // The release goes to where the knob was and adds no note.
    EXPECT_EQ (gestures.events, onePair);
    history().undo();
    EXPECT_NEAR (processorValue(), 0.0f, 1e-4f);
}

TEST_F (RotaryLifecycle, ClosingTheEditorDuringADragEndsTheGesture)
{
    open (1.0, 0.0f);
    press (knobCentre());
    dragTo (knobCentre() + up20);

    // Closing destroys the window and editor, and the knob with them, mid-drag.
    closeEditor();
    EXPECT_EQ (gestures.events, onePair);
    EXPECT_EQ (undoSteps(), 1);
    EXPECT_NEAR (processorValue(), 0.15f, 1e-4f);
}

TEST_F (RotaryLifecycle, ClosingTheEditorWithoutAPressSendsNothing)
{
    open (1.0, 0.4f);
    wheel (0.1f);
    closeEditor();
    // The wheel's own begin and end pair is all the log holds; closing adds nothing.
    EXPECT_EQ (gestures.events, onePair);
    EXPECT_EQ (undoSteps(), 1);
}

TEST_F (RotaryLifecycle, AKnobHiddenDuringADragStillEndsItAtTheRelease)
{
    open (1.0, 0.0f);
    press (knobCentre());
    const auto at = inWindow (knobCentre() + up20);
    dragTo (knobCentre() + up20);
    // A hidden knob still takes the release, ending the gesture and clearing the press source.
    knob->setVisible (false);
    send (at, {});
    EXPECT_EQ (knob->getPressSource(), -1);
    EXPECT_EQ (gestures.events, onePair);
    EXPECT_EQ (undoSteps(), 1);
}

TEST_F (RotaryLifecycle, APressOfTheHoldingPointerWhoseReleaseWasLostStartsAfresh)
{
    open (1.0, 0.0f);
    const auto left = widgettest::leftButton;

    // mouseDown is called directly, not through the window, so no release reaches the knob between
    // the two presses.
    knob->mouseDown (widgettest::mouseAt (*knob, knobCentre(), left, knobCentre()));
    EXPECT_EQ (gestures.events, (std::vector<char> { 'b' }));

    // The release went elsewhere; the same pointer presses again.
    knob->mouseDown (widgettest::mouseAt (*knob, knobCentre(), left, knobCentre()));
    // The second press from the same source ends the first gesture before beginning a new one.
    EXPECT_EQ (gestures.events, (std::vector<char> { 'b', 'e', 'b' }));
    EXPECT_TRUE (knob->isDragging());

    knob->mouseUp (widgettest::mouseAt (*knob, knobCentre(), widgettest::noButtons, knobCentre()));
    EXPECT_EQ (gestures.events, (std::vector<char> { 'b', 'e', 'b', 'e' }));
    EXPECT_EQ (knob->getPressSource(), -1);
}

TEST_F (RotaryLifecycle, OtherButtonsDoNotPressTheKnob)
{
    open (1.0, 0.5f);
    // A right-button press, drag and release must leave the knob unpressed and the value at 0.5.
    send (inWindow (knobCentre()), juce::ModifierKeys (juce::ModifierKeys::rightButtonModifier));
    EXPECT_EQ (knob->getPressSource(), -1);
    send (inWindow (knobCentre() + up20), juce::ModifierKeys (juce::ModifierKeys::rightButtonModifier));
    send (inWindow (knobCentre() + up20), {});
    EXPECT_TRUE (gestures.events.empty());
    EXPECT_FLOAT_EQ (processorValue(), 0.5f);
}
} // namespace
