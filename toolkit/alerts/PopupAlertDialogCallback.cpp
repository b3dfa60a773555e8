/*
 * Fans one alert result out to the owned callbacks in the order they were added, skipping null
 * slots.
 */
#include "toolkit/alerts/PopupAlertDialogCallback.h"

void CompositePopupAlertDialogCallback::add (std::unique_ptr<PopupAlertDialogCallback> callback)
{
    callbacks.push_back (std::move (callback));
}

void CompositePopupAlertDialogCallback::alertClosed (int result)
{
    for (auto& callback : callbacks)
        if (callback != nullptr)
            callback->alertClosed (result);
}
