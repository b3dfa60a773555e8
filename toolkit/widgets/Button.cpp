/*
 * Drives the normal, over and down states from mouse, key and focus events, and calls the press,
 * click and release hooks. A left press inside the shape that the pointer capture accepts sets
 * down and calls pressed. Drags update the state while the capture is held. The matching release
 * calls clicked only when it ends inside, then calls released. A hook may delete the button, so a
 * safe pointer is checked after each hook before members are used again.
 */
#include "toolkit/widgets/Button.h"

#include "toolkit/theme/Theme.h"

namespace brel
{
Button::Button()
{
    capture.reset();
    setWantsKeyboardFocus (true);
}

void Button::setState (State newState)
{
    // Skipping an unchanged state avoids a repaint on every mouse move.
    if (state == newState)
        return;

    state = newState;
    repaint();
}

void Button::updateState (bool isDown, bool isOver)
{
    auto newState = normal;

    if (isEnabled())
    {
        if (isDown && ! isCurrentlyBlockedByAnotherModalComponent())
            newState = down;
        else if (isOver)
            newState = over;
    }

    setState (newState);
}

bool Button::isInside (juce::Point<int> point)
{
    return getLocalBounds().contains (point) && isOverShape (point) && ! isCurrentlyBlockedByAnotherModalComponent();
}

bool Button::isShowingFocus() const { return focusedByTab && isEnabled() && hasKeyboardFocus (true); }

void Button::paintFocusBackground (juce::Graphics& g) const
{
    g.setColour (theme::colour (2));
    g.fillRect (getLocalBounds());
}

bool Button::isOverShape (juce::Point<int>) { return true; }

void Button::hover (juce::Point<int> position) { setState (isInside (position) && isEnabled() ? over : normal); }

void Button::mouseMove (const juce::MouseEvent& e) { hover (e.getPosition()); }

void Button::mouseEnter (const juce::MouseEvent& e) { hover (e.getPosition()); }

void Button::mouseExit (const juce::MouseEvent&) { setState (normal); }

void Button::mouseDown (const juce::MouseEvent& e)
{
    if (! capture.capture (e) || ! isEnabled() || ! e.mods.isLeftButtonDown())
        return;

    if (! isInside (e.getPosition()))
        return;

    setState (down);
    // pressed may delete the button; the safe pointer is then null and the state update is
    // skipped.
    const juce::Component::SafePointer<Button> self (this);
    pressed();

    if (self != nullptr)
        updateState (true, true);
}

void Button::mouseDrag (const juce::MouseEvent& e)
{
    if (! capture.isHeldBy (e))
        return;

    updateState (e.mods.isLeftButtonDown(), isInside (e.getPosition()));
}

void Button::mouseUp (const juce::MouseEvent& e)
{
    if (! capture.release (e) || ! isEnabled() || ! e.mods.isLeftButtonDown())
        return;

    const juce::Component::SafePointer<Button> self (this);

    // A release outside, or while the state is normal, gives no click, but released is still
    // called.
    if ((state == over || state == down) && isInside (e.getPosition()))
        clicked();

    if (self == nullptr)
        return;

    released();

    if (self != nullptr)
        updateState (false, isInside (e.getPosition()));
}

void Button::enablementChanged() { repaint(); }

bool Button::keyPressed (const juce::KeyPress& key)
{
    if (! isEnabled())
        return false;

    if (key.getKeyCode() != juce::KeyPress::returnKey)
        return false;

    // Return clicks at once, without pressed, released or a state change.
    clicked();
    return true;
}

void Button::focusGained (FocusChangeType cause)
{
    focusedByTab = cause == focusChangedByTabKey;
    repaint();
}

void Button::focusLost (FocusChangeType)
{
    // Repaints two units beyond every edge: a 40 by 20 button repaints the area from (-2, -2)
    // sized 44 by 24.
    auto area = getLocalBounds().expanded (2);
    repaint (area.withSize (juce::jmax (0, area.getWidth()), juce::jmax (0, area.getHeight())));
}
} // namespace brel
