#pragma once

/**
    Keeps the errors of the product's connection to the X server (JUCE's display) to that
    connection.

    The product's windows make requests that name windows other programs own and may destroy at any
    moment: JUCE walks up the tree from the focused window (a window manager's frame) as it
    decides focus and modality, restacks against siblings, sends to the host's window. An error
    about a window that went then reaches Xlib's error handler, which is one for the whole
    process: in a plug-in the host's, and Xlib's default handler and GDK's both end the process.
    Errors of JUCE's display are dropped before they reach it, as JUCE's own handler in a
    stand-alone program drops them all: a request that fails returns its failure to the caller,
    which the product and JUCE both handle. Errors of every other connection in the process go to
    the process's handler as before, and that handler is never replaced, not even for a moment.
*/
class DisplayErrors final
{
public:
    /** Keeps the errors of JUCE's display, once it is open, to it from now on; does nothing when
        they already are or JUCE has no display yet. The keeping ends with the display: JUCE
        closes it as its last window system user goes, before a host may unload the plug-in. Cheap
        enough to call each time a window opens. [message thread, or a host's editor thread] */
    static void keepToDisplay();
};
