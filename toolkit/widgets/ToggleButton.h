#pragma once

#include "toolkit/widgets/Button.h"
#include "toolkit/widgets/ListenerVector.h"

namespace brel
{
/** A button with an on/off state that a click flips, unless told not to. [message thread] */
class ToggleButton : public Button
{
public:
    class Listener
    {
    public:
        virtual ~Listener() = default;
        virtual void toggleButtonClicked (ToggleButton*) {}
        virtual void toggleStateChanged (ToggleButton*, bool) {}
    };

    ToggleButton() = default;

    void addListener (Listener* l) { listeners.add (l); }
    void removeListener (Listener* l) { listeners.remove (l); }

    bool getToggleState() const noexcept { return onState; }

    /** Stores a new state and repaints; listeners hear of it only when notify is true. */
    void setToggleState (bool newState, bool notify);

    void setClickingTogglesState (bool shouldToggle) noexcept { clickingTogglesState = shouldToggle; }
    bool getClickingTogglesState() const noexcept { return clickingTogglesState; }

protected:
    void clicked() override;

private:
    bool clickingTogglesState = true;
    bool onState = false;
    ListenerVector<Listener> listeners;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ToggleButton)
};
} // namespace brel
