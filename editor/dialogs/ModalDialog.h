#pragma once

#include "editor/dialogs/ModalDialogCallback.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

/**
    Shows content in a modal dialog window of its own, scaled by scale, and returns at once. The
    window takes ownership of content. When the dialog ends, the window hides, the callback (if
    any) is told whether it ended with a positive result, and the window is then deleted with
    content. A std::exception from the callback is shown as a warning alert.

    owner is the component the dialog is shown for: the dialog belongs to the editor that holds it
    (see OpenedWindows), and closes with that editor. The window does not place itself by it.
    [message thread]
*/
void showModalDialog (const juce::String& title, juce::Component* content, juce::Component* owner, double scale,
                      const std::shared_ptr<ModalDialogCallback>& callback, bool escapeKeyCloses, int titleBarButtons);
