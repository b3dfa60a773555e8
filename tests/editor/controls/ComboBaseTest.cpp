/*
 * Tests ComboBase through ProbeCombo, bound either to the three-step trackChannel or to the
 * continuous grainSize. The fixture wires each combo into a real core, so the tests check the
 * choice shown for a value, the menu of choices, choosing from the open menu by keys, the Ctrl
 * reset and wheel steps. They also check that a dismissed menu, or a combo deleted while its menu
 * is open, changes nothing. Values reach a combo only after automate waits for the parameter
 * broadcaster.
 */
#include "editor/controls/ComboBase.h"
#include "tests/editor/controls/ControlsTestSupport.h"

using namespace controlstest;

namespace
{
struct ProbeCombo : ComboBase
{
    void paint (juce::Graphics& g) override { g.fillAll (juce::Colours::darkgrey); }
};

constexpr int trackChannel = ParameterIndex::trackChannel; // "Left", "Mix", "Right"; default 0
constexpr int grainSize = ParameterIndex::grainSize;       // continuous

struct MenuEntry
{
    int id;
    juce::String text;
    bool enabled;
    bool ticked;
};

std::vector<MenuEntry> entriesOf (const juce::PopupMenu& menu)
{
    std::vector<MenuEntry> entries;
    // Not recursive: only top-level items are listed.
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
        entries.push_back ({ it.getItem().itemID, it.getItem().text, it.getItem().isEnabled, it.getItem().isTicked });
    return entries;
}

/** The window of the open menu, or null. */
juce::Component* openMenu()
{
    if (auto* modal = juce::Component::getCurrentlyModalComponent())
        return modal;
    return nullptr;
}

struct ComboTest : ControlsTest
{
    ProbeCombo& makeCombo (int index)
    {
        // Placed at 20,20 with size 80 by 22, so centre 40,11 is its middle.
        auto* combo = add (std::make_unique<ProbeCombo>(), { index }, { 20, 20, 80, 22 });
        pump (30);
        return *combo;
    }

    /** Menus close themselves while no component of the process has the focus. */
    void focusWindow()
    {
        // The root must accept focus before focus() can give it focus.
        root->setWantsKeyboardFocus (true);
        ASSERT_TRUE (focus (*root));
    }

    // Runs before the fixture's destructor deletes the window, so any menu a test left open is
    // closed first.
    ~ComboTest() override
    {
        juce::PopupMenu::dismissAllActiveMenus();
        pump (20);
    }

    const juce::Point<int> centre { 40, 11 };
};
} // namespace

TEST_F (ComboTest, TheChoiceOfAValueAmongTheSteps)
{
    auto& combo = makeCombo (trackChannel);

    struct Case
    {
        float value;
        int choice;
    };
    // choice = min(2, trunc(3 v)).
    const Case cases[] = { { 0.5f, 1 },  { 0.0f, 0 },  { 1.0f, 2 },  { 0.33f, 0 },
                           { 0.34f, 1 }, { 0.66f, 1 }, { 0.67f, 2 }, { 0.999f, 2 } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.value);
        automate (trackChannel, c.value);
        // For example, 0.66 gives 3 * 0.66 = 1.98, truncated to 1, and 1.0 gives 3, capped at 2.
        EXPECT_EQ (combo.getCurrentChoice(), c.choice);
    }

    automate (trackChannel, 0.5f);
    EXPECT_EQ (makeCombo (trackChannel).getCurrentChoice(), 1) << "read when the factory wires it";
}

TEST_F (ComboTest, TheMenuListsEveryChoiceWithTheCurrentOneTicked)
{
    auto& combo = makeCombo (trackChannel);
    automate (trackChannel, 0.5f);

    // At 0.5 the current choice is 1, so only the middle item is ticked. Ids start at 1 because
    // JUCE reports 0 for a dismissed menu.
    const auto entries = entriesOf (combo.createChoiceMenu());
    ASSERT_EQ (entries.size(), 3u);
    const char* const texts[] = { "Left", "Mix", "Right" };
    for (int k = 0; k < 3; ++k)
    {
        SCOPED_TRACE (k);
        EXPECT_EQ (entries[static_cast<size_t> (k)].id, k + 1);
        EXPECT_EQ (entries[static_cast<size_t> (k)].text, texts[k]);
        EXPECT_TRUE (entries[static_cast<size_t> (k)].enabled);
        EXPECT_EQ (entries[static_cast<size_t> (k)].ticked, k == 1);
    }
}

