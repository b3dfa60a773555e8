#pragma once

#include <memory>

class AbstractAction;

/** Every undoable edit goes through this: it is performed and recorded in the undo history. */
class ActionHandler
{
public:
    virtual ~ActionHandler() = default;

    /** Performs the action and records it on success; false when it fails or throws. */
    virtual bool performAction (std::shared_ptr<AbstractAction> action, bool meld) = 0;
    /** Performs the action without recording it; false when it fails or throws. */
    virtual bool performWithoutHistory (std::shared_ptr<AbstractAction> action) = 0;
    /** Records an action that has already been performed. */
    virtual void addAction (std::shared_ptr<AbstractAction> action, bool meld) = 0;
};
