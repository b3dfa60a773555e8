#pragma once

class ActionHandler;

/** Mix-in of widgets that hand undoable actions to the processor; the widget factory injects the
    handler. Not a base to delete through. */
class ActionInvoker
{
public:
    void setActionHandler (ActionHandler* handler) noexcept { injectedActionHandler = handler; }
    /** Null until the factory injected it. */
    ActionHandler* getActionHandler() const noexcept { return injectedActionHandler; }

protected:
    ActionInvoker() = default;
    ~ActionInvoker() = default;
    ActionInvoker (const ActionInvoker&) = default;
    ActionInvoker& operator= (const ActionInvoker&) = default;

private:
    ActionHandler* injectedActionHandler = nullptr;
};
