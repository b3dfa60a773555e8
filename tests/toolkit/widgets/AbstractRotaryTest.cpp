/*
 * Drives an AbstractRotary subclass by calling its mouse, wheel, key and text-editor handlers
 * directly, then checks the resulting value and the order of listener notifications. Each test
 * gets a fresh fixture: interval 0.1, value 0.5, a Recorder listening for start, value and end
 * events, and a Converter that prints three decimals and reads only digits, dots and minus signs.
 * Recorder fails at once if gestures nest. The fixture destructor checks afterwards that no end
 * arrived without a start, except in tests that set resetsToDefault, whose reset paths end a
 * gesture that never began.
 */
#include "toolkit/widgets/AbstractRotary.h"
#include "tests/toolkit/ControlsTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace controlstest;

namespace
{
class Converter : public LexicalConverter<double>
{
public:
    // Three decimal places, so 0.5 shows as "0.500" and 0.25 as "0.250"; the text-entry test
    // compares against exactly these strings.
    juce::String toText (double value) const override { return juce::String (value, 3); }

    std::optional<double> fromText (const juce::String& text) const override
    {
        const auto trimmed = text.trim();

        // Any character outside the set, as in "loud", makes the text unreadable, and the rotary
        // must then keep its value and redisplay it.
        if (trimmed.isEmpty() || ! trimmed.containsOnly ("0123456789.-"))
            return std::nullopt;

        return trimmed.getDoubleValue();
    }
};

class TestRotary : public AbstractRotary
{
public:
    explicit TestRotary (LexicalConverter<double>* c) : AbstractRotary (c)
    {
        // Text entry starts off so no editor child exists; only the text tests switch it on and
        // give it bounds.
        setTextEntryEnabled (false);
        setBounds (0, 0, 100, 200);
        // The foreground covers the whole 100x200 bounds so every press lands on it; tests about
        // hit areas replace it with smaller rectangles.
        setForegroundArea ({ 0, 0, 100, 200 });
    }
};

/** Logs every notification and checks that gestures never nest or end twice. */
class Recorder : public AbstractRotary::Listener
{
public:
    void rotaryDragStarted (AbstractRotary*) override
    {
        log.add ("start");
        // open counts gestures in progress; a start before the previous end makes it 2 and fails
        // on the spot.
        ++open;
        EXPECT_EQ (open, 1) << "a gesture began inside another";
    }

    void rotaryValueChanged (AbstractRotary*, double value) override
    {
        log.add ("value");
        values.push_back (value);
    }

    void rotaryDragEnded (AbstractRotary*) override
    {
        log.add ("end");

        // An end with nothing open is only counted here, because reset gestures legitimately end
        // without a start; the fixture decides whether the count matters.
        if (open == 0)
            ++unmatchedEnds;
        else
            --open;
    }

    int count (const std::string& name) const
    {
        return static_cast<int> (std::count (log.events.begin(), log.events.end(), name));
    }

    EventLog log;
    // Unlike log, values is never cleared, so it holds every value notified during a test.
    std::vector<double> values;
    int open = 0;
    int unmatchedEnds = 0;
};

struct RotaryTest : ::testing::Test
{
    RotaryTest()
    {
        // Both setup calls pass false and come before addListener, so every test starts with an
        // empty log.
        rotary.setInterval (0.1, false);
        rotary.setValue (0.5, false);
        rotary.addListener (&recorder);
    }

    ~RotaryTest() override
    {
        // Ctrl-click and double-click resets emit "end" with no "start", so tests that set this
        // flag skip the check.
        if (! resetsToDefault)
        {
            EXPECT_EQ (recorder.unmatchedEnds, 0) << "a gesture ended that had not begun";
        }
    }

    Converter converter;
    // Declared after converter so the pointer it receives refers to an already constructed member.
    TestRotary rotary { &converter };
    Recorder recorder;
    bool resetsToDefault = false;
};
} // namespace

