#pragma once

class UICommandHandler;

/** Mix-in of widgets that send user-interface commands; the widget factory injects the handler. */
class UsesUICommandHandler
{
public:
    virtual ~UsesUICommandHandler();

    void setUICommandHandler (UICommandHandler* handler) noexcept { injectedUICommandHandler = handler; }
    /** Null until the factory injected it. */
    UICommandHandler* getUICommandHandler() const noexcept { return injectedUICommandHandler; }

private:
    UICommandHandler* injectedUICommandHandler = nullptr;
};
