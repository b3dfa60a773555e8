#pragma once

#include <memory>
#include <vector>

/** The answer of an alert or question: the result code of the button the user chose. Callers
    derive small answer classes and hand a new object to one of the alert helpers. */
class PopupAlertDialogCallback
{
public:
    virtual ~PopupAlertDialogCallback() = default;

    /** [message thread] Called once, after the alert window has closed. */
    virtual void alertClosed (int result) = 0;
};

/** Passes one answer on to several callbacks, in the order they were added. */
class CompositePopupAlertDialogCallback : public PopupAlertDialogCallback
{
public:
    CompositePopupAlertDialogCallback() = default;

    /** Takes ownership; a null callback is kept as an empty slot and skipped. */
    void add (std::unique_ptr<PopupAlertDialogCallback> callback);

    void alertClosed (int result) override;

private:
    std::vector<std::unique_ptr<PopupAlertDialogCallback>> callbacks;
};