// Relative drags cover the whole 0..1 range in 150 pixels, or 7500 with Shift. For the first case:
// 0.5 + 10/150 = 0.5667, which the 0.1 interval snaps to 0.6. With Shift, 750 pixels gives
// 750/7500 = 0.1.
TEST_F (RotaryTest, RelativeDragCoversTheRangeIn150UnitsAnd7500Fine)
{
    struct Case
    {
        juce::ModifierKeys mods;
        int snapMode;
        double interval;
        double start;
        int pixelsUp;
        double expected;
    };

    // Fields are modifiers, snap mode, interval, start value, pixels moved up and expected value;
    // a negative pixel count drags downward.
    const Case cases[] = {
        { left, 1, 0.1, 0.5, 10, 0.6 },                    // 0.5 + 10/150, snapped
        { leftShift, 0, 0.1, 0.5, 10, 0.5 + 10.0 / 7500 }, // fine, unsnapped
        { left, 1, 0.0, 0.0, 150, 1.0 },
        { left, 1, 0.0, 0.0, 75, 0.5 },
        { left, 1, 0.0, 1.0, -150, 0.0 },
        { leftShift, 0, 0.0, 0.0, 750, 0.1 },
        { leftShift, 1, 0.0, 0.0, 7500, 1.0 },
    };

    for (const auto& c : cases)
    {
        rotary.setSnapMode (c.snapMode, false);
        rotary.setInterval (c.interval, false);
        rotary.setValue (c.start, false);
        // Clearing the log makes the front/back checks see only this drag's events.
        recorder.log.clear();

        drag (rotary, { 50, 100 }, { { 50, 100 - c.pixelsUp } }, c.mods);

        EXPECT_NEAR (rotary.getValue(), c.expected, 1e-12) << c.pixelsUp << " up";
        EXPECT_EQ (recorder.log.events.front(), "start");
        EXPECT_EQ (recorder.log.events.back(), "end");
        EXPECT_EQ (recorder.open, 0);
    }
}

TEST_F (RotaryTest, SmallRelativeMovesAccumulateBelowTheInterval)
{
    // Ten 2-pixel moves: each alone is below half an interval, together they are 20/150.
    std::vector<juce::Point<int>> path;

    // Points are cumulative, 2 pixels further up each. One step is 2/150 = 0.013, below half the
    // 0.1 interval, so snapping each step alone would never leave 0.5. The total 20/150 = 0.133
    // gives 0.633, which snaps to 0.6.
    for (int i = 1; i <= 10; ++i)
        path.push_back ({ 50, 100 - 2 * i });

    drag (rotary, { 50, 100 }, path, left);
    EXPECT_NEAR (rotary.getValue(), 0.6, 1e-12);
}

TEST_F (RotaryTest, OrientationsChooseTheDragAxis)
{
    rotary.setInterval (0.0, false);

    // In orientation 1, 15 pixels to the right is +15/150 = +0.1; in orientation 2 the same move
    // gives -0.1.
    rotary.setOrientation (1);
    rotary.setValue (0.5, false);
    drag (rotary, { 50, 100 }, { { 65, 100 } }, left);
    EXPECT_NEAR (rotary.getValue(), 0.6, 1e-12) << "right raises in orientation 1";

    rotary.setOrientation (2);
    rotary.setValue (0.5, false);
    drag (rotary, { 50, 100 }, { { 65, 100 } }, left);
    EXPECT_NEAR (rotary.getValue(), 0.4, 1e-12) << "right lowers in other orientations";
}

// In absolute mode the x position maps linearly across the foreground, which spans 10..90 here
// (width 80). Pressing at 30 gives (30-10)/80 = 0.25, x = 70 gives 0.75, and x = 200 gives 2.375,
// which the setter clamps to 1.0.
TEST_F (RotaryTest, AbsoluteDragJumpsToThePointedValue)
{
    rotary.setInterval (0.0, false);
    rotary.setDragMode (1);
    rotary.setOrientation (1);
    rotary.setForegroundArea ({ 10, 0, 80, 200 });

    // The press itself sets the value; the drags carry {30, 50} as their press point.
    rotary.mouseDown (mouseAt (rotary, { 30, 50 }, left));
    EXPECT_NEAR (rotary.getValue(), 0.25, 1e-12);
    rotary.mouseDrag (mouseAt (rotary, { 70, 50 }, left, { 30, 50 }));
    EXPECT_NEAR (rotary.getValue(), 0.75, 1e-12);
    rotary.mouseDrag (mouseAt (rotary, { 200, 50 }, left, { 30, 50 }));
    EXPECT_EQ (rotary.getValue(), 1.0) << "clamped by the setter";
    rotary.mouseUp (mouseAt (rotary, { 200, 50 }, left, { 30, 50 }));

    EXPECT_EQ (recorder.count ("start"), 1);
    EXPECT_EQ (recorder.count ("end"), 1);
}

