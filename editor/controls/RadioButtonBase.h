#pragma once

#include "editor/controls/ButtonBase.h"

/**
    One button of a group that shows one choice of a choice parameter: the group is every button
    bound to the parameter, each standing for its own choice. A click over the button selects its
    choice, a press with Ctrl selects the parameter's default at once; each selection is an undo
    step of its own. Subclasses draw the selected state (current choice equal to own choice).
    Message thread only.
*/
class RadioButtonBase : public ButtonBase
{
public:
    RadioButtonBase();
    ~RadioButtonBase() override;

    /** Sets the choice this button stands for and the parameter's largest choice index, then
        reads the current choice from the parameter. Call it after the factory bound the button. */
    void setChoice (int ownChoice, int maxIndex);

    int getOwnChoice() const noexcept { return ownChoice; }
    int getCurrentChoice() const noexcept { return currentChoice; }
    int getMaxIndex() const noexcept { return maxIndex; }
    bool isSelected() const noexcept { return currentChoice == ownChoice; }

    /** Follows changes of the button's parameter; repaints only when the current choice changed. */
    void parameterChanged (int index, float normalisedValue) override;

    /** A change of the parameter between two choices (choice / largest index); null without a
        ParameterChanger, a parameter or at least two choices. */
    virtual std::shared_ptr<AbstractAction> makeChangeAction (int paramIndex, int oldChoice, int newChoice);

protected:
    void buttonPressed (const juce::MouseEvent& e) override;
    void buttonReleased (const juce::MouseEvent& e) override;
    void buttonClicked (const juce::MouseEvent& e) override;

private:
    void perform (int oldChoice, int newChoice);
    int defaultChoice() const;
    /** The parameter's choice as it is now, or the current choice when it cannot be read. */
    int readChoice() const;

    int currentChoice = 0;
    int ownChoice = 0;
    bool resetRequested = true;
    int maxIndex = 0;
    int choiceAtPress = 0;
};
