/*
 * Tests RadioButtonBase through a probe that paints white when selected and black otherwise. Five
 * probes share the visible-voice parameter, and each has its own index in a 0 to 4 choice list.
 * The tests check how a normalised value maps to a choice, and that a click sets the value of the
 * button's own index as one undo step inside one host gesture. They also check that quick clicks
 * stay separate undo steps and that a ctrl-click resets to the default. Releasing outside changes
 * nothing, and a button with no choice list does nothing.
 */
#include "editor/controls/RadioButtonBase.h"
#include "tests/editor/controls/ControlsTestSupport.h"

#include <array>

using namespace controlstest;

namespace
{
struct ProbeRadio : RadioButtonBase
{
    void paint (juce::Graphics& g) override { g.fillAll (isSelected() ? juce::Colours::white : juce::Colours::black); }
};

constexpr int visibleVoice = ParameterIndex::visibleVoice; // five choices, default 0

/** Five buttons side by side over the visible voice, as the product's voice selector. */
struct RadioTest : ControlsTest
{
    RadioTest()
    {
        for (int k = 0; k < 5; ++k)
        {
            group[static_cast<size_t> (k)] =
                add (std::make_unique<ProbeRadio>(), { visibleVoice }, { 10 + 22 * k, 10, 17, 20 });
            // Gives button k its own index and a largest index of 4, so the values it sets step by
            // 1 / 4: button 3 sets 0.75.
            group[static_cast<size_t> (k)]->setChoice (k, 4);
        }
        // Lets queued messages run before any test reads the buttons' state.
        pump (30);
    }

    ProbeRadio& button (int k) { return *group[static_cast<size_t> (k)]; }

    std::array<ProbeRadio*, 5> group {};
    // The middle of a 17 by 20 button in its own coordinates.
    const juce::Point<int> centre { 8, 10 };
};
} // namespace

TEST_F (RadioTest, TheChoiceOfAValueFollowsTheSinglePrecisionFormula)
{
    struct Case
    {
        float value;
        int choice;
    };
    // choice = min(4, trunc(5 v)), the product in single precision.
    const Case cases[] = { { 1.0f, 4 },   { 0.2f, 1 },  { 0.19f, 0 }, { 0.8f, 4 }, { 0.7999f, 3 },
                           { 0.999f, 4 }, { 0.0f, 0 },  { 0.5f, 2 },  { 0.4f, 2 }, { 0.3999f, 1 },
                           { 0.6f, 3 },   { 0.25f, 1 }, { 0.75f, 3 } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.value);
        automate (visibleVoice, c.value);

        for (int k = 0; k < 5; ++k)
        {
            EXPECT_EQ (button (k).getCurrentChoice(), c.choice);
            EXPECT_EQ (button (k).isSelected(), k == c.choice);
        }
    }

    // setChoice reads the current choice at once.
    automate (visibleVoice, 0.2f);
    // A button added later reads the current value at once: 0.2 maps to choice 1, not its own 3,
    // so it is not selected.
    auto* late = add (std::make_unique<ProbeRadio>(), { visibleVoice }, { 150, 50, 17, 20 });
    late->setChoice (3, 4);
    EXPECT_EQ (late->getCurrentChoice(), 1);
    EXPECT_FALSE (late->isSelected());
}

TEST_F (RadioTest, SelectingAChoiceSetsItsValueAsOneUndoStep)
{
    const auto stepsBefore = undoSteps();

    click (button (3), centre);

    // Button 3 of a list whose largest index is 4 sets 3 / 4.
    EXPECT_FLOAT_EQ (core.getValue (visibleVoice), 0.75f);
    EXPECT_TRUE (button (3).isSelected());
    EXPECT_EQ (undoSteps(), stepsBefore + 1);
    EXPECT_EQ (host.begins[visibleVoice], 1);
    EXPECT_EQ (host.ends[visibleVoice], 1);

    deliver();
    for (int k = 0; k < 5; ++k)
        EXPECT_EQ (button (k).isSelected(), k == 3) << k;

    const auto image = snapshot (*root);
    // The column is the middle of button 3 in root coordinates (10 + 66 + 8), and row 20 is the
    // buttons' middle row (10 + 10).
    EXPECT_EQ (image.getPixelAt (10 + 22 * 3 + 8, 20), juce::Colour (juce::Colours::white));
    EXPECT_EQ (image.getPixelAt (10 + 8, 20), juce::Colour (juce::Colours::black));
}

TEST_F (RadioTest, QuickSelectionsStaySeparateUndoSteps)
{
    const auto stepsBefore = undoSteps();

    click (button (1), centre);
    click (button (2), centre);

    EXPECT_FLOAT_EQ (core.getValue (visibleVoice), 0.5f);
    // Two separate steps, so one undo goes back only to button 1's value of 1 / 4.
    EXPECT_EQ (undoSteps(), stepsBefore + 2) << "no melding for radio groups";
    EXPECT_EQ (host.begins[visibleVoice], 2);
    EXPECT_EQ (host.ends[visibleVoice], 2);

    core.undo();
    deliver();
    EXPECT_FLOAT_EQ (core.getValue (visibleVoice), 0.25f);
    EXPECT_TRUE (button (1).isSelected());
}

TEST_F (RadioTest, CtrlPressSelectsTheDefaultThroughAnAction)
{
    automate (visibleVoice, 1.0f);
    const auto stepsBefore = undoSteps();

    // The default of visible voice is 0, so a ctrl-click on button 2 sets 0 and not 0.5.
    click (button (2), centre, ctrl);

    EXPECT_FLOAT_EQ (core.getValue (visibleVoice), 0.0f) << "the default, not the button's own choice";
    EXPECT_EQ (button (2).getCurrentChoice(), 0);
    EXPECT_EQ (undoSteps(), stepsBefore + 1);
    EXPECT_EQ (host.begins[visibleVoice], 1);
    EXPECT_EQ (host.openGestures(), 0);
}

TEST_F (RadioTest, ReleasingOutsideKeepsTheChoice)
{
    automate (visibleVoice, 0.25f);

    hover (button (4), centre);
    mouse (button (4), centre, left);
    // The press stays down while dragged away from the button and is then released there.
    mouse (button (4), { 100, 120 }, left);
    mouse (button (4), { 100, 120 }, {});
    pump (10);

    EXPECT_FLOAT_EQ (core.getValue (visibleVoice), 0.25f);
    EXPECT_EQ (button (4).getCurrentChoice(), 1);
    EXPECT_EQ (host.openGestures(), 0);
}

TEST_F (RadioTest, AButtonWithoutAChoiceListChangesNothing)
{
    // Never given its choice: its largest index is 0, so there is no value to set.
    auto* lone = add (std::make_unique<ProbeRadio>(), { visibleVoice }, { 150, 50, 17, 20 });
    automate (visibleVoice, 0.5f);
    const auto stepsBefore = undoSteps();

    // With a largest index of 0 the button has no value to set, so no undo step and no gesture
    // begin are recorded.
    click (*lone, centre);

    EXPECT_FLOAT_EQ (core.getValue (visibleVoice), 0.5f);
    EXPECT_EQ (undoSteps(), stepsBefore);
    EXPECT_EQ (host.totalBegins(), 0);
}
