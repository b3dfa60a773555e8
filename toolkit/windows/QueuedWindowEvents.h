#pragma once

/**
    The window system's events that JUCE's connection to the X server has read but not handed on.

    JUCE hands X events on when the connection's socket has data. Any round trip to the server
    (a timer asking where the pointer is, a sync after a window is raised) reads the events that
    came meanwhile off the socket into Xlib's own queue, where they wait until the server sends
    something more: a click made just then stays unhandled until the pointer moves again, and for
    good when nothing else comes. [message thread]
*/
class QueuedWindowEvents final
{
public:
    /** Hands on the events that wait in Xlib's queue, as JUCE does when the socket has data;
        returns whether there were any. Asks the server nothing. */
    static bool dispatch();
};
