#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/**
    Keeps the X11 back buffer of a window with the system's title bar from being dropped while
    nothing repaints the window.

    JUCE drops a window's back buffer after 3 s without a repaint. The repaint that makes a new one
    sets the window's bounds again, and for a window with the system's title bar JUCE takes the
    window manager's answer to that as the title bar being dragged: it dismisses the pop-up menu
    that the same click has just opened. So the first click after a rest (no audio moving the
    meters) lost its menu. One repainted pixel about once a second keeps the buffer in use at a
    cost that does not show in the program's idle load.

    [message thread]
*/
class BackBufferKeeper
{
public:
    /** Well inside JUCE's 3 s, with room for a late timer. */
    static constexpr juce::uint32 intervalMs = 1000;

    /** Repaints one pixel of the window of the component when that window has the system's title
        bar and at least intervalMs have passed since the last such repaint. Cheap enough to call
        on every frame. */
    void keep (juce::Component& component);

    /** The window whose buffer keep() would keep for the component: its top-level window when that
        is on the desktop, showing, with the system's title bar; else null. */
    static juce::Component* findKeptWindow (juce::Component& component);

private:
    juce::uint32 lastKeptMs = 0;
    bool keptOnce = false;
};