// A zero-size foreground at (40,40) plus a 5-pixel margin accepts presses 3 pixels to either side.
// In both orientations the mapped value must stay finite and land exactly on one end of the range.
TEST_F (RotaryTest, AbsoluteMappingOfAnEmptyForegroundDoesNotDivideByZero)
{
    rotary.setInterval (0.0, false);
    rotary.setDragMode (1);
    rotary.setHitMargin (5);

    for (int orientation : { 0, 1 })
    {
        rotary.setOrientation (orientation);
        rotary.setForegroundArea ({ 40, 40, 0, 0 });

        for (int offset : { -3, 0, 3 })
        {
            rotary.setValue (0.5, false);
            rotary.mouseDown (mouseAt (rotary, { 40 + offset, 40 + offset }, left));
            rotary.mouseDrag (mouseAt (rotary, { 40 - offset, 40 - offset }, left, { 40 + offset, 40 + offset }));
            rotary.mouseUp (mouseAt (rotary, { 40 - offset, 40 - offset }, left));

            EXPECT_TRUE (std::isfinite (rotary.getValue()));
            EXPECT_TRUE (rotary.getValue() == 0.0 || rotary.getValue() == 1.0) << rotary.getValue();
        }
    }

    // Checks every notified value, including intermediate ones from the drags, not only the final
    // value.
    for (auto v : recorder.values)
        EXPECT_TRUE (std::isfinite (v));
}

// The hit area is the 20..60 square grown by the margin to 15..65, so (80,80) misses and (16,16)
// hits.
TEST_F (RotaryTest, PressesOutsideTheForegroundStartNothing)
{
    rotary.setForegroundArea ({ 20, 20, 40, 40 });
    rotary.setHitMargin (5);

    drag (rotary, { 80, 80 }, { { 80, 10 } }, left);
    EXPECT_TRUE (recorder.log.events.empty());

    drag (rotary, { 16, 16 }, { { 16, 1 } }, left); // inside the margin
    EXPECT_EQ (recorder.count ("start"), 1);
    EXPECT_EQ (recorder.count ("end"), 1);

    recorder.log.clear();
    // With the foreground hidden, even its centre is no longer a hit.
    rotary.setForegroundShown (false);
    drag (rotary, { 40, 40 }, { { 40, 0 } }, left);
    EXPECT_TRUE (recorder.log.events.empty());
    EXPECT_FALSE (rotary.isInForegroundArea ({ 40, 40 }));
}

TEST_F (RotaryTest, EveryGestureEndsWhenTheMouseLeavesOrTheControlGoes)
{
    // Released far outside the component.
    rotary.mouseDown (mouseAt (rotary, { 50, 100 }, left));
    // The drag goes far outside the bounds and the exit arrives before the release; the gesture
    // must still end exactly once.
    rotary.mouseDrag (mouseAt (rotary, { 500, -300 }, left, { 50, 100 }));
    rotary.mouseExit (mouseAt (rotary, { 500, -300 }, left, { 50, 100 }));
    rotary.mouseUp (mouseAt (rotary, { 500, -300 }, left, { 50, 100 }));
    EXPECT_EQ (recorder.count ("start"), 1);
    EXPECT_EQ (recorder.count ("end"), 1);

    // Hidden in the middle of a drag: the gesture ends then, and the late release adds nothing.
    recorder.log.clear();
    rotary.mouseDown (mouseAt (rotary, { 50, 100 }, left));
    // The component is first made visible so the following setVisible(false) is a real change
    // while the button is held.
    rotary.setVisible (true);
    rotary.setVisible (false);
    EXPECT_EQ (recorder.log.events, (std::vector<std::string> { "start", "end" }));
    // After the forced end, the late drag and release must add neither a second start nor an
    // unmatched end.
    rotary.mouseDrag (mouseAt (rotary, { 50, 10 }, left, { 50, 100 }));
    rotary.mouseUp (mouseAt (rotary, { 50, 10 }, left, { 50, 100 }));
    EXPECT_EQ (recorder.log.events, (std::vector<std::string> { "start", "end" }));

    // Disabled in the middle of a drag.
    recorder.log.clear();
    rotary.setVisible (true);
    rotary.mouseDown (mouseAt (rotary, { 50, 100 }, left));
    rotary.setEnabled (false);
    rotary.mouseUp (mouseAt (rotary, { 50, 100 }, left));
    EXPECT_EQ (recorder.log.events, (std::vector<std::string> { "start", "end" }));
    // Re-enabled so the deletion part below runs on a normal control.
    rotary.setEnabled (true);

    // Deleted in the middle of a drag.
    Recorder other;
    {
        // other is declared outside this scope so it outlives doomed; destroying doomed mid-drag
        // must still send "end" to it.
        TestRotary doomed (&converter);
        doomed.addListener (&other);
        doomed.mouseDown (mouseAt (doomed, { 50, 100 }, left));
        doomed.mouseDrag (mouseAt (doomed, { 50, 50 }, left, { 50, 100 }));
    }
    EXPECT_EQ (other.count ("start"), 1);
    EXPECT_EQ (other.count ("end"), 1);
    EXPECT_EQ (other.open, 0);
}

