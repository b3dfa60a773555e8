#include "editor/dialogs/ModalDialog.h"

#include "editor/dialogs/ScaledContentComponent.h"
#include "editor/dialogs/WexModalDialogWindow.h"
#include "toolkit/alerts/Alerts.h"
#include "toolkit/theme/Theme.h"
#include "toolkit/windows/OpenedWindows.h"

#include <exception>

namespace
{
void dialogFinished (int result, WexModalDialogWindow* window)
{
    if (window == nullptr)
        return;

    window->setVisible (false);

    // A copy, so that the callback outlives this call whatever it does to the window.
    auto callback = window->getCallback();
    if (callback == nullptr)
        return;

    try
    {
        callback->finished (result > 0);
    }
    catch (const std::exception& e)
    {
        // The dialog's own editor answers for the alert, as it did for the dialog.
        const juce::String message (e.what());
        OpenedWindows::record (window, OpenedWindows::Kind::window,
                               [&] { showAlert (juce::MessageBoxIconType::WarningIcon, message, nullptr, nullptr); });
    }
}
} // namespace

void showModalDialog (const juce::String& title, juce::Component* content, juce::Component* owner, double scale,
                      const std::shared_ptr<ModalDialogCallback>& callback, bool escapeKeyCloses, int titleBarButtons)
{
    JUCE_ASSERT_MESSAGE_THREAD
    std::unique_ptr<juce::Component> ownedContent (content);
    jassert (ownedContent != nullptr);

    auto* window = new WexModalDialogWindow (title, theme::colour (0), escapeKeyCloses, callback);
    window->setTitleBarButtonsRequired (titleBarButtons, false);
    window->setConstrainer (nullptr);

    if (ownedContent != nullptr)
        window->setContentOwned (new ScaledContentComponent (std::move (ownedContent), scale), true);

    window->centreAroundComponent (nullptr, window->getWidth(), window->getHeight());
    window->setResizable (false, false);
    // On the desktop only now, with this window's own style flags and its final bounds.
    window->addToDesktop();
    // Recorded once it has its window on the desktop, which is then tied to the owner's before the
    // window manager first sees it.
    OpenedWindows::add (*window, owner);
    window->setVisible (true);
    window->toFront (true);
    window->enterModalState (false, juce::ModalCallbackFunction::forComponent (dialogFinished, window), true);

    if (content != nullptr)
        content->grabKeyboardFocus();
}
