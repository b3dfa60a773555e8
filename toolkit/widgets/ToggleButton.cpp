/*
 * Flips an on/off state on click and tells listeners. A click reaches toggleButtonClicked
 * listeners first, and the flip happens afterwards.
 */
#include "toolkit/widgets/ToggleButton.h"

namespace brel
{
void ToggleButton::setToggleState (bool newState, bool notify)
{
    if (newState == onState)
        return;

    onState = newState;
    repaint();

    if (notify)
        listeners.call (&Listener::toggleStateChanged, this, onState);
}

void ToggleButton::clicked()
{
    // A click listener may delete the button; the SafePointer turns null then, and the flip is
    // skipped.
    const juce::Component::SafePointer<ToggleButton> self (this);
    listeners.call (&Listener::toggleButtonClicked, this);

    if (self != nullptr && clickingTogglesState)
        setToggleState (! onState, true);
}
} // namespace brel
