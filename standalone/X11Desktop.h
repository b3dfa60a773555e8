#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// What the X server and the window manager know of the desktop and JUCE does not tell. Called on
// the message thread.

/** The part of a display that the window manager leaves to windows, in JUCE's coordinates: the
    work area it announces (_NET_WORKAREA) within the display, without its panels and toolbars.
    JUCE's user area on Linux is the whole display. Without an announced work area, the display's
    user area. Read afresh at each call: panels come and go while the program runs. */
juce::Rectangle<int> getWorkArea (const juce::Displays::Display& display);

