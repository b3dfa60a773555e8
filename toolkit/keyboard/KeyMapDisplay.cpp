/*
 * Captures one key press in a field that looks like a text editor. startCapture puts the field in
 * a modal state and starts a 500 ms timer that blinks the caret. keyPressed handles the special
 * keys according to allowedKeys, passes the key through the optional filter, stores the result
 * with setKeyPress and ends capture. setKeyPress notifies listeners, and the clear button and
 * clear() remove the key through the same path.
 */
#include "toolkit/keyboard/KeyMapDisplay.h"

#include "storage/packages/FontHolder.h"
#include "toolkit/keyboard/Shortcuts.h"
#include "toolkit/svg/IconLoader.h"
#include "toolkit/theme/Theme.h"

namespace components
{
namespace
{
// The width measurement and the drawn text both use this upper-cased text, so they always agree.
juce::String keyText (const juce::KeyPress& key) { return key.getTextDescription().toUpperCase(); }
} // namespace

KeyMapDisplay::KeyMapDisplay (std::unique_ptr<KeyFilter> filterToUse) : keyFilter (std::move (filterToUse))
{
    font = FontHolder::getInstance()->getRegularTypeface().withHeight (getFontSize (-2));

    const juce::String icon ("framework/full-close.svg");
    clearButton.setDrawable (brel::Button::normal, gfx::loadIcon (icon, theme::colour (9)));
    clearButton.setDrawable (brel::Button::over, gfx::loadIcon (icon, theme::colour (10)));
    clearButton.setDrawable (brel::Button::down, gfx::loadIcon (icon, theme::colour (10)));

    // The clear button never takes focus, so clicking it leaves the keyboard focus where it is.
    setWantsKeyboardFocus (true);
    clearButton.setWantsKeyboardFocus (false);
    clearButton.setMouseClickGrabsKeyboardFocus (false);
    clearButton.addListener (this);
    addAndMakeVisible (clearButton);
}

KeyMapDisplay::~KeyMapDisplay()
{
    // Destroying the timer first stops any further blink callback from reaching this object.
    blinkTimer.reset();

    // A display destroyed during capture leaves the modal state it entered in startCapture.
    if (isCurrentlyModal())
        exitModalState (0);
}

void KeyMapDisplay::setKeyPress (const juce::KeyPress& newKey, bool notify)
{
    // An unchanged key causes no repaint and no notification.
    if (newKey == key)
        return;

    key = newKey;
    // Key code 0 is the empty KeyPress, which takes no text width.
    textWidth = key.getKeyCode() != 0 ? font.getStringWidth (keyText (key)) : 0;
    repaint();

    if (notify)
    {
        // Listeners receive a copy, so a listener that calls setKeyPress does not change what the
        // later listeners see.
        const auto changedKey = key;
        listeners.call (&Listener::keyMapChanged, changedKey);
    }
}

void KeyMapDisplay::setKeyAllowed (int index, bool allowed)
{
    // Out-of-range indices are ignored. All four flags start false.
    if (index >= 0 && index < static_cast<int> (allowedKeys.size()))
        allowedKeys[static_cast<size_t> (index)] = allowed;
}

bool KeyMapDisplay::isKeyAllowed (int index) const
{
    return index >= 0 && index < static_cast<int> (allowedKeys.size()) && allowedKeys[static_cast<size_t> (index)];
}

void KeyMapDisplay::startCapture()
{
    if (isCurrentlyModal())
        return;

    caretVisible = true;
    // The arguments mean: take keyboard focus, use no callback, and do not delete the field when
    // it is dismissed.
    enterModalState (true, nullptr, false);
    repaint();
    // Each capture creates a fresh timer. Every 500 ms tick toggles the caret.
    blinkTimer = std::make_unique<Interval> (*this);
    blinkTimer->startTimer (500);
}

void KeyMapDisplay::stopCapture()
{
    caretVisible = false;
    blinkTimer.reset();

    if (isCurrentlyModal())
        exitModalState (0);

    repaint();
}

void KeyMapDisplay::clear()
{
    // The listeners are notified only if there was a key to remove.
    if (key.getKeyCode() != 0)
        setKeyPress (juce::KeyPress(), true);

    stopCapture();
}

void KeyMapDisplay::mouseUp (const juce::MouseEvent& event)
{
    // A press released outside the field does not start capture.
    if (getLocalBounds().contains (event.getPosition()) && ! isCurrentlyModal())
        startCapture();
}

void KeyMapDisplay::focusGained (FocusChangeType)
{
    if (isEnabled() && ! isCurrentlyModal())
        startCapture();

    repaint();
}

void KeyMapDisplay::focusLost (FocusChangeType) { repaint(); }

// A click elsewhere during capture ends it and keeps the current key.
void KeyMapDisplay::inputAttemptWhenModal() { stopCapture(); }

void KeyMapDisplay::pushButtonClicked (brel::PushButton*) { clear(); }

bool KeyMapDisplay::keyPressed (const juce::KeyPress& pressed)
{
    // Special keys are checked in this order. Tab returns false so focus can move on. Escape
    // cancels and keeps the key. Delete or Return clears the key. With the defaults, where every
    // flag is false, all four behave this way.
    if (keyboard::isTab (pressed) && ! isKeyAllowed (tabKey))
        return false;

    if (keyboard::isEscape (pressed) && ! isKeyAllowed (escapeKey))
    {
        stopCapture();
        return true;
    }

    if ((keyboard::isDelete (pressed) && ! isKeyAllowed (deleteKey)) ||
        (keyboard::isReturn (pressed) && ! isKeyAllowed (returnKey)))
    {
        if (key.getKeyCode() != 0)
            setKeyPress (juce::KeyPress(), true);

        stopCapture();
        return true;
    }

    auto captured = pressed;

    if (keyFilter != nullptr)
    {
        const auto answer = keyFilter->filter (pressed);

        // If the filter refuses the key, the key press is not consumed and capture goes on.
        if (! answer.has_value())
            return false;

        captured = *answer;
    }

    // Even if the captured key equals the current one, so no listener is told, capture still ends.
    setKeyPress (captured, true);
    stopCapture();
    return true;
}

void KeyMapDisplay::resized()
{
    // For example, a 200x24 field gives radius 12, button size 22, and the button at x 174, y 1.
    cornerRadius = juce::jmin (getWidth() / 2, getHeight() / 2);
    buttonSize = 2 * cornerRadius - 2;
    clearButton.setBounds (getWidth() - buttonSize - 4, (getHeight() - buttonSize) / 2, buttonSize, buttonSize);
}

void KeyMapDisplay::paint (juce::Graphics& g)
{
    const auto w = static_cast<float> (getWidth());
    const auto h = static_cast<float> (getHeight());
    const auto r = static_cast<float> (cornerRadius);

    g.setColour (findColour (juce::TextEditor::backgroundColourId));
    g.fillRoundedRectangle (1.0f, 1.0f, w - 2.0f, h - 2.0f, r);

    const bool focused = hasKeyboardFocus (true);
    const auto outline =
        findColour (focused ? juce::TextEditor::focusedOutlineColourId : juce::TextEditor::outlineColourId);

    if (! outline.isTransparent())
    {
        g.setColour (outline);
        // The outline sits half a pixel in so its stroke stays crisp, and it is thicker while
        // focused.
        g.drawRoundedRectangle (0.5f, 0.5f, w - 1.0f, h - 1.0f, r, focused ? 1.2f : 1.0f);
    }

    if (caretVisible)
    {
        const auto caretHeight = static_cast<int> (std::ceil (font.getHeight()));
        // The caret sits at the text start when there is no key, and otherwise just after the
        // key's text.
        const auto x = key.getKeyCode() == 0 ? cornerRadius : cornerRadius + textWidth + 1;
        g.setColour (findColour (juce::CaretComponent::caretColourId));
        g.fillRect (x, (getHeight() - caretHeight) / 2, 2, caretHeight);
    }

    if (key.getKeyCode() != 0)
    {
        g.setColour (findColour (juce::TextEditor::textColourId));
        g.setFont (font);
        // The text area leaves out the clear button and the margins. Text that is too long ends in
        // an ellipsis.
        g.drawText (keyText (key), cornerRadius, 0, getWidth() - buttonSize - cornerRadius - 8, getHeight(),
                    juce::Justification::centredLeft, true);
    }
}

void KeyMapDisplay::Interval::timerCallback()
{
    display.caretVisible = ! display.caretVisible;
    display.repaint();
}
} // namespace components
