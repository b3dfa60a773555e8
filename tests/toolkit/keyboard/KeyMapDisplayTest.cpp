/*
 * Tests components::KeyMapDisplay, a field that captures the next key pressed, reports changes to
 * listeners and paints the key's text with a caret. The fixture puts the display and a second
 * focusable component in a shown window and listens with a Recorder. Tests start capture by focus
 * or click, deliver keys through the peer or straight to keyPressed, then check the captured key,
 * the capture state, the caret and the notifications. Other tests cover filters, removing a
 * listener during a notification, geometry and painting.
 */
#include "toolkit/keyboard/KeyMapDisplay.h"

#include "storage/packages/FontHolder.h"
#include "tests/toolkit/keyboard/KeyboardTestSupport.h"

#include <vector>

using namespace keytest;
using components::KeyMapDisplay;
using juce::KeyPress;

namespace
{
struct Recorder : KeyMapDisplay::Listener
{
    // Keeps every reported key in order, so tests can count notifications.
    void keyMapChanged (const KeyPress& k) override { keys.push_back (k); }
    std::vector<KeyPress> keys;
};

/** A display in a real window, with a second component to take the focus away. */
class KeyMapDisplayTest : public testing::Test
{
protected:
    KeyMapDisplayTest()
    {
        content.addAndMakeVisible (display);
        content.addAndMakeVisible (other);
        other.setWantsKeyboardFocus (true);
        display.setBounds (10, 10, 200, 24);
        other.setBounds (10, 100, 100, 24);
        display.addListener (&recorder);
    }

    ~KeyMapDisplayTest() override
    {
        // Runs before the members are destroyed, so capture is stopped and the recorder detached
        // while the display is still whole.
        display.stopCapture();
        display.removeListener (&recorder);
    }

    /** Starts capture the way the user does: by the focus, or by a click once it has the focus. */
    void capture()
    {
        // Grabbing focus again does nothing once the display has it, so capture is then started by
        // a click at (40, 12), inside the text area left of the clear button at x 174.
        if (display.hasKeyboardFocus (false))
            click (display, { 40, 12 });
        else
            display.grabKeyboardFocus();

        // The assertion ends only this helper, so the test goes on after a failure here.
        ASSERT_TRUE (pumpUntil ([this] { return display.isCapturing(); }));
    }

    juce::Component content;
    KeyMapDisplay display;
    juce::Component other;
    Recorder recorder;
    // Declared last so it is built after, and destroyed before, the components it shows.
    ShownWindow window { content, 300, 200 };
};
} // namespace

TEST_F (KeyMapDisplayTest, FocusStartsCaptureAndTheNextKeyBecomesTheKey)
{
    EXPECT_FALSE (display.isCapturing());
    capture();
    EXPECT_TRUE (display.isCaretVisible());

    // A captured key must be reported as handled, end capture and hide the caret.
    EXPECT_TRUE (press (display, key ('k', ctrl | shift)));
    EXPECT_FALSE (display.isCapturing());
    EXPECT_FALSE (display.isCaretVisible());
    EXPECT_EQ (display.getKeyPress(), key ('k', ctrl | shift));
    // The modifiers must be exactly ctrl and shift, with no extra flags.
    EXPECT_EQ (display.getKeyPress().getModifiers().getRawFlags(), ctrl | shift);
    ASSERT_EQ (recorder.keys.size(), 1u);
    EXPECT_EQ (recorder.keys[0], key ('k', ctrl | shift));
}

TEST_F (KeyMapDisplayTest, ClickInsideStartsCaptureAndTheCaretBlinks)
{
    // A click alone starts capture, without the focus having been given first.
    click (display, { 50, 12 });
    ASSERT_TRUE (display.isCapturing());
    const bool before = display.isCaretVisible();
    // Waits for the caret to blink one way and then back.
    EXPECT_TRUE (pumpUntil ([&] { return display.isCaretVisible() != before; }));
    EXPECT_TRUE (pumpUntil ([&] { return display.isCaretVisible() == before; }));
}

