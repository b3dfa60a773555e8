#include "editor/controls/RadioButtonBase.h"

#include "core/params/ParameterCurves.h"
#include "core/params/ParameterReader.h"
#include "core/undo/AbstractAction.h"
#include "core/undo/ParamChangeAction.h"

RadioButtonBase::RadioButtonBase() = default;
RadioButtonBase::~RadioButtonBase() = default;

void RadioButtonBase::setChoice (int ownChoiceToUse, int maxIndexToUse)
{
    ownChoice = ownChoiceToUse;
    maxIndex = maxIndexToUse;
    currentChoice = readChoice();
}

int RadioButtonBase::readChoice() const
{
    auto* params = getParameterReader();
    const auto index = getParameterIndex();

    if (params == nullptr || index < 0)
        return currentChoice;

    return normalisedToIndex (params->getValue (index), maxIndex);
}

int RadioButtonBase::defaultChoice() const
{
    auto* params = getParameterReader();
    return params == nullptr ? currentChoice
                             : normalisedToIndex (params->getDefaultValue (getParameterIndex()), maxIndex);
}

void RadioButtonBase::parameterChanged (int index, float normalisedValue)
{
    if (index != getParameterIndex())
        return;

    const auto newChoice = normalisedToIndex (normalisedValue, maxIndex);
    if (newChoice != currentChoice)
    {
        currentChoice = newChoice;
        repaint();
    }
}

std::shared_ptr<AbstractAction> RadioButtonBase::makeChangeAction (int paramIndex, int oldChoice, int newChoice)
{
    auto* setter = getParameterChanger();

    // With fewer than two choices there is no normalised value to set (the divisor would be 0).
    if (setter == nullptr || paramIndex < 0 || maxIndex < 1)
        return nullptr;

    return makeParamChangeAction (*setter, paramIndex, indexToNormalised (oldChoice, maxIndex),
                                  indexToNormalised (newChoice, maxIndex));
}

void RadioButtonBase::perform (int oldChoice, int newChoice)
{
    // Each selection is an undo step of its own, however quickly it follows the last one.
    performChange (makeChangeAction (getParameterIndex(), oldChoice, newChoice), false);

    // A locked parameter or a refused action leaves the value where it was.
    const auto actual = readChoice();
    if (actual != currentChoice)
    {
        currentChoice = actual;
        repaint();
    }
}

void RadioButtonBase::buttonPressed (const juce::MouseEvent& e)
{
    resetRequested = e.mods.isCommandDown();

    // The group's other buttons may not have heard of the last selection yet (the broadcaster
    // ticks every 30 ms); the change must start from the parameter's choice now.
    currentChoice = readChoice();
    choiceAtPress = currentChoice;

    if (! isActOnPress() && ! resetRequested)
        return;

    if (isOver())
        currentChoice = resetRequested ? defaultChoice() : ownChoice;

    perform (choiceAtPress, currentChoice);
}

void RadioButtonBase::buttonReleased (const juce::MouseEvent&) {}

void RadioButtonBase::buttonClicked (const juce::MouseEvent&)
{
    if (isActOnPress() || resetRequested)
        return;

    if (isOver())
        currentChoice = ownChoice;

    perform (choiceAtPress, currentChoice);
}
