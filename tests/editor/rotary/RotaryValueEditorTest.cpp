/*
 * Tests the knob's typed value entry, where a click on the value text opens an inline editor and
 * the way the entry ends decides whether the parameter moves, how many undo steps result and
 * whether the host sees a begin and end gesture. The parameterised suite drives each ending
 * through the fixture's real window. It then pumps until the text editor is gone and settles the
 * frame ticks before it reads the knob, the processor and the undo history. The remaining tests
 * check the click slop, the editor's placement and look, and that a knob press, the wheel,
 * deleting the knob and locking all close or block the entry without applying the typed text.
 */
#include "core/params/ParameterChanger.h"
#include "core/params/ParameterReader.h"
#include "core/undo/UndoHistory.h"
#include "tests/editor/rotary/RotaryTestSupport.h"
#include "tests/toolkit/GuiTestSupport.h"
#include "tests/toolkit/widgets/WidgetTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace rotarytest;

namespace
{
/** How the typed entry ends. */
enum class Ending
{
    returnKey,
    escapeKey,
    clickOutside,
    // The parameter is set directly while the entry is open, so the case's expected value is the
    // one set here, not the typed one.
    changeFromElsewhere
};

struct TypedCase
{
    const char* name;
    int steps; // 0: none
    float start;
    /** Typed over the selected text; null types nothing. */
    const char* typed;
    Ending ending;
    // The normalised value that both the knob and the processor must hold once the entry has
    // closed.
    float expected;
    // Expected size of the undo history; zero also means no host gesture may have been logged.
    int undoSteps;
};

class RotaryTyped : public RotaryFixture, public ::testing::WithParamInterface<TypedCase>
{
protected:
    // A press and release on the text centre with no movement in between, which is within the slop
    // and opens the editor. The ASSERT only returns from this helper, so the caller's own ASSERT
    // on the text editor is what stops the test.
    void openEditorByClick()
    {
        press (textCentre());
        release (textCentre());
        ASSERT_TRUE (knob->getValueEditor().isEditing());
    }
};

TEST_P (RotaryTyped, AppliesChangedTextAsOneUndoStepThroughItsOwnGesture)
{
    const auto& c = GetParam();
    open (1.0, c.start);
    // A step count of zero leaves the knob continuous, so no quantisation applies.
    if (c.steps != 0)
        knob->setNumSteps (c.steps);

    openEditorByClick();
    // The press on the text opened no gesture.
    EXPECT_TRUE (gestures.events.empty());

    auto* text = knob->getValueEditor().getTextEditor();
    ASSERT_NE (text, nullptr);
    // The entry must start from the parameter's own display text, fully selected, so that typing
    // replaces all of it.
    auto& reader = static_cast<ParameterReader&> (*core);
    EXPECT_EQ (text->getText(), reader.getDisplayText (tune));
    EXPECT_EQ (text->getHighlightedRegion(), juce::Range<int> (0, text->getTotalNumChars()));

    // insertTextAtCaret replaces the selected text, so the field then holds only the typed string.
    if (c.typed != nullptr)
        text->insertTextAtCaret (c.typed);

    switch (c.ending)
    {
        case Ending::returnKey:
            text->keyPressed (juce::KeyPress (juce::KeyPress::returnKey));
            break;
        case Ending::escapeKey:
            text->keyPressed (juce::KeyPress (juce::KeyPress::escapeKey));
            break;
        case Ending::clickOutside:
            // A left press and then a release at a window point away from the knob; the popup is
            // modal and treats a press elsewhere as a commit.
            send ({ 600.0f, 500.0f }, juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier));
            send ({ 600.0f, 500.0f }, {});
            break;
        case Ending::changeFromElsewhere:
            // The change goes through ParameterChanger, not the knob, so the open entry has to
            // close and drop the typed "6".
            static_cast<ParameterChanger&> (*core).setValueNotifyingHost (tune, c.expected);
            break;
    }

    // The popup can close through posted messages, so the loop pumps until the text editor is
    // gone; settle then lets the frame ticks bring the new value to the knob.
    ASSERT_TRUE (pumpUntil ([this] { return knob->getValueEditor().getTextEditor() == nullptr; }));
    settle();

    EXPECT_NEAR (knob->getValue(), c.expected, 1e-4f);
    EXPECT_NEAR (processorValue(), c.expected, 1e-4f);
    EXPECT_EQ (undoSteps(), c.undoSteps);