// A mouse source with index 1 may not exist on every platform; without it, only the capturing
// pointer's own release is checked.
TEST_F (RotaryTest, OnlyTheCapturingPointerDrags)
{
    rotary.setInterval (0.0, false);
    rotary.mouseDown (mouseAt (rotary, { 50, 100 }, left));

    auto* second = juce::Desktop::getInstance().getMouseSource (1);

    if (second != nullptr)
    {
        const auto now = juce::Time::getCurrentTime();
        // This event comes from the second source and moves 100 pixels up from the press. With
        // interval 0 that would change the value if the rotary accepted it.
        const juce::MouseEvent other (*second, { 50.0f, 0.0f }, left, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, &rotary, &rotary,
                                      now, { 50.0f, 100.0f }, now, 1, true);
        rotary.mouseDrag (other);
        EXPECT_EQ (rotary.getValue(), 0.5);
        rotary.mouseUp (other);
        EXPECT_TRUE (rotary.isDragging()) << "another pointer's release ends nothing";
    }

    rotary.mouseUp (mouseAt (rotary, { 50, 100 }, left));
    EXPECT_FALSE (rotary.isDragging());
    EXPECT_EQ (recorder.count ("end"), 1);
}

// Resetting sends "value" then "end" with no "start", which is why resetsToDefault turns off the
// unmatched-end check. The 0.33 default is snapped by the 0.1 interval to 0.3.
TEST_F (RotaryTest, CtrlClickAndDoubleClickResetToTheDefaultAndOnlyEnd)
{
    resetsToDefault = true;
    rotary.setDefaultValue (0.33);
    rotary.mouseDown (mouseAt (rotary, { 50, 100 }, leftCtrl));
    rotary.mouseUp (mouseAt (rotary, { 50, 100 }, leftCtrl));
    EXPECT_NEAR (rotary.getValue(), 0.3, 1e-12) << "snapped to the interval";
    EXPECT_EQ (recorder.log.events, (std::vector<std::string> { "value", "end" }));

    recorder.log.clear();
    rotary.setValue (0.9, false);
    rotary.setDefaultValue (0.7);
    rotary.mouseDoubleClick (mouseAt (rotary, { 50, 100 }, left, { 50, 100 }, 2));
    EXPECT_NEAR (rotary.getValue(), 0.7, 1e-12);
    EXPECT_EQ (recorder.log.events, (std::vector<std::string> { "value", "end" }));

    recorder.log.clear();
    // With no default, a double-click changes nothing but still sends "end".
    rotary.setDefaultValue (std::nullopt);
    EXPECT_FALSE (rotary.getDefaultValue().has_value());
    rotary.mouseDoubleClick (mouseAt (rotary, { 50, 100 }, left, { 50, 100 }, 2));
    EXPECT_EQ (recorder.log.events, (std::vector<std::string> { "end" }));
}

