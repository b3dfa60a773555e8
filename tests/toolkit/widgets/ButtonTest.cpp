/*
 * Tests push, toggle and radio buttons by calling their mouse and key handlers directly, or by
 * routing real events through a TestWindow. Checks cover each button's visual state and the order
 * of listener callbacks. A table of MouseCase entries replays enter, move, down, drag, up and exit
 * steps on ProbeButton, checking getState after each step and the collected log at the end.
 * Separate tests cover pointer capture, a button deleted by its own listener, the Return key, the
 * focus mark, toggle notifications, and radio group exclusion among siblings.
 */
#include "tests/toolkit/widgets/WidgetTestSupport.h"
#include "toolkit/widgets/PushButton.h"
#include "toolkit/widgets/RadioButton.h"
#include "toolkit/widgets/ToggleButton.h"

#include <functional>
#include <memory>

using namespace widgettest;

namespace
{
/** A push button whose shape is the left three quarters of its bounds, so that presses on the
    right quarter land in the bounds but off the shape. */
class ProbeButton : public brel::PushButton, public brel::PushButton::Listener
{
public:
    explicit ProbeButton (EventLog& l) : log (l)
    {
        setSize (40, 20);
        // The button listens to itself so every callback goes into the log it shares with the
        // test.
        addListener (this);
    }

    ~ProbeButton() override { removeListener (this); }

    bool isOverShape (juce::Point<int> p) override { return p.x < 30; }
    void paint (juce::Graphics&) override {}

    void pushButtonPressed (brel::PushButton*) override { log.add ("pressed"); }
    void pushButtonClicked (brel::PushButton*) override { log.add ("clicked"); }
    void pushButtonReleased (brel::PushButton*) override { log.add ("released"); }

    /** Makes another pointer hold the button, as a second finger would. */
    void holdByOtherPointer() { getPointerCapture().capture (7); }

