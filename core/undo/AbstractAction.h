#pragma once

class MeldableAction;

/** An undoable edit: it performs and undoes itself, each reporting success. Shared by pointer. */
class AbstractAction
{
public:
    AbstractAction() = default;
    AbstractAction (const AbstractAction&) = delete;
    AbstractAction& operator= (const AbstractAction&) = delete;
    virtual ~AbstractAction() = default;

    virtual bool perform() = 0;
    virtual bool undo() = 0;
    /** Whether a successful perform or undo marks the document modified. */
    virtual bool changesDocument() const { return true; }
    /** This action as a meldable one, or null when it cannot absorb others. */
    virtual MeldableAction* asMeldable() { return nullptr; }
    virtual const MeldableAction* asMeldable() const { return nullptr; }
};
