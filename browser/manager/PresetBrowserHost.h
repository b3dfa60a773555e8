#pragma once

#include <juce_core/juce_core.h>

class EditorBase;

namespace keyboard
{
class Shortcuts;
}

/**
    What the preset browser needs of the editor frame that opened it: loading a preset the way the
    editor does (so the MIDI program list and the recent presets follow), and the key bindings.
    The editor frame implements it. [message thread]
*/
class PresetBrowserHost
{
public:
    virtual ~PresetBrowserHost() = default;

    /** Nothing for an empty URL; otherwise loads the preset and, only when that succeeded, adds it
        to the recent presets when asked and takes its MIDI program list. Failures have been shown
        to the user when this returns. */
    virtual void loadPreset (const juce::String& url, bool addToRecents) = 0;

    virtual keyboard::Shortcuts& getShortcuts() = 0;

    /** The editor frame the browser's dialogs are scaled and placed by: the host itself when it
        is the frame, null when there is none. */
    virtual EditorBase* getEditorFrame();
};
