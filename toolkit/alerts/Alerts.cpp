/*
 * Shows asynchronous JUCE alert windows titled with the product name and hands each answer to the
 * caller's PopupAlertDialogCallback. On the message thread, makeModalCallback wraps the callback
 * and a SafePointer to the associated component in a modal callback that the alert window
 * receives. When the alert closes, alertCallbackTrampoline delivers the result only if both are
 * still present and logs any exception the callback throws. showAlert alone has an off-thread
 * path, where it drops the callback and posts a plain notice.
 */
#include "toolkit/alerts/Alerts.h"

#include "storage/ProductInfo.h"
#include "storage/log/LogFile.h"
#include "toolkit/windows/OpenedWindows.h"

#include <exception>

namespace
{
// The callback is shared by the modal callback's copies; it dies with the last of them, also when
// the answer is dropped or the alert is never answered before shut-down.
juce::ModalComponentManager::Callback* makeModalCallback (std::unique_ptr<PopupAlertDialogCallback> callback,
                                                          juce::Component* associatedComponent)
{
    // The lambda below has to be copyable, and capturing a unique_ptr would forbid that, so
    // ownership moves into a shared_ptr.
    std::shared_ptr<PopupAlertDialogCallback> shared (std::move (callback));
    // The SafePointer turns null once the component is deleted, so the trampoline then drops the
    // answer.
    juce::Component::SafePointer<juce::Component> component (associatedComponent);

    // The raw pointer is passed to the alert call, and the alert window takes ownership of it.
    return juce::ModalCallbackFunction::create (
        [shared, component] (int result) { alertCallbackTrampoline (result, component.getComponent(), shared.get()); });
}

juce::String title() { return product::name; }
} // namespace

void alertCallbackTrampoline (int result, juce::Component* associatedComponent, PopupAlertDialogCallback* callback)
{
    // A null component covers two cases: none was given, or it was deleted while the alert was
    // open.
    if (associatedComponent == nullptr || callback == nullptr)
        return;

    try
    {
        callback->alertClosed (result);
    }
    catch (const std::exception& e)
    {
        // Nothing may escape into JUCE's message loop.
        if (auto* log = logging::getLog())
            log->write ("Alert answer failed: " + juce::String (e.what()));
    }
}

void showAlert (juce::MessageBoxIconType icon, const juce::String& message,
                std::unique_ptr<PopupAlertDialogCallback> callback, juce::Component* associatedComponent)
{
    // The component pointer cannot be checked on this thread, so the notice is posted without a
    // parent or an answer.
    if (! juce::MessageManager::existsAndIsCurrentThread())
    {
        // Only a notice without a component can be carried over: a component may not be touched
        // here, and without one no answer would be delivered, so the callback goes now.
        jassert (associatedComponent == nullptr);
        // The callback is destroyed here, on the calling thread, because the posted notice has no
        // way to answer it. The jassert above only fires in debug builds.
        callback.reset();
        // The icon and message are captured by value so that the posted call does not depend on
        // the caller's arguments.
        juce::MessageManager::callAsync ([icon, message] {
            juce::AlertWindow::showMessageBoxAsync (icon, title(), message, "OK", nullptr, nullptr);
        });
        return;
    }

    auto* modalCallback = makeModalCallback (std::move (callback), associatedComponent);
    // The show call runs through OpenedWindows::record, tagged with the associated component and
    // the window kind.
    OpenedWindows::record (associatedComponent, OpenedWindows::Kind::window, [&] {
        juce::AlertWindow::showMessageBoxAsync (icon, title(), message, "OK", associatedComponent, modalCallback);
    });
}

void showQuestion (juce::MessageBoxIconType icon, const juce::String& message,
                   std::unique_ptr<PopupAlertDialogCallback> callback, juce::Component* associatedComponent)
{
    // Questions have no off-thread path, and this check is only a debug assertion.
    JUCE_ASSERT_MESSAGE_THREAD
    auto* modalCallback = makeModalCallback (std::move (callback), associatedComponent);
    OpenedWindows::record (associatedComponent, OpenedWindows::Kind::window, [&] {
        // showOkCancelBox reports the first button as 1 and the second as 0.
        juce::AlertWindow::showOkCancelBox (icon, title(), message, "Yes", "No", associatedComponent, modalCallback);
    });
}

void showOkCancelQuestion (juce::MessageBoxIconType icon, const juce::String& message,
                           std::unique_ptr<PopupAlertDialogCallback> callback, juce::Component* associatedComponent)
{
    JUCE_ASSERT_MESSAGE_THREAD
    auto* modalCallback = makeModalCallback (std::move (callback), associatedComponent);
    OpenedWindows::record (associatedComponent, OpenedWindows::Kind::window, [&] {
        juce::AlertWindow::showOkCancelBox (icon, title(), message, "OK", "Cancel", associatedComponent, modalCallback);
    });
}

void showThreeButtonQuestion (juce::MessageBoxIconType icon, const juce::String& message, const juce::String& button1,
                              const juce::String& button2, const juce::String& button3,
                              std::unique_ptr<PopupAlertDialogCallback> callback, juce::Component* associatedComponent)
{
    JUCE_ASSERT_MESSAGE_THREAD
    auto* modalCallback = makeModalCallback (std::move (callback), associatedComponent);
    OpenedWindows::record (associatedComponent, OpenedWindows::Kind::window, [&] {
        // showYesNoCancelBox reports button1 as 1, button2 as 2 and button3 as 0.
        juce::AlertWindow::showYesNoCancelBox (icon, title(), message, button1, button2, button3, associatedComponent,
                                               modalCallback);
    });
}
