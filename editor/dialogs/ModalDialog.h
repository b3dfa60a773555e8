#pragma once

#include "editor/dialogs/ModalDialogCallback.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

/**
    Shows content in a modal dialog window of its own, scaled by scale, and returns at once. The
    window takes ownership of content. When the dialog ends, the window hides, the callback (if
    any) is told whether it ended with a positive result, and the window is then deleted with
    content. A std::exception from the callback is shown as a warning alert.

    owner is the component the dialog is shown for; the window neither keeps nor places itself by
    it. [message thread]
*/
void showModalDialog (const juce::String& title, juce::Component* content, juce::Component* owner, double scale,
                      const std::shared_ptr<ModalDialogCallback>& callback, bool escapeKeyCloses, int titleBarButtons);

/**
    Deletes at once every dialog, alert and call-out window on the desktop, open or already closed
    and waiting for the modal manager, and dismisses every pop-up menu. The modal manager would
    delete them later, from a message of its own; an editor that goes calls this first, so that
    none of them paints, times out or applies its settings after the editor (in the plug-in, the
    processor too) has gone. [message thread]
*/
void closeDialogWindows();
