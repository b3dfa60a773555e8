#pragma once

/** An editor that can show pages over its main body. The core closes them before it changes the
    state they may refer to (undo, redo, loads, some commands). */
class OverlayHost
{
public:
    virtual ~OverlayHost() = default;

    /** Drops the overlay page, if any, and shows the main body again. */
    virtual void closeOverlay() = 0;
};