TEST_F (ComboTest, ChoosingTheThirdItemIsOneUndoStepToTheLastValue)
{
    auto& combo = makeCombo (trackChannel);
    focusWindow();
    automate (trackChannel, 0.5f);
    const auto stepsBefore = undoSteps();

    hover (combo, centre);
    mouse (combo, centre, left);
    EXPECT_TRUE (combo.isPressed());
    // The press opens the menu asynchronously, so messages are pumped until it becomes modal.
    ASSERT_TRUE (pumpUntil ([] { return openMenu() != nullptr; }));

    // The open menu takes the keys: three steps down highlight the third item.
    auto* menu = openMenu();
    for (int i = 0; i < 3; ++i)
        menu->keyPressed (juce::KeyPress (juce::KeyPress::downKey));
    menu->keyPressed (juce::KeyPress (juce::KeyPress::returnKey));
    // Choice 2 of three steps is value 1.0; waiting for it shows that the menu's result was
    // applied.
    ASSERT_TRUE (pumpUntil ([&] { return core.getValue (trackChannel) == 1.0f; }));

    EXPECT_EQ (combo.getCurrentChoice(), 2);
    EXPECT_FALSE (combo.isPressed());
    // The choice is one action with a single begin and a single end gesture.
    EXPECT_EQ (undoSteps(), stepsBefore + 1);
    EXPECT_EQ (host.begins[trackChannel], 1);
    EXPECT_EQ (host.ends[trackChannel], 1);

    // The release after the menu closed must not begin another gesture.
    mouse (combo, centre, {});
    EXPECT_EQ (host.openGestures(), 0);
}

TEST_F (ComboTest, ADismissedMenuChangesNothing)
{
    auto& combo = makeCombo (trackChannel);
    focusWindow();
    const auto stepsBefore = undoSteps();

    hover (combo, centre);
    mouse (combo, centre, left);
    ASSERT_TRUE (pumpUntil ([] { return openMenu() != nullptr; }));
    // Returns true only because a menu was open to dismiss.
    EXPECT_TRUE (juce::PopupMenu::dismissAllActiveMenus());
    pump (50);
    mouse (combo, centre, {});

    EXPECT_FALSE (combo.isPressed());
    // Nothing was automated, so the default choice 0 remains.
    EXPECT_EQ (combo.getCurrentChoice(), 0);
    EXPECT_EQ (undoSteps(), stepsBefore);
    EXPECT_EQ (host.totalBegins(), 0);
}

TEST_F (ComboTest, CtrlPressResetsWithoutAMenu)
{
    auto& combo = makeCombo (trackChannel);
    automate (trackChannel, 1.0f);
    const auto stepsBefore = undoSteps();

    hover (combo, centre, ctrl);
    // With Ctrl held, the press sets trackChannel from 1.0 back to its default 0 directly, and no
    // menu opens.
    mouse (combo, centre, ctrl.withFlags (juce::ModifierKeys::leftButtonModifier));

    EXPECT_FLOAT_EQ (core.getValue (trackChannel), 0.0f);
    EXPECT_EQ (combo.getCurrentChoice(), 0);
    EXPECT_TRUE (combo.isPressed()) << "pressed until the mouse comes up";
    EXPECT_FALSE (juce::PopupMenu::dismissAllActiveMenus()) << "no menu opened";

    mouse (combo, centre, ctrl);
    // Clears the Ctrl that mouse() left in the global modifiers.
    juce::ModifierKeys::currentModifiers = {};
    EXPECT_FALSE (combo.isPressed());
    EXPECT_EQ (undoSteps(), stepsBefore + 1);
    EXPECT_EQ (host.begins[trackChannel], 1);
    EXPECT_EQ (host.openGestures(), 0);
}

