/*
 * Tests ToggleButtonBase through a Probe that paints blue while down and black otherwise, so a
 * snapshot shows the pressed state. Each Probe is bound to gridVertLock and wired by the fixture's
 * factory, so a click toggles that parameter, opens and ends a host gesture and adds undo steps.
 * The tests press the button and then disable it, hide it, delete it or close its window. They
 * check that no gesture stays open and that the next press still works.
 */
#include "editor/controls/ToggleButtonBase.h"
#include "tests/editor/controls/ControlsTestSupport.h"

using namespace controlstest;

namespace
{
struct Probe : ToggleButtonBase
{
    void paint (juce::Graphics& g) override { g.fillAll (isDown() ? juce::Colours::blue : juce::Colours::black); }
};

constexpr int gridVertLock = ParameterIndex::gridVertLock;

struct ButtonBaseTest : ControlsTest
{
    Probe& makeProbe()
    {
        // Placed at 10,10 with size 40 by 20, so the centre point 20,10 lies inside it in its own
        // coordinates.
        auto* probe = add (std::make_unique<Probe>(), { gridVertLock }, { 10, 10, 40, 20 });
        pump (30);
        return *probe;
    }

    const juce::Point<int> centre { 20, 10 };
};
} // namespace

TEST_F (ButtonBaseTest, InsetsAreLimitedToWhatIsLeft)
{
    auto& probe = makeProbe();
    // The odd size 29 by 19 makes the clamped results below easy to tell apart.
    probe.setSize (29, 19);

    struct Case
    {
        int top, right, bottom, left;
        juce::Rectangle<int> content;
    };
    // Insets are clamped so content never goes negative. With left 10 and right 40 on width 29,
    // the right inset gets only the 19 that remain, giving width 0 at x 10. Top 30 on height 19
    // leaves y 19 and height 0, and negative insets count as 0.
    const Case cases[] = {
        { 0, 0, 0, 0, { 0, 0, 29, 19 } },   { 2, 3, 4, 5, { 5, 2, 21, 13 } },  { 0, 40, 0, 10, { 10, 0, 0, 19 } },
        { 30, 0, 5, 0, { 0, 19, 29, 0 } },  { 0, 0, 0, 50, { 29, 0, 0, 19 } }, { 10, 0, 12, 0, { 0, 10, 29, 0 } },
        { -3, 0, 0, -2, { 0, 0, 29, 19 } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << c.top << " " << c.right << " " << c.bottom << " " << c.left);
        probe.setInsets (c.top, c.right, c.bottom, c.left);
        EXPECT_EQ (probe.getContentBounds(), c.content);
    }
}

TEST_F (ButtonBaseTest, OnlyTheLeftButtonOfAnEnabledButtonPresses)
{
    auto& probe = makeProbe();

    // A move with no buttons, then an event carrying only the right button, which must not press.
    mouse (probe, centre, {});
    mouse (probe, centre, juce::ModifierKeys (juce::ModifierKeys::rightButtonModifier));
    EXPECT_FALSE (probe.isDown());
    mouse (probe, centre, {});
    pump (10);

    // A disabled button ignores a full click: no down state, no value change and no gesture.
    probe.setEnabled (false);
    click (probe, centre);
    EXPECT_FALSE (probe.isDown());

    EXPECT_FLOAT_EQ (core.getValue (gridVertLock), 0.0f);
    EXPECT_EQ (host.totalBegins(), 0);

    probe.setEnabled (true);
    click (probe, centre);
    EXPECT_FLOAT_EQ (core.getValue (gridVertLock), 1.0f);
}

