#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/**
    Tells the window manager which window a top-level window of the product belongs to
    (WM_TRANSIENT_FOR), so that it keeps the window above its owner and minimises it with the owner.

    The owner is the window the window manager manages around a component: for a plug-in's editor
    the host's window that holds it, found up the X window tree from the editor's own window; in the
    stand-alone program its main window.

    Once a window is tied, restacks JUCE asks of the server for its modal windows leave out windows
    that stay above an owner, which the window manager keeps in order itself. A tied window also
    leaves the screen while its owner is hidden without being minimised (OwnerWatch), and JUCE's
    requests to map it then are left out. One that the window manager minimises with its owner
    reads as not minimised to JUCE, which would otherwise end its modal state. [message thread]
*/
class WindowOwner final
{
public:
    /** The X window the window manager manages around component's window: the outermost window on
        the way to the root that carries WM_STATE, or the root's child when none does yet; 0 when
        component has no window on the X server. */
    static unsigned long managedWindowAround (const juce::Component& component);

    /** Marks window, which is on the desktop, as belonging to the managed window around owner.
        Nothing happens when either has no X window or both lie in the same one. Set before the
        window is shown where possible: window managers read it as they map a window, and most
        follow later changes too. */
    static void tie (juce::Component& window, const juce::Component& owner);
};
