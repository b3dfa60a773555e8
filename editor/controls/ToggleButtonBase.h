#pragma once

#include "editor/controls/ButtonBase.h"

/**
    A button that switches an on/off parameter: a click over it inverts the state, a press with
    Ctrl resets the parameter to its default at once (and the click that follows does nothing).
    Either is one undoable change from the state at the press, melded with a quick earlier change
    of the same parameter. Subclasses draw the state. Message thread only.
*/
class ToggleButtonBase : public ButtonBase
{
public:
    ToggleButtonBase();
    ~ToggleButtonBase() override;

    /** The state the button shows: on when the parameter's choice among two is above 0. */
    bool getToggleState() const noexcept { return state; }

    /** Reads the state from the parameter; no repaint. */
    void init() override;

    /** Follows changes of the button's parameter; repaints only when the state changed. */
    void parameterChanged (int index, float normalisedValue) override;

    /** A change of the parameter from the old to the new state (0.0 or 1.0); null without a
        ParameterChanger or a parameter. */
    virtual std::shared_ptr<AbstractAction> makeChangeAction (int paramIndex, bool oldState, bool newState);

protected:
    void buttonPressed (const juce::MouseEvent& e) override;
    void buttonReleased (const juce::MouseEvent& e) override;
    void buttonClicked (const juce::MouseEvent& e) override;

private:
    void perform (bool oldState, bool newState);
    /** The state of the parameter as it is now, or the shown state when it cannot be read. */
    bool readState() const;

    bool state = false;
    bool resetRequested = false;
    bool stateAtPress = false;
};
