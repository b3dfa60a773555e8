#include "editor/controls/ToggleButtonBase.h"

#include "core/params/ParameterCurves.h"
#include "core/params/ParameterReader.h"
#include "core/undo/AbstractAction.h"
#include "core/undo/ParamChangeAction.h"

namespace
{
constexpr int switchMaxIndex = 1;
} // namespace

ToggleButtonBase::ToggleButtonBase() = default;
ToggleButtonBase::~ToggleButtonBase() = default;

void ToggleButtonBase::init() { state = readState(); }

bool ToggleButtonBase::readState() const
{
    auto* params = getParameterReader();
    const auto index = getParameterIndex();

    if (params == nullptr || index < 0)
        return state;

    return normalisedToBool (params->getValue (index), switchMaxIndex);
}

void ToggleButtonBase::parameterChanged (int index, float normalisedValue)
{
    if (index != getParameterIndex())
        return;

    const auto newState = normalisedToBool (normalisedValue, switchMaxIndex);
    if (newState != state)
    {
        state = newState;
        repaint();
    }
}

std::shared_ptr<AbstractAction> ToggleButtonBase::makeChangeAction (int paramIndex, bool oldState, bool newState)
{
    auto* setter = getParameterChanger();
    if (setter == nullptr || paramIndex < 0)
        return nullptr;

    return makeParamChangeAction (*setter, paramIndex, indexToNormalised (oldState ? 1 : 0, switchMaxIndex),
                                  indexToNormalised (newState ? 1 : 0, switchMaxIndex));
}

void ToggleButtonBase::perform (bool oldState, bool newState)
{
    performChange (makeChangeAction (getParameterIndex(), oldState, newState), true);

    // A locked parameter or a refused action leaves the value where it was; the button must
    // not go on showing a state the parameter does not have.
    const auto actual = readState();
    if (actual != state)
    {
        state = actual;
        repaint();
    }
}

void ToggleButtonBase::buttonPressed (const juce::MouseEvent& e)
{
    // The shown state follows the parameter one broadcaster tick late; the change must start
    // from the value the parameter has now, or its undo would restore a stale one.
    state = readState();
    resetRequested = e.mods.isCommandDown();
    stateAtPress = state;

    if (isActOnPress())
    {
        if (isOver())
        {
            auto* params = getParameterReader();
            if (resetRequested && params != nullptr)
                state = normalisedToBool (params->getDefaultValue (getParameterIndex()), switchMaxIndex);
            else if (! resetRequested)
                state = ! state;
        }

        perform (stateAtPress, state);
    }
    else if (resetRequested)
    {
        if (auto* params = getParameterReader(); params != nullptr && isOver())
            state = normalisedToBool (params->getDefaultValue (getParameterIndex()), switchMaxIndex);

        perform (stateAtPress, state);
    }

    repaint();
}

void ToggleButtonBase::buttonReleased (const juce::MouseEvent&) {}

void ToggleButtonBase::buttonClicked (const juce::MouseEvent&)
{
    if (isActOnPress() || resetRequested)
        return;

    if (isOver())
        state = ! state;

    perform (stateAtPress, state);
    repaint();
}
