#pragma once

/** What the editor's undo and redo buttons and commands use. */
class UndoHandler
{
public:
    virtual ~UndoHandler() = default;

    virtual bool canUndo() = 0;
    virtual bool canRedo() = 0;
    virtual void undo() = 0;
    virtual void redo() = 0;
};
