/*
 * Keeps currentChoice, an integer index, in step with one choice parameter. It is read at init and
 * on each broadcast, and read again before each user change. A menu pick, a Ctrl press or a wheel
 * step becomes a ParamChangeAction between old and new normalised values, performed with meld set.
 * The choice is then read back, so a refused change snaps back.
 */
#include "editor/controls/ComboBase.h"

#include "core/params/ParameterCurves.h"
#include "core/params/ParameterReader.h"
#include "core/undo/AbstractAction.h"
#include "core/undo/ActionHandler.h"
#include "core/undo/ParamChangeAction.h"
#include "toolkit/windows/OpenedWindows.h"

#include <utility>

ComboBase::ComboBase() = default;
ComboBase::~ComboBase() = default;

int ComboBase::numSteps() const
{
    auto* params = getParameterReader();
    const auto index = getParameterIndex();
    return params == nullptr || index < 0 ? 0 : params->getNumSteps (index);
}

int ComboBase::choiceOf (float normalisedValue, int steps) noexcept
{
    // normalisedToIndex works with the top index, steps - 1; the result is clamped at 0 from below
    // but not from above.
    return steps < 1 ? 0 : juce::jmax (0, normalisedToIndex (normalisedValue, steps - 1));
}

void ComboBase::init() { syncWithParameter(); }

juce::PopupMenu ComboBase::createChoiceMenu()
{
    juce::PopupMenu menu;
    const auto steps = numSteps();

    if (! isList (steps))
        return menu;

    auto* params = getParameterReader();
    for (int k = 0; k < steps; ++k)
        menu.addItem (k + 1, params->getChoiceText (getParameterIndex(), k), true, k == currentChoice);

    return menu;
}

void ComboBase::parameterChanged (int index, float normalisedValue)
{
    if (index != getParameterIndex())
        return;

    const auto newChoice = choiceOf (normalisedValue, numSteps());
    if (newChoice != currentChoice)
    {
        currentChoice = newChoice;
        repaint();
    }
}

std::shared_ptr<AbstractAction> ComboBase::makeChangeAction (int paramIndex, int oldChoice, int newChoice)
{
    auto* setter = getParameterChanger();
    auto* params = getParameterReader();
    if (setter == nullptr || params == nullptr || paramIndex < 0)
        return nullptr;

    // The step count is read again: the divisor must be that of the parameter as it is now.
    const auto steps = params->getNumSteps (paramIndex);
    if (! isList (steps))
        return nullptr;

    // Example: 5 choices give a top index of 4, so moving from choice 1 to choice 3 records a
    // change from 0.25 to 0.75.
    return makeParamChangeAction (*setter, paramIndex, indexToNormalised (oldChoice, steps - 1),
                                  indexToNormalised (newChoice, steps - 1));
}

void ComboBase::syncWithParameter()
{
    if (auto* params = getParameterReader(); params != nullptr && getParameterIndex() >= 0)
        currentChoice = choiceOf (params->getValue (getParameterIndex()), numSteps());
}

void ComboBase::perform (int oldChoice, int newChoice)
{
    if (auto* handler = getActionHandler())
        if (auto action = makeChangeAction (getParameterIndex(), oldChoice, newChoice))
            handler->performAction (std::move (action), true);

    // A locked parameter or a refused action leaves the value where it was.
    syncWithParameter();
}

void ComboBase::mouseEnter (const juce::MouseEvent&)
{
    over = true;
    repaint();
}

void ComboBase::mouseExit (const juce::MouseEvent&)
{
    over = false;
    repaint();
}

void ComboBase::mouseDown (const juce::MouseEvent& e)
{
    const auto steps = numSteps();

    // The shown choice follows the parameter one broadcaster tick late; changes start from the
    // parameter's choice now.
    syncWithParameter();
    choiceAtPress = currentChoice;

    // Ctrl (Command on macOS) applies the default choice without opening the menu; pressed is
    // cleared because no menu will answer.
    if (e.mods.isCommandDown())
    {
        if (auto* params = getParameterReader(); params != nullptr && isList (steps))
        {
            currentChoice = choiceOf (params->getDefaultValue (getParameterIndex()), steps);
            perform (choiceAtPress, currentChoice);
        }

        pressed = false;
        repaint();
    }
    else if (isList (steps))
    {
        // The menu shows asynchronously, so its callback may run after the combo is deleted; the
        // safe pointer skips menuResult then.
        const juce::Component::SafePointer<ComboBase> self (this);
        OpenedWindows::record (this, OpenedWindows::Kind::menu, [&] {
            createChoiceMenu().showMenuAsync (
                juce::PopupMenu::Options().withTargetComponent (this).withMinimumWidth (getWidth()),
                [self] (int result) {
                    if (self != nullptr)
                        self->menuResult (result);
                });
        });
    }

    pressed = true;
}

void ComboBase::menuResult (int result)
{
    // A dismissed menu leaves the value untouched and only clears the pressed look.
    if (result > 0)
    {
        currentChoice = result - 1;
        perform (choiceAtPress, currentChoice);
    }

    pressed = false;
    repaint();
}

void ComboBase::mouseUp (const juce::MouseEvent&)
{
    // The button can come up while the asynchronous menu is still open; menuResult clears pressed
    // again when the menu answers.
    pressed = false;
    repaint();
}

void ComboBase::mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel)
{
    // With Shift held, the horizontal delta is read instead of the vertical one.
    const auto delta = e.mods.isShiftDown() ? wheel.deltaX : wheel.deltaY;

    // A wheel event without movement along the used axis (a sideways swipe without Shift) is
    // not a step; the parent may scroll with it.
    const auto steps = numSteps();
    if (delta == 0.0f || ! isList (steps))
    {
        Component::mouseWheelMove (e, wheel);
        return;
    }

    syncWithParameter();
    choiceAtPress = currentChoice;

    // A negative delta moves to the next choice and a positive one to the previous. At either end
    // the choice stays, and perform still runs with equal old and new choices.
    if (delta < 0.0f)
    {
        if (currentChoice != steps - 1)
            ++currentChoice;
    }
    else if (currentChoice != 0)
    {
        --currentChoice;
    }

    perform (choiceAtPress, currentChoice);
    repaint();
}