TEST_F (KeyMapDisplayTest, SpecialKeysWhenNotAllowed)
{
    capture();
    ASSERT_TRUE (press (display, key ('q', ctrl)));
    recorder.keys.clear();

    // Tab travels on and capture goes on.
    capture();
    // Tab is refused, so focus can travel on, while capture continues and the key is unchanged.
    EXPECT_FALSE (display.keyPressed (key (KeyPress::tabKey)));
    EXPECT_TRUE (display.isCapturing());
    EXPECT_EQ (display.getKeyPress(), key ('q', ctrl));

    // Escape ends capture and keeps the key.
    EXPECT_TRUE (press (display, key (KeyPress::escapeKey)));
    EXPECT_FALSE (display.isCapturing());
    EXPECT_EQ (display.getKeyPress(), key ('q', ctrl));
    EXPECT_TRUE (recorder.keys.empty());

    // Backspace and Return clear the key.
    for (const auto clearing : { key (KeyPress::backspaceKey), key (KeyPress::returnKey), key (KeyPress::deleteKey) })
    {
        // Passing false sets the key without notifying, so each case starts from a known key with
        // an empty record.
        display.setKeyPress (key ('q', ctrl), false);
        recorder.keys.clear();
        capture();
        EXPECT_TRUE (press (display, clearing));
        EXPECT_FALSE (display.isCapturing());
        // A cleared key has code 0 and is reported exactly once.
        EXPECT_EQ (display.getKeyPress().getKeyCode(), 0);
        ASSERT_EQ (recorder.keys.size(), 1u);
        EXPECT_EQ (recorder.keys[0].getKeyCode(), 0);
    }
}

TEST_F (KeyMapDisplayTest, AllowedSpecialKeysAreCapturedLikeAnyOther)
{
    // Once indices 0 to 3 are allowed, each of these keys is captured; shift-tab differs from tab,
    // so all five are changes and five notifications follow.
    for (int i = 0; i < 4; ++i)
        display.setKeyAllowed (i, true);

    for (const auto special : { key (KeyPress::escapeKey), key (KeyPress::tabKey), key (KeyPress::returnKey),
                                key (KeyPress::backspaceKey), key (KeyPress::tabKey, shift) })
    {
        capture();
        EXPECT_TRUE (press (display, special));
        EXPECT_FALSE (display.isCapturing());
        EXPECT_EQ (display.getKeyPress(), special);
    }

    EXPECT_EQ (recorder.keys.size(), 5u);
}

TEST_F (KeyMapDisplayTest, SameKeyAgainNotifiesNobody)
{
    capture();
    press (display, key ('a', alt));
    capture();
    press (display, key ('a', alt));
    // The same key again is no change, and setKeyPress with false stays silent.
    EXPECT_EQ (recorder.keys.size(), 1u);
    display.setKeyPress (key ('b'), false);
    EXPECT_EQ (recorder.keys.size(), 1u);
}

TEST_F (KeyMapDisplayTest, ClearButtonWithoutKeyEndsCaptureSilently)
{
    capture();
    // With no key set, the clear button ends capture without a notification; with a key set it
    // clears it and notifies once.
    click (display.getClearButton(), display.getClearButton().getLocalBounds().getCentre());
    pump (30);
    EXPECT_FALSE (display.isCapturing());
    EXPECT_TRUE (recorder.keys.empty());

    display.setKeyPress (key ('x', ctrl), false);
    capture();
    click (display.getClearButton(), display.getClearButton().getLocalBounds().getCentre());
    pump (30);
    EXPECT_FALSE (display.isCapturing());
    ASSERT_EQ (recorder.keys.size(), 1u);
    EXPECT_EQ (display.getKeyPress().getKeyCode(), 0);
}

TEST_F (KeyMapDisplayTest, ClickOutsideEndsCapture)
{
    capture();
    // The click moves the focus to the other component, which must end capture.
    click (other, { 5, 5 });
    EXPECT_FALSE (display.isCapturing());
}

TEST_F (KeyMapDisplayTest, GeometryAndKeyText)
{
    // 200 pixels of width less the 22-pixel clear button and 4 more gives a text area of 174,
    // where the button begins.
    EXPECT_EQ (display.getTextAreaWidth(), 200 - 22 - 4);
    EXPECT_EQ (display.getClearButton().getBounds(), juce::Rectangle<int> (200 - 22 - 4, 1, 22, 22));

    display.setKeyPress (key (KeyPress::leftKey, shift | alt), false);
    const auto font = FontHolder::getInstance()->getRegularTypeface().withHeight (getFontSize (-2));
    // The key's text is upper case, its parts joined by " + ", measured in the regular typeface
    // two sizes down.
    EXPECT_EQ (display.getTextWidth(), font.getStringWidth ("SHIFT + ALT + CURSOR LEFT"));
}

