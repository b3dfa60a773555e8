#include "editor/dialogs/ModalDialog.h"

#include "editor/dialogs/ScaledContentComponent.h"
#include "editor/dialogs/WexModalDialogWindow.h"
#include "toolkit/alerts/Alerts.h"
#include "toolkit/theme/Theme.h"

#include <exception>
#include <vector>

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
        showAlert (juce::MessageBoxIconType::WarningIcon, juce::String (e.what()), nullptr, nullptr);
    }
}
} // namespace

void showModalDialog (const juce::String& title, juce::Component* content, juce::Component* /*owner*/, double scale,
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
    window->setVisible (true);
    window->toFront (true);
    window->enterModalState (false, juce::ModalCallbackFunction::forComponent (dialogFinished, window), true);

    if (content != nullptr)
        content->grabKeyboardFocus();
}

void closeDialogWindows()
{
    JUCE_ASSERT_MESSAGE_THREAD
    juce::PopupMenu::dismissAllActiveMenus();

    // Each of these kinds is shown with deletion on dismissal and owned by nobody else; the modal
    // manager notices the deletion and drops its own claim.
    std::vector<juce::Component::SafePointer<juce::Component>> windows;
    auto& desktop = juce::Desktop::getInstance();
    for (int i = desktop.getNumComponents(); --i >= 0;)
    {
        auto* window = desktop.getComponent (i);
        if (dynamic_cast<WexModalDialogWindow*> (window) != nullptr ||
            dynamic_cast<juce::AlertWindow*> (window) != nullptr || dynamic_cast<juce::CallOutBox*> (window) != nullptr)
            windows.emplace_back (window);
    }

    // Deleting one window (a dialog's page that closes) may delete another.
    for (auto& window : windows)
        delete window.getComponent();
}