    EventLog& log;
};

// Each kind picks which mouse handler play() calls.
enum class Kind
{
    enter,
    move,
    down,
    drag,
    up,
    exit
};

struct Step
{
    Kind kind;
    juce::Point<int> position;
    juce::ModifierKeys mods;
    // The state getState() must report right after this step is played.
    brel::Button::State stateAfter;
};

struct MouseCase
{
    const char* name;
    bool enabled;
    // When true, another pointer captures the button before any step runs.
    bool otherPointerHolds;
    std::vector<Step> steps;
    std::vector<std::string> events;
};

// Builds one event from the step's position and modifiers plus the current press point, then
// dispatches it to the matching handler.
void play (ProbeButton& b, const Step& s, juce::Point<int> downAt)
{
    const auto e = mouseAt (b, s.position, s.mods, downAt);

    switch (s.kind)
    {
        case Kind::enter:
            b.mouseEnter (e);
            break;
        case Kind::move:
            b.mouseMove (e);
            break;
        case Kind::down:
            b.mouseDown (e);
            break;
        case Kind::drag:
            b.mouseDrag (e);
            break;
        case Kind::up:
            b.mouseUp (e);
            break;
        case Kind::exit:
            b.mouseExit (e);
            break;
    }
}

// inside lies on the shape; offShape is within the 40-pixel width but at x >= 30, so off the
// shape; outside is beyond the bounds.
const juce::Point<int> inside { 10, 10 }, offShape { 35, 10 }, outside { 60, 10 };
constexpr auto normal = brel::Button::normal;
constexpr auto over = brel::Button::over;
constexpr auto down = brel::Button::down;

// In the right-press case, the closing left click must work, which shows that the right release
// freed the capture. In the off-shape case, the release reports "released" even though no
// "pressed" came before it.
const std::vector<MouseCase> mouseCases {
    { "click inside: pressed, clicked, released in that order",
      true,
      false,
      { { Kind::enter, inside, noButtons, over },
        { Kind::down, inside, leftButton, down },
        { Kind::up, inside, leftButton, over } },
      { "pressed", "clicked", "released" } },
    { "dragging out keeps the down look; releasing outside releases without a click",
      true,
      false,
      { { Kind::enter, inside, noButtons, over },
        { Kind::down, inside, leftButton, down },
        { Kind::drag, outside, leftButton, down },
        { Kind::up, outside, leftButton, normal } },
      { "pressed", "released" } },
    { "dragging out and back in clicks",
      true,
      false,
      { { Kind::down, inside, leftButton, down },
        { Kind::drag, outside, leftButton, down },
        { Kind::drag, inside, leftButton, down },
        { Kind::up, inside, leftButton, over } },
      { "pressed", "clicked", "released" } },
    { "a right press captures and calls nothing; its drag shows over or normal; its release frees the hold",
      true,
      false,
      { { Kind::enter, inside, noButtons, over },
        { Kind::down, inside, rightButton, over },
        { Kind::drag, outside, rightButton, normal },
        { Kind::drag, inside, rightButton, over },
        { Kind::up, inside, rightButton, over },
        { Kind::down, inside, leftButton, down },
        { Kind::up, inside, leftButton, over } },
      { "pressed", "clicked", "released" } },
    { "a press off the shape does nothing but its release still releases",
      true,
      false,
      { { Kind::move, offShape, noButtons, normal },
        { Kind::down, offShape, leftButton, normal },
        { Kind::up, inside, leftButton, over } },
      { "released" } },
    { "moving over and off the shape, then leaving",
      true,
      false,
      { { Kind::enter, inside, noButtons, over },
        { Kind::move, offShape, noButtons, normal },
        { Kind::move, inside, noButtons, over },
        { Kind::exit, outside, noButtons, normal } },
      {} },
    { "a disabled button ignores everything",
      false,
      false,
      { { Kind::enter, inside, noButtons, normal },
        { Kind::down, inside, leftButton, normal },
        { Kind::up, inside, leftButton, normal } },
      {} },
    { "while another pointer holds the button, this pointer's press, drag and release are ignored",
      true,
      true,
      { { Kind::enter, inside, noButtons, over },
        { Kind::down, inside, leftButton, over },
        { Kind::drag, outside, leftButton, over },
        { Kind::up, inside, leftButton, over } },
      {} },
    { "repeated clicks each report the whole sequence",
      true,
      false,
      { { Kind::down, inside, leftButton, down },
        { Kind::up, inside, leftButton, over },
        { Kind::down, inside, leftButton, down },
        { Kind::up, inside, leftButton, over } },
      { "pressed", "clicked", "released", "pressed", "clicked", "released" } },
};
} // namespace

TEST (ButtonMouse, TableOfEventSequences)
{
    for (const auto& c : mouseCases)
    {
        SCOPED_TRACE (c.name);
        EventLog log;
        ProbeButton b (log);
        b.setEnabled (c.enabled);

        // The hold must be in place before any step, so the test pointer never gets the capture.
        if (c.otherPointerHolds)
            b.holdByOtherPointer();

        juce::Point<int> downAt;
        int index = 0;

        for (const auto& s : c.steps)
        {
            SCOPED_TRACE ("step " + std::to_string (index++));

            // downAt changes only on a press, so later drags and releases carry that press point;
            // steps before any press use (0,0).
            if (s.kind == Kind::down)
                downAt = s.position;

            play (b, s, downAt);
            EXPECT_EQ (b.getState(), s.stateAfter);
        }

        EXPECT_EQ (log.events, c.events);
    }
}

TEST (ButtonMouse, TheHoldingPointerIsFreedOnlyByItsOwnRelease)
{
    EventLog log;
    ProbeButton b (log);

    b.mouseDown (mouseAt (b, inside, leftButton));
    EXPECT_EQ (log.events, (std::vector<std::string> { "pressed" }));

    // A second mouse-down of the same pointer without a release in between changes nothing.
    b.mouseDown (mouseAt (b, inside, leftButton));
    EXPECT_EQ (log.events.size(), 1u);

    b.mouseUp (mouseAt (b, inside, leftButton));
    b.mouseDown (mouseAt (b, inside, leftButton));
    EXPECT_EQ (log.events, (std::vector<std::string> { "pressed", "clicked", "released", "pressed" }));
}