    // A change made outside the knob, or an entry that applied nothing, must log no gesture.
    // Otherwise the applied text must be exactly one begin followed by one end, and undoing that
    // single step must restore the start value.
    if (c.ending == Ending::changeFromElsewhere || c.undoSteps == 0)
    {
        EXPECT_TRUE (gestures.events.empty());
    }
    else
    {
        EXPECT_EQ (gestures.events, (std::vector<char> { 'b', 'e' }));
        history().undo();
        EXPECT_NEAR (processorValue(), c.start, 1e-4f);
    }
}

// With Tune spanning 24 semitones over 0 to 1, the normalised value is (semitones + 12) / 24: "6"
// gives 18/24 = 0.75, "-12" gives 0 and "3" gives 15/24 = 0.625. Five steps allow 0, 0.25, 0.5,
// 0.75 and 1, so 17/24 lands on 0.75.
INSTANTIATE_TEST_SUITE_P (
    Cases, RotaryTyped,
    ::testing::Values (
        // Tune spans -12 to +12 semitones.
        TypedCase { "ReturnApplies", 0, 0.5f, "6", Ending::returnKey, 0.75f, 1 },
        TypedCase { "NegativeValue", 0, 0.5f, "-12", Ending::returnKey, 0.0f, 1 },
        TypedCase { "ClickOutsideApplies", 0, 0.25f, "3", Ending::clickOutside, 0.625f, 1 },
        // 5 semitones is 0.7083, quantised to the fourth of five steps.
        TypedCase { "QuantisedToSteps", 5, 0.0f, "5", Ending::returnKey, 0.75f, 1 },
        TypedCase { "UnchangedReturnChangesNothing", 0, 0.5f, nullptr, Ending::returnKey, 0.5f, 0 },
        TypedCase { "EscapeDiscards", 0, 0.5f, "6", Ending::escapeKey, 0.5f, 0 },
        TypedCase { "AChangeFromElsewhereClosesWithoutApplying", 0, 0.5f, "6", Ending::changeFromElsewhere, 0.2f, 0 }),
    [] (const ::testing::TestParamInfo<TypedCase>& p) { return std::string (p.param.name); });

class RotaryValueText : public RotaryFixture
{};

// A 3-pixel move between press and release is too far and opens nothing, moves nothing and logs
// nothing; a 2-pixel move still opens the editor, which cancel then closes.
TEST_F (RotaryValueText, MovingMoreThanTwoPixelsBeforeTheReleaseOpensNothing)
{
    open (1.0, 0.5f);
    press (textCentre());
    dragTo (textCentre() + juce::Point<int> (3, 0));
    release (textCentre() + juce::Point<int> (3, 0));
    EXPECT_EQ (knob->getValueEditor().getTextEditor(), nullptr);
    EXPECT_FLOAT_EQ (processorValue(), 0.5f);
    EXPECT_TRUE (gestures.events.empty());
    EXPECT_EQ (undoSteps(), 0);

    press (textCentre());
    dragTo (textCentre() + juce::Point<int> (2, 0));
    release (textCentre() + juce::Point<int> (2, 0));
    EXPECT_TRUE (knob->getValueEditor().isEditing());
    knob->getValueEditor().cancel();
}

TEST_F (RotaryValueText, AReleaseOffTheTextOpensNothing)
{
    open (1.0, 0.5f);
    // Within the 2-pixel slop, but released just above the text's top edge.
    press ({ 30, 71 });
    // The press at y 71 lies on the text, but the release two pixels up at y 69 does not, so the
    // release point counts as well as the distance moved.
    release ({ 30, 69 });
    EXPECT_EQ (knob->getValueEditor().getTextEditor(), nullptr);
}

TEST_F (RotaryValueText, TheEditorIsCentredInTheValueFontAndCustomised)
{
    open (1.0, 0.5f);
    const juce::Font font (23.0f, juce::Font::bold);
    // The editor takes its font and centred justification from the knob, the customiser runs
    // exactly once per opening, and the popup sits inside the knob over the value text bounds.
    knob->setValueTextFont (font);
    int customised = 0;
    knob->setEditorCustomiser ([&customised] (juce::TextEditor& field) {
        ++customised;
        field.setColour (juce::TextEditor::textColourId, juce::Colours::orange);
    });

    knob->showValueEditor();
    auto* text = knob->getValueEditor().getTextEditor();
    ASSERT_NE (text, nullptr);
    EXPECT_EQ (customised, 1);
    EXPECT_EQ (text->getJustificationType(), juce::Justification (juce::Justification::centred));
    EXPECT_EQ (text->getFont(), font);
    EXPECT_EQ (text->findColour (juce::TextEditor::textColourId), juce::Colours::orange);
    EXPECT_EQ (text->getParentComponent()->getParentComponent(), knob);
    EXPECT_EQ (text->getParentComponent()->getBounds(), knob->getValueTextBounds());
}

