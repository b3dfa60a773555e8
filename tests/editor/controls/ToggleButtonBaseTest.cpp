/*
 * Tests ToggleButtonBase through a probe toggle on two boolean parameters. The checks cover when a
 * value shows as on and when a change of value causes a repaint. They also cover how clicks, drags
 * that end outside, ctrl-presses, a locked parameter and act-on-press turn into parameter values,
 * undo steps and host gesture begins and ends. The fixture adds each toggle to the root and lets
 * messages settle before it is used.
 */
#include "editor/controls/ToggleButtonBase.h"
#include "tests/editor/controls/ControlsTestSupport.h"

#include "core/params/ParameterManager.h"

using namespace controlstest;

namespace
{
/** A toggle that paints its state as a flat colour and counts its paints. */
struct ProbeToggle : ToggleButtonBase
{
    void paint (juce::Graphics& g) override
    {
        // Counts paints, so the repaint test can tell whether a parameter change led to a paint.
        ++paints;
        g.fillAll (getToggleState() ? juce::Colours::white : juce::Colours::black);
    }

    int paints = 0;
};

constexpr int gridVertLock = ParameterIndex::gridVertLock; // default off
constexpr int tempoSync = ParameterIndex::tempoSync;       // default on

struct ToggleTest : ControlsTest
{
    ProbeToggle& makeToggle (int index)
    {
        auto* toggle = add (std::make_unique<ProbeToggle>(), { index }, { 10, 10, 40, 20 });
        pump (30);
        return *toggle;
    }

    const juce::Point<int> centre { 20, 10 };
};
} // namespace

TEST_F (ToggleTest, ShowsOnFromHalfUp)
{
    auto& toggle = makeToggle (gridVertLock);

    struct Case
    {
        float value;
        bool on;
    };
    // On from 0.5 inclusive: 0.4999 shows off and 0.5 shows on.
    const Case cases[] = { { 0.5f, true },  { 0.49f, false }, { 1.0f, true },  { 0.4999f, false },
                           { 0.0f, false }, { 0.75f, true },  { 0.25f, false } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.value);
        automate (gridVertLock, c.value);
        EXPECT_EQ (toggle.getToggleState(), c.on);
    }

    // A new toggle reads its state from the parameter when the factory wires it.
    automate (gridVertLock, 0.5f);
    // Each call adds a new toggle, so these check the state a toggle reads when it is created, not
    // the first toggle being updated.
    EXPECT_TRUE (makeToggle (gridVertLock).getToggleState());
    automate (gridVertLock, 0.49f);
    EXPECT_FALSE (makeToggle (gridVertLock).getToggleState());
}

TEST_F (ToggleTest, RepaintsOnlyWhenTheShownStateChanges)
{
    auto& toggle = makeToggle (gridVertLock);
    automate (gridVertLock, 0.0f);
    pump (50);

    const auto before = toggle.paints;
    // Going from 0.0 to 0.7 crosses 0.5, so the shown state changes and a paint must follow; 0.9
    // later keeps it on, so no further paint.
    automate (gridVertLock, 0.7f);
    pump (50);
    EXPECT_TRUE (toggle.getToggleState());
    EXPECT_GT (toggle.paints, before) << "the broadcaster's change repaints the button";

    const auto afterOn = toggle.paints;
    automate (gridVertLock, 0.9f); // still on
    pump (50);
    EXPECT_EQ (toggle.paints, afterOn);

    // The toggle's middle pixel is white, the probe's colour for on.
    EXPECT_EQ (snapshot (toggle).getPixelAt (20, 10), juce::Colour (juce::Colours::white));
}

TEST_F (ToggleTest, AClickIsOneUndoStepAndOneGesture)
{
    auto& toggle = makeToggle (gridVertLock);
    const auto stepsBefore = undoSteps();

    click (toggle, centre);

    EXPECT_TRUE (toggle.getToggleState());
    // From the default of off, a click sets 1.0.
    EXPECT_FLOAT_EQ (core.getValue (gridVertLock), 1.0f);
    EXPECT_EQ (undoSteps(), stepsBefore + 1);
    EXPECT_EQ (host.begins[gridVertLock], 1);
    EXPECT_EQ (host.ends[gridVertLock], 1);
    EXPECT_EQ (host.openGestures(), 0);
    deliver();
    EXPECT_TRUE (toggle.getToggleState()) << "the notification that follows finds nothing to change";

    // Undo performs the action back inside a gesture of its own.
    core.undo();
    deliver();
    EXPECT_FLOAT_EQ (core.getValue (gridVertLock), 0.0f);
    EXPECT_FALSE (toggle.getToggleState());
    // Two gesture begins: one from the click and one from the undo.
    EXPECT_EQ (host.begins[gridVertLock], 2);
    EXPECT_EQ (host.openGestures(), 0);
}