// With an interval, each wheel event moves exactly one interval whatever its delta's size, and the
// sign alone picks the direction.
TEST_F (RotaryTest, WheelMovesOneIntervalPerNotchWhateverTheDelta)
{
    for (float delta : { 0.01f, 0.5f, 3.0f })
    {
        rotary.setValue (0.5, false);
        rotary.mouseWheelMove (mouseAt (rotary, { 50, 50 }, {}), wheel (delta));
        EXPECT_NEAR (rotary.getValue(), 0.6, 1e-12) << delta;
        rotary.mouseWheelMove (mouseAt (rotary, { 50, 50 }, {}), wheel (-delta));
        EXPECT_NEAR (rotary.getValue(), 0.5, 1e-12) << delta;
    }

    recorder.log.clear();
    // A zero delta changes nothing but still brackets itself with start and end.
    rotary.mouseWheelMove (mouseAt (rotary, { 50, 50 }, {}), wheel (0.0f));
    EXPECT_EQ (rotary.getValue(), 0.5);
    EXPECT_EQ (recorder.log.events, (std::vector<std::string> { "start", "end" }));

    // Without an interval: (max - min) * 40 * delta / distance, 50 times less with the fine modifier.
    rotary.setInterval (0.0, false);
    // 1 * 40 * 0.375 = 15, and a distance of 150 gives 15/150 = 0.1, so 0.5 becomes 0.6. With
    // Shift the step is 0.1/50 = 0.002, giving 0.602.
    rotary.mouseWheelMove (mouseAt (rotary, { 50, 50 }, {}), wheel (0.375f));
    EXPECT_NEAR (rotary.getValue(), 0.6, 1e-6);
    rotary.mouseWheelMove (mouseAt (rotary, { 50, 50 }, juce::ModifierKeys::shiftModifier), wheel (0.375f));
    EXPECT_NEAR (rotary.getValue(), 0.602, 1e-6);
}

TEST_F (RotaryTest, DisabledWheelGoesToTheParent)
{
    struct Parent : juce::Component
    {
        void mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) override { ++wheels; }
        int wheels = 0;
    } parent;

    // The rotary needs a real parent to pass the wheel event to; it is detached at the end before
    // the local parent goes out of scope.
    parent.addAndMakeVisible (rotary);
    rotary.setWheelEnabled (false);
    rotary.mouseWheelMove (mouseAt (rotary, { 50, 50 }, {}), wheel (0.5f));
    EXPECT_EQ (rotary.getValue(), 0.5);
    EXPECT_TRUE (recorder.log.events.empty());
    EXPECT_EQ (parent.wheels, 1);
    parent.removeChildComponent (&rotary);
}

TEST_F (RotaryTest, ArrowKeysStepAndOtherKeysPass)
{
    struct Case
    {
        int key;
        double expected;
    };

    // Up and right add one interval, down and left subtract one; each press is its own start/end
    // gesture, hence four of each.
    const Case withInterval[] = { { juce::KeyPress::upKey, 0.6 },
                                  { juce::KeyPress::rightKey, 0.7 },
                                  { juce::KeyPress::downKey, 0.6 },
                                  { juce::KeyPress::leftKey, 0.5 } };

    for (const auto& c : withInterval)
    {
        EXPECT_TRUE (rotary.keyPressed (juce::KeyPress (c.key)));
        EXPECT_NEAR (rotary.getValue(), c.expected, 1e-12);
    }

    EXPECT_EQ (recorder.count ("start"), 4);
    EXPECT_EQ (recorder.count ("end"), 4);

    rotary.setInterval (0.0, false);
    // Without an interval a key moves 4 % of the range: the range is now 0..2, so the step is 0.08
    // and 0.5 becomes 0.58.
    rotary.setMaximum (2.0, false);
    EXPECT_TRUE (rotary.keyPressed (juce::KeyPress (juce::KeyPress::upKey)));
    EXPECT_NEAR (rotary.getValue(), 0.58, 1e-12) << "4 % of the range";

    // Unhandled keys return false so they can reach other components.
    EXPECT_FALSE (rotary.keyPressed (juce::KeyPress ('a')));
    EXPECT_FALSE (rotary.keyPressed (juce::KeyPress (juce::KeyPress::pageUpKey)));
}

