#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/**
    Keeps a window that belongs to an owner (WindowOwner) off the screen while its owner is hidden,
    and brings it back when the owner shows again.

    Window managers minimise a window's transient windows with it, but a program that hides its
    window (withdraws it, as a toolkit's hide does) leaves them on screen under most of them: a
    host that hides its plug-in window would leave the editor's Preferences, alert or question
    standing alone over the desktop. A hidden owner is one seen on the screen that is now unmapped
    without being minimised (WM_STATE absent or Withdrawn); the window is then withdrawn in turn,
    behind JUCE's back, so that it stays visible and modal to JUCE and keeps what the user typed,
    and held back: JUCE maps the lower windows of its modal stack again whenever it brings them
    forward, and its requests to map a held-back window are left out (isHeldBack). Once the owner
    is mapped again, each window held back that JUCE still shows is mapped again, and the window
    manager takes it in above its owner as it did the first time.

    The watch reads the owners' state over a connection of its own to the X server, through XCB:
    an owner is another program's window that may go at any time, and an error about it then comes
    back to this connection alone, never to the process's Xlib error handler, which in a plug-in is
    the host's. [message thread]
*/
class OwnerWatch final
{
public:
    /** Follows owner, a window that the window manager manages, for window, whose X window is own:
        from now on window leaves the screen while owner is hidden. displayName is the X display
        both lie on. Nothing happens when the server cannot be reached. */
    static void follow (juce::Component& window, unsigned long own, unsigned long owner, const char* displayName);

    /** Whether the X window own of a followed window is to stay off the screen now, its owner
        hidden. */
    static bool isHeldBack (unsigned long own);

    /** The owner a followed window's X window own was tied to, 0 for a window not followed. */
    static unsigned long ownerOf (unsigned long own);
};