TEST (KeyMapDisplayFilter, FilterRefusesOrReplaces)
{
    struct Filter : KeyMapDisplay::KeyFilter
    {
        std::optional<KeyPress> filter (const KeyPress& k) override
        {
            // The filter refuses 'r', which leaves the key at code 0, and turns every other key
            // into ctrl-w.
            if (k.getKeyCode() == 'r')
                return std::nullopt;
            return key ('w', ctrl);
        }
    };

    // No window is needed, as keys go straight to keyPressed.
    KeyMapDisplay display (std::make_unique<Filter>());
    EXPECT_FALSE (display.keyPressed (key ('r')));
    EXPECT_EQ (display.getKeyPress().getKeyCode(), 0);
    EXPECT_TRUE (display.keyPressed (key ('t')));
    EXPECT_EQ (display.getKeyPress(), key ('w', ctrl));
}

TEST (KeyMapDisplayListeners, RemovedDuringNotificationIsSkipped)
{
    KeyMapDisplay display;
    Recorder second;

    // Registered first, it removes the second listener during the first notification, so that
    // listener never hears this change or the next.
    struct Remover : KeyMapDisplay::Listener
    {
        KeyMapDisplay* d = nullptr;
        KeyMapDisplay::Listener* victim = nullptr;
        int calls = 0;
        void keyMapChanged (const KeyPress&) override
        {
            ++calls;
            d->removeListener (victim);
        }
    } remover;

    remover.d = &display;
    remover.victim = &second;
    display.addListener (&remover);
    display.addListener (&second);
    display.setKeyPress (key ('a'), true);
    EXPECT_EQ (remover.calls, 1);
    EXPECT_TRUE (second.keys.empty());
    display.setKeyPress (key ('b'), true);
    EXPECT_EQ (remover.calls, 2);
    EXPECT_TRUE (second.keys.empty());
}

TEST (KeyMapDisplayPaint, CaretFollowsTheKeyText)
{
    KeyMapDisplay display;
    display.setBounds (0, 0, 200, 24);
    // Each part gets its own colour so pixels can be counted per part.
    display.setColour (juce::TextEditor::backgroundColourId, juce::Colour (0xff000080));
    display.setColour (juce::TextEditor::outlineColourId, juce::Colour (0xff00ff00));
    display.setColour (juce::CaretComponent::caretColourId, juce::Colour (0xffff0000));
    display.setColour (juce::TextEditor::textColourId, juce::Colour (0xffffff00));

    auto shot = [&display] {
        return render (
            200, 24, [&display] (juce::Graphics& g) { display.paint (g); }, juce::Colour (0xff000000));
    };
    const juce::Colour red (0xffff0000);

    // Idle: no caret, no text, the outline drawn.
    auto image = shot();
    EXPECT_EQ (countPixels (image, red, image.getBounds()), 0);
    // Idle, the background fills most of the field and the outline adds more than 50 pixels.
    EXPECT_GT (countPixels (image, juce::Colour (0xff000080), image.getBounds()), 1000);
    EXPECT_GT (countPixels (image, juce::Colour (0xff00ff00), image.getBounds()), 50);

    // Capturing without a key: the caret stands at the corner radius.
    juce::Component content;
    content.addAndMakeVisible (display);
    // Capture shows a caret only once the display is on screen, so it is moved into a window and
    // its bounds set again.
    ShownWindow window (content, 300, 100);
    display.setBounds (0, 0, 200, 24);
    display.startCapture();
    ASSERT_TRUE (display.isCaretVisible());
    image = shot();
    // The caret fills the 2-pixel column at x 12, and nothing to its right is red.
    EXPECT_GT (countPixels (image, red, { 12, 0, 2, 24 }), 20);
    EXPECT_EQ (countPixels (image, red, { 14, 0, 186, 24 }), 0);

    // With a key the caret stands after its text, and the text is drawn.
    display.setKeyPress (key ('z', ctrl), false);
    image = shot();
    // The caret sits one pixel past the text, which starts at x 12: text 40 pixels wide puts it at
    // x 53.
    const auto caretX = 12 + display.getTextWidth() + 1;
    EXPECT_GT (countPixels (image, red, { caretX, 0, 2, 24 }), 20);
    EXPECT_EQ (countPixels (image, red, { 0, 0, caretX, 24 }), 0);
    // The text colour must appear across the span of the key's text.
    EXPECT_GT (countPixels (image, juce::Colour (0xffffff00), { 12, 0, display.getTextWidth(), 24 }), 10);
    display.stopCapture();
}