TEST_F (ButtonBaseTest, DisabledWhileHeldItComesUpAndTheNextPressWorks)
{
    auto& probe = makeProbe();

    hover (probe, centre);
    mouse (probe, centre, left);
    ASSERT_TRUE (probe.isDown());
    // Disabling while held drops the press at once, and the snapshot shows black, the Probe's up
    // colour.
    probe.setEnabled (false);
    EXPECT_FALSE (probe.isDown());
    EXPECT_EQ (snapshot (probe).getPixelAt (5, 5), juce::Colour (juce::Colours::black));
    mouse (probe, centre, {});
    pump (10);
    EXPECT_EQ (host.totalBegins(), 0) << "no click on a disabled button";

    probe.setEnabled (true);
    click (probe, centre);
    EXPECT_FLOAT_EQ (core.getValue (gridVertLock), 1.0f) << "the release freed the button for the next press";
}

TEST_F (ButtonBaseTest, DeletedWhilePressedLeavesNoGestureOpen)
{
    // Runs once plain and once with Ctrl, where the press itself performs a reset and adds one
    // undo step.
    for (const auto mods : { juce::ModifierKeys(), ctrl })
    {
        auto& probe = makeProbe();
        const auto stepsBefore = undoSteps();

        hover (probe, centre, mods);
        mouse (probe, centre, mods.withFlags (juce::ModifierKeys::leftButtonModifier));
        // Deletes the widget while the button is down; the release that follows goes to the root.
        delete &probe;
        mouse (*root, centre, mods);
        // mouse() leaves the modifiers it was given set globally, so they are cleared before the
        // next round.
        juce::ModifierKeys::currentModifiers = {};
        pump (10);

        EXPECT_EQ (host.openGestures(), 0);
        EXPECT_EQ (undoSteps(), stepsBefore + (mods.isCtrlDown() ? 1 : 0))
            << "only the Ctrl reset was performed, at the press";
    }
}

TEST_F (ButtonBaseTest, HiddenWhilePressedForgetsThePress)
{
    auto& probe = makeProbe();

    hover (probe, centre);
    mouse (probe, centre, left);
    ASSERT_TRUE (probe.isDown());
    probe.setVisible (false);
    EXPECT_FALSE (probe.isDown());
    // The release happens away from the hidden button, at a point of the root.
    mouse (*root, { 200, 150 }, {});
    pump (10);

    probe.setVisible (true);
    click (probe, centre);
    EXPECT_FLOAT_EQ (core.getValue (gridVertLock), 1.0f);
    EXPECT_EQ (host.openGestures(), 0);
}

TEST_F (ButtonBaseTest, ClosingTheWindowMidPressLeavesNoGestureOpen)
{
    auto& probe = makeProbe();
    hover (probe, centre, ctrl);
    mouse (probe, centre, ctrl.withFlags (juce::ModifierKeys::leftButtonModifier));
    juce::ModifierKeys::currentModifiers = {};

    // Destroys window and root while Ctrl and the left button are still held.
    shown.reset();
    root.reset();
    pump (20);

    EXPECT_EQ (host.openGestures(), 0);
    EXPECT_EQ (factory.getNumRecorded(), 0);
}

TEST_F (ButtonBaseTest, AButtonWithoutServicesDoesNothingOnAClick)
{
    // Made by its maker but never wired by a factory: no reader, changer or action handler.
    auto made = createWexButton();
    auto* button = dynamic_cast<ToggleButtonBase*> (made.get());
    ASSERT_NE (button, nullptr);
    // The maker gives the button a 29 by 19 size at 0,0; moving it keeps the click point 14,9
    // inside the root.
    EXPECT_EQ (button->getBounds(), juce::Rectangle<int> (0, 0, 29, 19));
    button->setTopLeftPosition (100, 100);
    root->addAndMakeVisible (made.release());

    // With nothing to read back, it only shows the click; without a default, Ctrl keeps it.
    click (*button, { 14, 9 });
    EXPECT_TRUE (button->getToggleState());
    click (*button, { 14, 9 }, ctrl);
    EXPECT_TRUE (button->getToggleState());

    EXPECT_EQ (host.totalBegins(), 0);
    EXPECT_EQ (factory.getNumRecorded(), 0);
}