TEST_F (RotaryTest, TypedTextIsParsedAsOneGesture)
{
    rotary.setInterval (0.0, false);
    rotary.setTextEntryEnabled (true);
    rotary.setTextEditorBounds ({ 0, 180, 100, 20 });
    auto* editor = rotary.getTextEditor();
    ASSERT_NE (editor, nullptr);
    EXPECT_EQ (editor->getText(), "0.500");

    // setText with true sends the change notification, and pump() comes before the handler call so
    // the edit has been registered.
    editor->setText ("0.25", true);
    pump();
    rotary.textEditorReturnKeyPressed (*editor);
    EXPECT_EQ (rotary.getValue(), 0.25);
    // A committed text forms one full gesture: start, value, end.
    EXPECT_EQ (recorder.log.events, (std::vector<std::string> { "start", "value", "end" }));
    EXPECT_EQ (editor->getText(), "0.250");

    // Unreadable text changes nothing and shows the value again.
    recorder.log.clear();
    editor->setText ("loud", true);
    pump();
    // Losing focus with text the converter rejects restores the displayed value and notifies
    // nobody.
    rotary.textEditorFocusLost (*editor);
    EXPECT_EQ (rotary.getValue(), 0.25);
    EXPECT_TRUE (recorder.log.events.empty());
    EXPECT_EQ (editor->getText(), "0.250");

    // Only edited text is committed.
    rotary.commitPendingText();
    EXPECT_TRUE (recorder.log.events.empty());
    editor->setText ("0.75", true);
    pump();
    rotary.commitPendingText();
    EXPECT_EQ (rotary.getValue(), 0.75);

    // A read-only field commits nothing.
    rotary.setTextEditable (false);
    EXPECT_TRUE (editor->isReadOnly());
    // commitText is refused while the field is read-only, even when called directly.
    rotary.commitText ("0.1");
    EXPECT_EQ (rotary.getValue(), 0.75);

    rotary.setTextEntryEnabled (false);
    EXPECT_EQ (rotary.getTextEditor(), nullptr);
}

TEST_F (RotaryTest, WithoutAConverterTextIsIgnored)
{
    // bare gets none of the fixture's setup, so its value is still 0.0, which the checks below
    // rely on.
    TestRotary bare (nullptr);
    bare.setTextEntryEnabled (true);
    bare.setTextEditorBounds ({ 0, 180, 100, 20 });
    ASSERT_NE (bare.getTextEditor(), nullptr);
    EXPECT_EQ (bare.getTextEditor()->getText(), "");
    bare.commitText ("0.5");
    EXPECT_EQ (bare.getValue(), 0.0);
    EXPECT_EQ (bare.getValueText(), "");
}

// Raising the minimum above the current value pulls the value up; the bool argument decides
// whether listeners hear about it.
TEST_F (RotaryTest, RangeChangesReapplyTheValue)
{
    rotary.setMinimum (0.7, false);
    EXPECT_NEAR (rotary.getValue(), 0.7, 1e-12);
    EXPECT_TRUE (recorder.log.events.empty());

    rotary.setMinimum (0.8, true);
    EXPECT_NEAR (rotary.getValue(), 0.8, 1e-12);
    EXPECT_EQ (recorder.log.events, (std::vector<std::string> { "value" }));

    recorder.log.clear();
    rotary.setValue (rotary.getValue(), true);
    EXPECT_TRUE (recorder.log.events.empty()) << "the same value notifies nobody";

    // A negative or NaN interval is ignored and the previous 0.1 stays in effect.
    rotary.setInterval (-1.0, true);
    EXPECT_EQ (rotary.getInterval(), 0.1);
    rotary.setInterval (std::nan (""), true);
    EXPECT_EQ (rotary.getInterval(), 0.1);

    // A NaN value is ignored too: the value stays 0.8 and nothing is notified.
    rotary.setValue (std::nan (""), true);
    EXPECT_NEAR (rotary.getValue(), 0.8, 1e-12);
    EXPECT_TRUE (recorder.log.events.empty());
}

TEST_F (RotaryTest, SameValueDoesNotRepaint)
{
    struct Counting : TestRotary
    {
        using TestRotary::TestRotary;
        // Overriding paintForeground counts repaints while leaving bounds and hit areas unchanged.
        void paintForeground (juce::Graphics&) override { ++paints; }
        int paints = 0;
    } counting (&converter);

    juce::Component window;
    window.setBounds (0, 0, 100, 200);
    window.addAndMakeVisible (counting);
    window.addToDesktop (0);
    window.setVisible (true);
    // Waits for the first paints after the window appears, then resets the counter so only later
    // repaints count.
    ASSERT_TRUE (pumpUntilQuiet (counting.paints));
    counting.paints = 0;

    // counting is a fresh rotary, untouched by the fixture, so its value is already 0.0 and this
    // set is a no-op.
    counting.setValue (0.0, true);
    pump (50);
    EXPECT_EQ (counting.paints, 0);

    counting.setValue (0.5, true);
    pump (100);
    EXPECT_GE (counting.paints, 1);
    window.removeFromDesktop();
}