// The listener owns the button and deletes it inside the chosen callback. For "pressed", the
// release is never sent: d counts 1 call and second none. For "clicked", d counts pressed and
// clicked while second received only pressed, and nobody gets "released".
TEST (ButtonMouse, AButtonDeletedByItsListenerDuringAClickIsNotTouchedAgain)
{
    for (const auto* when : { "pressed", "clicked" })
    {
        SCOPED_TRACE (when);

        struct Deleter : brel::PushButton::Listener
        {
            std::string when;
            std::unique_ptr<brel::PushButton> owned;
            int calls = 0;

            void pushButtonPressed (brel::PushButton*) override { maybeDelete ("pressed"); }
            void pushButtonClicked (brel::PushButton*) override { maybeDelete ("clicked"); }
            void pushButtonReleased (brel::PushButton*) override { ++calls; }

            void maybeDelete (const char* now)
            {
                ++calls;

                if (when == now)
                    owned.reset();
            }
        };

        struct Plain : brel::PushButton
        {
            void paint (juce::Graphics&) override {}
        };

        Deleter d;
        d.when = when;
        d.owned = std::make_unique<Plain>();
        auto* b = d.owned.get();
        b->setSize (20, 20);
        b->addListener (&d);

        // A second listener after the deleting one must not be reached through a dead list.
        Deleter second;
        b->addListener (&second);

        // juce::Component::SafePointer becomes null when the component is deleted, which tells the
        // test whether mouseUp may still be called.
        const juce::Component::SafePointer<brel::PushButton> safe (b);
        b->mouseDown (mouseAt (*b, { 5, 5 }, leftButton));

        if (safe != nullptr)
            b->mouseUp (mouseAt (*b, { 5, 5 }, leftButton));

        EXPECT_EQ (safe, nullptr);
        // Plain has no size from its constructor; its 20x20 size is set above so (5,5) lands
        // inside it.
        EXPECT_EQ (d.calls, std::string (when) == "pressed" ? 1 : 2);
        EXPECT_EQ (second.calls, std::string (when) == "pressed" ? 0 : 1);
    }
}

TEST (ButtonKeys, ReturnClicksAnEnabledButtonAlone)
{
    struct KeyCase
    {
        juce::KeyPress key;
        bool enabled;
        bool consumed;
        std::vector<std::string> events;
    };

    // Return with or without Shift clicks an enabled button. A disabled button, Space and other
    // keys are not consumed and log nothing.
    const std::vector<KeyCase> cases {
        { juce::KeyPress (juce::KeyPress::returnKey), true, true, { "clicked" } },
        { juce::KeyPress (juce::KeyPress::returnKey, juce::ModifierKeys::shiftModifier, 0), true, true, { "clicked" } },
        { juce::KeyPress (juce::KeyPress::returnKey), false, false, {} },
        { juce::KeyPress (juce::KeyPress::spaceKey), true, false, {} },
        { juce::KeyPress ('a'), true, false, {} },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.key.getTextDescription().toStdString() + (c.enabled ? " enabled" : " disabled"));
        EventLog log;
        ProbeButton b (log);
        b.setEnabled (c.enabled);

        EXPECT_EQ (b.keyPressed (c.key), c.consumed);
        EXPECT_EQ (log.events, c.events);
        // A keyboard click never leaves the button in the down state.
        EXPECT_EQ (b.getState(), normal);
    }
}

