/*
 * Wraps one parameter edit as an undoable action that applies the new normalised value on perform
 * and the old one on undo, each as a begin, set and end gesture on the changer. Later changes of
 * the same parameter index meld into it by taking over their new value while its own old value
 * stays.
 */
#include "core/undo/ParamChangeAction.h"

#include "core/params/ParameterChanger.h"
#include "core/undo/MeldableAction.h"

namespace
{
class ParamChangeAction final : public MeldableAction
{
public:
    ParamChangeAction (ParameterChanger& changerToUse, int parameterIndex, float oldNormalised, float newNormalised)
        : changer (changerToUse), index (parameterIndex), oldValue (oldNormalised), newValue (newNormalised)
    {}

    bool perform() override
    {
        apply (newValue);
        return true;
    }

    bool undo() override
    {
        apply (oldValue);
        return true;
    }

    bool canMeld (const MeldableAction* other) const override
    {
        const auto* change = dynamic_cast<const ParamChangeAction*> (other);
        return change != nullptr && change->index == index;
    }

    void meld (const MeldableAction& other) override
    {
        // UndoHistory checks canMeld before calling meld, so this reference cast meets a
        // ParamChangeAction there.
        newValue = dynamic_cast<const ParamChangeAction&> (other).newValue;
    }

private:
    void apply (float value)
    {
        changer.beginChangeGesture (index);
        changer.setValueNotifyingHost (index, value);
        changer.endChangeGesture (index);
    }

    ParameterChanger& changer;
    const int index;
    // Const because melding never moves the undo target: undo returns to the value from before the
    // first of the melded changes.
    const float oldValue;
    float newValue;
};
} // namespace

std::unique_ptr<AbstractAction> makeParamChangeAction (ParameterChanger& changer, int index, float oldValue,
                                                       float newValue)
{
    return std::make_unique<ParamChangeAction> (changer, index, oldValue, newValue);
}
