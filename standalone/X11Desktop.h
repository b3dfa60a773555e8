#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <initializer_list>
#include <optional>

// What the X server and the window manager know of the desktop and JUCE does not tell. Both are
// called on the message thread.

/** The part of a display that the window manager leaves to windows, in JUCE's coordinates: the
    work area it announces (_NET_WORKAREA) within the display, without its panels and toolbars.
    JUCE's user area on Linux is the whole display. Without an announced work area, the display's
    user area. On a scaled display only JUCE's coordinates that lie wholly within the work area's
    pixels count. Read afresh at each call: panels come and go while the program runs. */
juce::Rectangle<int> getWorkArea (const juce::Displays::Display& display);

/** The frame the window manager draws around a top-level window, in JUCE's coordinates on the
    display: its extents (_NET_FRAME_EXTENTS, in the server's pixels) rounded outward to whole ones,
    each with the part of one of JUCE's coordinates by which the X server's place of the window may
    differ from JUCE's (JUCE takes the frame at its own size, rounded down, when it places a window,
    and the server's place to the nearest of its coordinates when it reads it back). So a window
    placed with this frame within the work area lies there, frame and all, on the server. JUCE's
    own frame on an unscaled display, before JUCE knows the frame, and when the window manager
    announces none. */
juce::BorderSize<int> getOuterFrame (juce::ComponentPeer& peer, const juce::Displays::Display& display);

/** Where the X server has the top left corner of a top-level window's own area, in JUCE's
    coordinates. A window manager may place a window's frame without telling the window, which
    then learns of its place only with some later event; nothing when it cannot be asked. */
std::optional<juce::Point<int>> getServerScreenPosition (juce::ComponentPeer& peer);

/** Whether the X server has the top left corner of a top-level window's own area within less than
    one of JUCE's coordinates of each of the given points in them: where the display is scaled,
    JUCE's place of a window and the server's may differ by a part of a coordinate, which is no
    move. The server is asked once, so that every point is held against the same place even while
    a window manager moves the window. False when the server cannot be asked. */
bool isServerPlaceNear (juce::ComponentPeer& peer, std::initializer_list<juce::Point<int>> logicalPlaces);