TEST_F (RotaryValueText, APressOnTheKnobClosesTheEditorWithoutApplying)
{
    open (1.0, 0.5f);
    knob->showValueEditor();
    knob->getValueEditor().getTextEditor()->insertTextAtCaret ("6");
    // The popup is modal: a press elsewhere commits it, so a press that begins a new gesture
    // through the knob's own handler is what cancels it.
    knob->mouseDown (widgettest::mouseAt (*knob, knobCentre(), widgettest::leftButton, knobCentre()));
    EXPECT_EQ (knob->getValueEditor().getTextEditor(), nullptr);
    // The release ends the press the knob began; the value stays at 0.5 because the press moved
    // nothing and the typed text was dropped.
    knob->mouseUp (widgettest::mouseAt (*knob, knobCentre(), widgettest::noButtons, knobCentre()));
    EXPECT_FLOAT_EQ (processorValue(), 0.5f);
}

TEST_F (RotaryValueText, TheWheelClosesTheEditorWithoutApplying)
{
    open (1.0, 0.5f);
    knob->showValueEditor();
    knob->getValueEditor().getTextEditor()->insertTextAtCaret ("6");
    // The wheel's own step sets the result, 0.5 to 0.53, as one undo step; the typed "6" would
    // have given 0.75.
    knob->mouseWheelMove (widgettest::mouseAt (*knob, knobCentre(), widgettest::noButtons),
                          juce::MouseWheelDetails { 0.0f, 0.1f, false, false, false });
    EXPECT_EQ (knob->getValueEditor().getTextEditor(), nullptr);
    EXPECT_NEAR (processorValue(), 0.53f, 1e-4f);
    EXPECT_EQ (undoSteps(), 1);
}

TEST_F (RotaryValueText, DeletingTheKnobWithTheEditorOpenAppliesNothing)
{
    open (1.0, 0.5f);
    knob->showValueEditor();
    knob->getValueEditor().getTextEditor()->insertTextAtCaret ("6");
    // The knob is deleted while its popup is open; afterwards no modal component may remain and
    // the typed value must not reach the processor.
    delete knob;
    knob = nullptr;
    settle();
    EXPECT_FLOAT_EQ (processorValue(), 0.5f);
    EXPECT_EQ (undoSteps(), 0);
    EXPECT_EQ (juce::ModalComponentManager::getInstance()->getNumModalComponents(), 0);
}
TEST_F (RotaryValueText, ALockWhileTheEditorIsOpenAppliesNothing)
{
    open (1.0, 0.5f);
    knob->showValueEditor();
    knob->getValueEditor().getTextEditor()->insertTextAtCaret ("6");
    // Locking before the commit means the commit must leave the knob, the processor, the undo
    // history and the gesture log all untouched.
    lock (true);
    knob->getValueEditor().commit();
    settle();
    EXPECT_FLOAT_EQ (knob->getValue(), 0.5f);
    EXPECT_FLOAT_EQ (processorValue(), 0.5f);
    EXPECT_EQ (undoSteps(), 0);
    EXPECT_TRUE (gestures.events.empty());
}

TEST_F (RotaryValueText, TheCursorIsAnIBeamOverTheValueTextOnly)
{
    open (1.0, 0.5f);
    // A send with no buttons held is a plain mouse move, which updates the cursor the knob shows
    // under the pointer.
    send (inWindow (textCentre()), {});
    EXPECT_EQ (knob->getMouseCursor(), juce::MouseCursor (juce::MouseCursor::IBeamCursor));
    send (inWindow (knobCentre()), {});
    EXPECT_EQ (knob->getMouseCursor(), juce::MouseCursor (juce::MouseCursor::NormalCursor));

    // While locked the knob leaves the cursor as it is.
    lock (true);
    send (inWindow (textCentre()), {});
    EXPECT_EQ (knob->getMouseCursor(), juce::MouseCursor (juce::MouseCursor::NormalCursor));
}
} // namespace
