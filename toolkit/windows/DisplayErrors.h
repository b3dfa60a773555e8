#pragma once

/**
    Keeps the errors of the product's connection to the X server (JUCE's display) to that
    connection, from the moment it opens until it closes.

    The product's windows make requests that name windows other programs own and may destroy at any
    moment: JUCE walks up the tree from the focused window (a window manager's frame) as it
    decides focus and modality, restacks against siblings, sends to the host's window. Other
    requests fail for what the server lacks: on a screen without a window manager the atoms JUCE
    names in the properties it sets were never made, and a server that cannot reach the process's
    memory (a host in a container of its own, a remote connection) refuses the shared memory JUCE
    tries as it opens the display. Any such error reaches Xlib's error handler, which is one for
    the whole process: in a plug-in the host's, and Xlib's default handler and GDK's both end the
    process. Errors of JUCE's display are dropped before they reach it, as JUCE's own handler in a
    stand-alone program drops them all: a request that fails returns its failure to the caller,
    which the product and JUCE both handle. The one error passed on is the refusal of shared memory
    that another library attaches on the display (the OpenGL driver drawing in software), to the
    handler that library sets around its attach to learn of it; JUCE's own attaches are answered
    before they return, so that theirs is dropped. Errors of every other connection in the process
    go to the process's handler as before. The product leaves that handler alone but for JUCE's
    shared memory check, which swaps in a trap of its own for its few requests as the display first
    opens in the process.
*/
class DisplayErrors final
{
public:
    /** Keeps the errors of JUCE's display, once it is open, to it from now on; does nothing when
        they already are or JUCE has no display yet. The keeping ends with the display: JUCE
        closes it as its last window system user goes, before a host may unload the plug-in. Cheap
        enough to call each time a window opens. [message thread, or a host's editor thread] */
    static void keepToDisplay();

    /** Opens JUCE's display, unless it is open, and keeps its errors to it before anything reads
        one. JUCE opens the display as its windowing first starts, and its check of the server's
        shared memory there catches the refusal of the memory with a trap of its own, but sends
        its last request, the memory's release, after the trap is gone: the release's refusal
        waits on the connection for the next reader. A plug-in calls this before JUCE's own start,
        which reads the display at once on a message thread of its own. Needs JUCE's GUI
        initialised. [the host's calling thread] */
    static void openAndKeep();
};
