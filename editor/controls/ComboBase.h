#pragma once

#include "core/params/UsesParameters.h"
#include "editor/widgets/ActionInvoker.h"
#include "editor/widgets/Widget.h"

#include <memory>

class AbstractAction;

/**
    A drop-down over all choices of a choice parameter. A press opens a menu of the choices (the
    current one ticked) and the chosen item becomes one undoable change; a press with Ctrl resets
    the parameter to its default instead; the wheel steps through the choices. Changes meld with
    a quick earlier change of the same parameter. Subclasses draw the current choice. Message
    thread only.
*/
class ComboBase : public Widget, public ActionInvoker, public UsesParameters
{
public:
    /** A parameter with more steps than this is not a list of choices (continuous parameters
        report a huge number of steps); a drop-down bound to one offers nothing. */
    static constexpr int maxChoices = 1000;

    ComboBase();
    ~ComboBase() override;

    /** Reads the current choice from the parameter. */
    void init() override;

    int getCurrentChoice() const noexcept { return currentChoice; }
    bool isPressed() const noexcept { return pressed; }
    bool isOver() const noexcept { return over; }

    /** The menu a press opens: item k + 1 for choice k with the parameter's choice text, the
        current choice ticked. Empty when the parameter has fewer than two or too many choices. */
    juce::PopupMenu createChoiceMenu();

    /** Follows changes of the drop-down's parameter; repaints only when the choice changed. */
    void parameterChanged (int index, float normalisedValue) override;

    /** A change of the parameter between two choices (choice / (steps - 1)); null without a
        ParameterChanger or a parameter with a list of choices. */
    virtual std::shared_ptr<AbstractAction> makeChangeAction (int paramIndex, int oldChoice, int newChoice);

    void mouseEnter (const juce::MouseEvent& e) override;
    void mouseExit (const juce::MouseEvent& e) override;
    void mouseDown (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    void mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel) override;

private:
    /** The menu's answer: 0 for a dismissed menu, else the chosen choice + 1. */
    void menuResult (int result);
    void perform (int oldChoice, int newChoice);
    /** The current choice from the parameter's value now. */
    void syncWithParameter();
    /** The parameter's number of steps; 0 without a reader or a parameter. */
    int numSteps() const;
    /** The choice of a value among the steps; 0 when there is no list. */
    static int choiceOf (float normalisedValue, int steps) noexcept;
    static bool isList (int steps) noexcept { return steps >= 2 && steps <= maxChoices; }

    int currentChoice = 0;
    bool pressed = false;
    bool over = false;
    int choiceAtPress = 0;
};