TEST (ButtonWindow, RealDispatchPlaysTheClickSequenceAndTheReturnKey)
{
    TestWindow window (200, 100);
    EventLog log;
    ProbeButton b (log);
    b.setTopLeftPosition (10, 10);
    // The window routes real events; its coordinates are offset by the button's (10,10), so
    // (15,15) is (5,5) inside the shape.
    window.addAndMakeVisible (b);

    window.mouse ({ 15, 15 }, noButtons);
    EXPECT_EQ (b.getState(), over);

    window.mouse ({ 15, 15 }, leftButton);
    EXPECT_EQ (b.getState(), down);

    // Dragging out of the button keeps the down state, as in the table; coming back to (16,16) and
    // releasing there gives a full click.
    window.mouse ({ 100, 50 }, leftButton);
    EXPECT_EQ (b.getState(), down);

    window.mouse ({ 16, 16 }, leftButton);
    window.mouse ({ 16, 16 }, noButtons);
    EXPECT_EQ (log.events, (std::vector<std::string> { "pressed", "clicked", "released" }));
    EXPECT_EQ (b.getState(), over);

    window.mouse ({ 150, 80 }, noButtons);
    EXPECT_EQ (b.getState(), normal);

    log.clear();
    // Return reaches the button through the window only after the button has focus.
    ASSERT_TRUE (focusOn (b));
    EXPECT_TRUE (window.key (juce::KeyPress (juce::KeyPress::returnKey)));
    EXPECT_EQ (log.events, (std::vector<std::string> { "clicked" }));
    window.removeChildComponent (&b);
}

TEST (ButtonFocus, TheFocusMarkShowsOnlyWhenTheFocusCameByTab)
{
    TestWindow window (200, 100);
    EventLog log;
    ProbeButton first (log), second (log);
    first.setTopLeftPosition (10, 10);
    second.setTopLeftPosition (60, 10);
    window.addAndMakeVisible (first);
    window.addAndMakeVisible (second);

    // Focus given directly does not show the mark; moving to the next sibling, as Tab does, shows
    // it on the new owner and removes it from the old one.
    ASSERT_TRUE (focusOn (first));
    EXPECT_FALSE (first.isShowingFocus());

    first.moveKeyboardFocusToSibling (true);
    ASSERT_TRUE (second.hasKeyboardFocus (false));
    EXPECT_TRUE (second.isShowingFocus());
    EXPECT_FALSE (first.isShowingFocus());

    // Disabling the focused button hides its mark.
    second.setEnabled (false);
    EXPECT_FALSE (second.isShowingFocus());

    window.removeChildComponent (&first);
    window.removeChildComponent (&second);
}

namespace
{
// Holds its own log and listens to itself, so toggle callbacks are recorded in the order they
// fire.
struct ToggleProbe : brel::ToggleButton, brel::ToggleButton::Listener
{
    EventLog log;

    ToggleProbe()
    {
        setSize (20, 20);
        addListener (this);
    }

    void paint (juce::Graphics&) override {}
    void toggleButtonClicked (brel::ToggleButton*) override { log.add ("clicked"); }
    void toggleStateChanged (brel::ToggleButton*, bool on) override { log.add (on ? "on" : "off"); }

    // Sends a press and a release at (5,5) inside the 20x20 bounds, which is one full click.
    void click()
    {
        mouseDown (mouseAt (*this, { 5, 5 }, leftButton));
        mouseUp (mouseAt (*this, { 5, 5 }, leftButton));
    }
};
} // namespace

TEST (ToggleButton, ClicksFlipTheStateUnlessTold)
{
    ToggleProbe t;
    t.click();
    t.click();
    // Each click reports "clicked" before the new state: off to on, then back to off.
    EXPECT_EQ (t.log.events, (std::vector<std::string> { "clicked", "on", "clicked", "off" }));

    t.log.clear();
    // With toggling off, clicks and Return still report "clicked", but the state stays false.
    t.setClickingTogglesState (false);
    t.click();
    EXPECT_TRUE (t.keyPressed (juce::KeyPress (juce::KeyPress::returnKey)));
    EXPECT_EQ (t.log.events, (std::vector<std::string> { "clicked", "clicked" }));
    EXPECT_FALSE (t.getToggleState());

    t.log.clear();
    // Setting the current state again, or changing it with notification off, produces no callback;
    // only the final on-to-off change with notification on logs "off".
    t.setToggleState (false, true);
    t.setToggleState (true, false);
    EXPECT_TRUE (t.getToggleState());
    t.setToggleState (true, true);
    EXPECT_TRUE (t.log.events.empty());
    t.setToggleState (false, true);
    EXPECT_EQ (t.log.events, (std::vector<std::string> { "off" }));
}