TEST_F (ComboTest, TheWheelStepsThroughTheChoices)
{
    auto& combo = makeCombo (trackChannel);
    hover (combo, centre);

    struct Step
    {
        float deltaY;
        int choice;
    };
    // Down (negative) moves to the next choice, up to the previous; at either end an action with
    // equal values is still performed.
    const Step steps[] = { { -0.2f, 1 }, { -0.2f, 2 }, { -0.2f, 2 }, { 0.2f, 1 }, { 0.2f, 0 }, { 0.2f, 0 } };

    const auto stepsBefore = undoSteps();
    int expectedBegins = 0;
    for (const auto& step : steps)
    {
        SCOPED_TRACE (step.deltaY);
        // A negative deltaY moves to the next choice. Choice 2 maps to value 2 / 2 = 1.0, as
        // checked below.
        wheel (combo, centre, 0.0f, step.deltaY);
        ++expectedBegins;

        EXPECT_EQ (combo.getCurrentChoice(), step.choice);
        EXPECT_FLOAT_EQ (core.getValue (trackChannel), static_cast<float> (step.choice) / 2.0f);
        EXPECT_EQ (host.begins[trackChannel], expectedBegins);
    }
    EXPECT_EQ (host.openGestures(), 0);
    EXPECT_EQ (undoSteps(), stepsBefore + 1) << "quick wheel steps meld into one undo step";
}

TEST_F (ComboTest, ShiftTurnsTheSidewaysWheelIntoStepsAndASidewaysSwipeAloneIsNoStep)
{
    auto& combo = makeCombo (trackChannel);
    const auto now = juce::Time::getCurrentTime();
    // Builds a mouse event aimed at the combo with the given modifiers, so mouseWheelMove can be
    // called directly without the window peer.
    auto event = [&] (juce::ModifierKeys mods) {
        return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), centre.toFloat(), mods,
                                 juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                                 juce::MouseInputSource::defaultRotation, juce::MouseInputSource::defaultTiltX,
                                 juce::MouseInputSource::defaultTiltY, &combo, &combo, now, centre.toFloat(), now, 1,
                                 false);
    };
    juce::MouseWheelDetails sideways {};
    sideways.deltaX = -0.3f;

    // With Shift, the negative sideways delta counts as one step down, moving from choice 0 to 1.
    combo.mouseWheelMove (event (juce::ModifierKeys (juce::ModifierKeys::shiftModifier)), sideways);
    EXPECT_EQ (combo.getCurrentChoice(), 1);
    EXPECT_EQ (host.begins[trackChannel], 1);

    combo.mouseWheelMove (event ({}), sideways);
    EXPECT_EQ (combo.getCurrentChoice(), 1);
    EXPECT_EQ (host.begins[trackChannel], 1) << "no step, no action";
}

TEST_F (ComboTest, DeletedWhileItsMenuIsOpenChangesNothing)
{
    auto& combo = makeCombo (trackChannel);
    focusWindow();
    const auto stepsBefore = undoSteps();

    hover (combo, centre);
    mouse (combo, centre, left);
    ASSERT_TRUE (pumpUntil ([] { return openMenu() != nullptr; }));
    auto* menu = openMenu();
    menu->keyPressed (juce::KeyPress (juce::KeyPress::downKey));

    // Deletes the combo while its menu is open with an item highlighted; dismissing afterwards
    // must not reach it.
    delete &combo;
    pump (100);
    juce::PopupMenu::dismissAllActiveMenus();
    pump (50);
    mouse (*root, centre, {});

    EXPECT_EQ (undoSteps(), stepsBefore);
    EXPECT_EQ (host.totalBegins(), 0);
    EXPECT_FLOAT_EQ (core.getValue (trackChannel), 0.0f);
}

TEST_F (ComboTest, AContinuousParameterOffersNoList)
{
    auto& combo = makeCombo (grainSize);
    const auto value = core.getValue (grainSize);

    // A continuous parameter gives an empty menu. Clicking then opens nothing, and the wheel and
    // Ctrl-click leave the value and gestures untouched.
    EXPECT_EQ (combo.createChoiceMenu().getNumItems(), 0);
    click (combo, centre);
    EXPECT_FALSE (juce::PopupMenu::dismissAllActiveMenus());
    wheel (combo, centre, 0.0f, -0.2f);
    click (combo, centre, ctrl);

    EXPECT_FLOAT_EQ (core.getValue (grainSize), value);
    EXPECT_EQ (host.totalBegins(), 0);
}
