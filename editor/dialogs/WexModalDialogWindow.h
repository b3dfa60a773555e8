#pragma once

#include "editor/dialogs/ModalDialogCallback.h"
#include "editor/frame/BackBufferKeeper.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

/** The window of every dialog: the system's title bar, no taskbar entry, and the dialog's callback
    kept alive for as long as the window exists. Closing it hides it, which ends its modal state
    with 0. Like the editor's window, it keeps its back buffer while nothing repaints it, so that
    the first click after a rest keeps the menu it opens (BackBufferKeeper). [message thread] */
class WexModalDialogWindow : public juce::DialogWindow, private juce::Timer
{
public:
    /** Not yet on the desktop: the window system first sees it at its final size and place, since
        a size it learnt earlier may come back later and shrink the dialog. The callback may be
        empty. */
    WexModalDialogWindow (const juce::String& title, juce::Colour background, bool escapeKeyCloses,
                          std::shared_ptr<ModalDialogCallback> callback);
    ~WexModalDialogWindow() override;

    const std::shared_ptr<ModalDialogCallback>& getCallback() const noexcept { return callback; }

    int getDesktopWindowStyleFlags() const override;
    void closeButtonPressed() override;
    /** Hands the focus on to the content: the system may focus the window only after the dialog
        asked for it, and typing must then reach the content's first field. */
    void focusGained (FocusChangeType cause) override;

private:
    void timerCallback() override;

    std::shared_ptr<ModalDialogCallback> callback;
    BackBufferKeeper bufferKeeper;

    JUCE_DECLARE_NON_COPYABLE (WexModalDialogWindow)
};
