#include "editor/dialogs/WexModalDialogWindow.h"

WexModalDialogWindow::WexModalDialogWindow (const juce::String& title, juce::Colour background, bool escapeKeyCloses,
                                            std::shared_ptr<ModalDialogCallback> callbackToKeep)
    : juce::DialogWindow (title, background, escapeKeyCloses, false), callback (std::move (callbackToKeep))
{
    setUsingNativeTitleBar (true);
    // A dialog may be open without an editor's frame timer behind it (the editor may have none),
    // so it keeps its own buffer; a few checks per keeping interval leave room for a late tick.
    startTimer (static_cast<int> (BackBufferKeeper::intervalMs / 4));
}

WexModalDialogWindow::~WexModalDialogWindow() { stopTimer(); }

void WexModalDialogWindow::timerCallback() { bufferKeeper.keep (*this); }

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
