#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <optional>

// What the X server and the window manager know of the desktop and JUCE does not tell. Both are
// called on the message thread.

/** The part of a display that the window manager leaves to windows, in JUCE's coordinates: the
    work area it announces (_NET_WORKAREA) within the display, without its panels and toolbars.
    JUCE's user area on Linux is the whole display. Without an announced work area, the display's
    user area. Read afresh at each call: panels come and go while the program runs. */
juce::Rectangle<int> getWorkArea (const juce::Displays::Display& display);

/** Where the X server has the top left corner of a top-level window's own area, in JUCE's
    coordinates. A window manager may place a window's frame without telling the window, which
    then learns of its place only with some later event; nothing when it cannot be asked. */
std::optional<juce::Point<int>> getServerScreenPosition (juce::ComponentPeer& peer);
