#pragma once

#include "toolkit/widgets/Button.h"
#include "toolkit/widgets/ListenerVector.h"

namespace brel
{
/** A button that stands for one value of a numbered group among its siblings: selecting it
    clears the other selected buttons of the group that share its parent. [message thread] */
class RadioButton : public Button
{
public:
    class Listener
    {
    public:
        virtual ~Listener() = default;
        virtual void radioButtonSelected (RadioButton*, int groupId, int value) = 0;
    };

    RadioButton (int groupId, int value);

    void addListener (Listener* l) { listeners.add (l); }
    void removeListener (Listener* l) { listeners.remove (l); }

    int getGroupId() const noexcept { return groupId; }
    int getValue() const noexcept { return value; }
    bool isSelected() const noexcept { return selected; }

    /** Selects the button and clears its selected siblings of the same group; nothing when it
        is selected already. Only this button's listeners are told, and only when notify is true. */
    void select (bool notify);

    /** Clears the selection silently. */
    void deselect();

    bool keyPressed (const juce::KeyPress& key) override;

protected:
    void clicked() override;

private:
    ListenerVector<Listener> listeners;
    int groupId;
    int value;
    bool selected = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (RadioButton)
};
} // namespace brel
