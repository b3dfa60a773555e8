#pragma once

/** Told once that a modal dialog has closed. The creator and the dialog window share it through a
    std::shared_ptr, so it lives at least until the window is gone. [message thread] */
class ModalDialogCallback
{
public:
    virtual ~ModalDialogCallback() = default;

    /** accepted is true when the dialog closed with a positive result (OK, a confirmed name). The
        dialog's content still exists during this call and is deleted right after it. */
    virtual void finished (bool accepted) = 0;
};