TEST_F (ToggleTest, QuickClicksMeldIntoOneUndoStep)
{
    auto& toggle = makeToggle (gridVertLock);
    const auto stepsBefore = undoSteps();

    click (toggle, centre);
    // On and then off: the host sees two gestures, but the undo history records only one step.
    click (toggle, centre);

    EXPECT_FALSE (toggle.getToggleState());
    EXPECT_EQ (undoSteps(), stepsBefore + 1) << "melding allowed for toggles";
    EXPECT_EQ (host.begins[gridVertLock], 2);
    EXPECT_EQ (host.ends[gridVertLock], 2);
}

TEST_F (ToggleTest, ReleasingOutsideChangesNothingButIsStillOneAction)
{
    auto& toggle = makeToggle (gridVertLock);
    const auto stepsBefore = undoSteps();

    hover (toggle, centre);
    mouse (toggle, centre, left);
    EXPECT_TRUE (toggle.isDown());
    mouse (toggle, { 150, 100 }, left); // dragged away
    EXPECT_FALSE (toggle.isOver());
    mouse (toggle, { 150, 100 }, {});
    pump (10);

    EXPECT_FALSE (toggle.isDown());
    EXPECT_FALSE (toggle.getToggleState());
    EXPECT_FLOAT_EQ (core.getValue (gridVertLock), 0.0f);
    // Even with no change, the release records one undo step and one closed gesture.
    EXPECT_EQ (undoSteps(), stepsBefore + 1) << "an action from off to off";
    EXPECT_EQ (host.begins[gridVertLock], 1);
    EXPECT_EQ (host.openGestures(), 0);
}

TEST_F (ToggleTest, CtrlPressResetsToTheDefaultAtThePressAndTheReleaseDoesNotToggle)
{
    // The default of tempo sync is on, so a ctrl-press from 0 sets 1.0 already at the press.
    auto& toggle = makeToggle (tempoSync);
    automate (tempoSync, 0.0f);
    ASSERT_FALSE (toggle.getToggleState());
    const auto stepsBefore = undoSteps();

    hover (toggle, centre, ctrl);
    mouse (toggle, centre, ctrl.withFlags (juce::ModifierKeys::leftButtonModifier));

    EXPECT_TRUE (toggle.getToggleState());
    EXPECT_FLOAT_EQ (core.getValue (tempoSync), 1.0f) << "set at the press";
    EXPECT_EQ (host.begins[tempoSync], 1);
    EXPECT_EQ (host.ends[tempoSync], 1);

    mouse (toggle, centre, ctrl);
    // Clears the global modifier state, so later events do not see ctrl held.
    juce::ModifierKeys::currentModifiers = {};
    pump (10);

    EXPECT_TRUE (toggle.getToggleState());
    EXPECT_FLOAT_EQ (core.getValue (tempoSync), 1.0f);
    EXPECT_EQ (undoSteps(), stepsBefore + 1);
    EXPECT_EQ (host.begins[tempoSync], 1);
    EXPECT_EQ (host.openGestures(), 0);
}

TEST_F (ToggleTest, ALockedParameterKeepsTheButtonShowingItsValue)
{
    auto& toggle = makeToggle (gridVertLock);
    // While locked, a click leaves the value at 0, and the toggle follows the value the parameter
    // kept rather than its own click.
    core.getParameterManager().setLocked (gridVertLock, true);

    click (toggle, centre);

    EXPECT_FLOAT_EQ (core.getValue (gridVertLock), 0.0f);
    EXPECT_FALSE (toggle.getToggleState()) << "the button shows the value the parameter kept";
    EXPECT_EQ (host.openGestures(), 0);
    core.getParameterManager().setLocked (gridVertLock, false);
}

TEST_F (ToggleTest, ActOnPressTogglesAtThePress)
{
    auto& toggle = makeToggle (gridVertLock);
    // With act-on-press, the change happens at the press, and the later release inside the button
    // does not toggle it back.
    toggle.setActOnPress (true);

    hover (toggle, centre);
    mouse (toggle, centre, left);
    EXPECT_TRUE (toggle.getToggleState());
    EXPECT_FLOAT_EQ (core.getValue (gridVertLock), 1.0f);
    mouse (toggle, centre, {});
    pump (10);
    EXPECT_TRUE (toggle.getToggleState()) << "the click does not toggle again";
    EXPECT_EQ (host.begins[gridVertLock], 1);
}
