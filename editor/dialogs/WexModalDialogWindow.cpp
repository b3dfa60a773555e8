#include "editor/dialogs/WexModalDialogWindow.h"

WexModalDialogWindow::WexModalDialogWindow (const juce::String& title, juce::Colour background, bool escapeKeyCloses,
                                            std::shared_ptr<ModalDialogCallback> callbackToKeep)
    : juce::DialogWindow (title, background, escapeKeyCloses, false), callback (std::move (callbackToKeep))
{
    setUsingNativeTitleBar (true);
}

WexModalDialogWindow::~WexModalDialogWindow() = default;

int WexModalDialogWindow::getDesktopWindowStyleFlags() const
{
    return juce::DialogWindow::getDesktopWindowStyleFlags() & ~juce::ComponentPeer::windowAppearsOnTaskbar;
}

void WexModalDialogWindow::closeButtonPressed() { setVisible (false); }

void WexModalDialogWindow::focusGained (FocusChangeType cause)
{
    juce::DialogWindow::focusGained (cause);

    if (auto* content = getContentComponent(); content != nullptr && content->isShowing())
        content->grabKeyboardFocus();
}