namespace
{
struct RadioProbe : brel::RadioButton
{
    // The first argument is the group id, the second the value reported to listeners on selection.
    RadioProbe (int group, int v) : brel::RadioButton (group, v) { setSize (20, 20); }
    void paint (juce::Graphics&) override {}

    void click()
    {
        mouseDown (mouseAt (*this, { 5, 5 }, leftButton));
        mouseUp (mouseAt (*this, { 5, 5 }, leftButton));
    }
};

struct RadioLog : brel::RadioButton::Listener
{
    std::vector<std::pair<int, int>> selections;
    void radioButtonSelected (brel::RadioButton*, int group, int value) override
    {
        selections.emplace_back (group, value);
    }
};
} // namespace

// a and b share group 1 under one parent; c is group 2 under the same parent; elsewhere is group 1
// under another parent. Selecting b clears only a. The logged pairs are (group, value) in
// selection order: c and elsewhere via select(true), then the clicks on a and b.
TEST (RadioButton, SelectingClearsTheGroupAmongSiblingsOnly)
{
    juce::Component parent, otherParent;
    RadioProbe a (1, 10), b (1, 20), c (2, 30), elsewhere (1, 40);
    parent.addAndMakeVisible (a);
    parent.addAndMakeVisible (b);
    parent.addAndMakeVisible (c);
    otherParent.addAndMakeVisible (elsewhere);

    RadioLog log;
    for (auto* r : { &a, &b, &c, &elsewhere })
        r->addListener (&log);

    c.select (true);
    elsewhere.select (true);
    a.click();
    EXPECT_TRUE (a.isSelected());
    EXPECT_TRUE (c.isSelected());
    EXPECT_TRUE (elsewhere.isSelected());

    b.click();
    EXPECT_FALSE (a.isSelected());
    EXPECT_TRUE (b.isSelected());
    EXPECT_TRUE (c.isSelected());
    EXPECT_TRUE (elsewhere.isSelected());
    EXPECT_EQ (log.selections, (std::vector<std::pair<int, int>> { { 2, 30 }, { 1, 40 }, { 1, 10 }, { 1, 20 } }));

    // Clicking or pressing Return on the selected button sends nothing but still takes the key.
    log.selections.clear();
    b.click();
    EXPECT_TRUE (b.keyPressed (juce::KeyPress (juce::KeyPress::returnKey)));
    EXPECT_TRUE (log.selections.empty());

    // A silent selection clears the siblings without a word.
    a.select (false);
    // select(false) still clears same-group siblings, here b, but notifies nobody.
    EXPECT_TRUE (a.isSelected());
    EXPECT_FALSE (b.isSelected());
    EXPECT_TRUE (log.selections.empty());

    // Return selects a disabled radio button as well.
    b.setEnabled (false);
    // Return selects b even though it is disabled; this is the only notification since the log was
    // cleared.
    EXPECT_TRUE (b.keyPressed (juce::KeyPress (juce::KeyPress::returnKey)));
    EXPECT_TRUE (b.isSelected());
    EXPECT_FALSE (b.keyPressed (juce::KeyPress ('x')));
    EXPECT_EQ (log.selections, (std::vector<std::pair<int, int>> { { 1, 20 } }));

    // b was selected last and a had been cleared by that selection, so after deselect() neither is
    // selected.
    b.deselect();
    EXPECT_FALSE (b.isSelected());
    EXPECT_FALSE (a.isSelected());
}
