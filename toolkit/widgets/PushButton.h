#pragma once

#include "toolkit/widgets/Button.h"
#include "toolkit/widgets/ListenerVector.h"

namespace brel
{
/** A button that reports its press, click and release; subclasses draw it. [message thread] */
class PushButton : public Button
{
public:
    class Listener
    {
    public:
        virtual ~Listener() = default;
        virtual void pushButtonPressed (PushButton*) {}
        virtual void pushButtonReleased (PushButton*) {}
        virtual void pushButtonClicked (PushButton*) {}
    };

    PushButton() = default;

    void addListener (Listener* l) { listeners.add (l); }
    void removeListener (Listener* l) { listeners.remove (l); }

protected:
    void pressed() override;
    void clicked() override;
    void released() override;

private:
    ListenerVector<Listener> listeners;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PushButton)
};
} // namespace brel
