// JUCE shows its X11 declarations, with its own connection to the server, only to a file that asks
// for them before its first include.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1

#include "toolkit/windows/QueuedWindowEvents.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <juce_events/native/juce_linux_EventLoopInternal.h>

bool QueuedWindowEvents::dispatch()
{
    using namespace juce;
    JUCE_ASSERT_MESSAGE_THREAD

    auto* windowSystem = XWindowSystem::getInstanceWithoutCreating();
    auto* display = windowSystem != nullptr ? windowSystem->getDisplay() : nullptr;
    if (display == nullptr)
        return false;

    int connection = -1;
    {
        XWindowSystemUtilities::ScopedXLock xLock;
        auto* x11 = X11Symbols::getInstance();

        // QueuedAlready neither reads the socket nor flushes: only what Xlib holds now.
        if (x11->xEventsQueued (display, QueuedAlready) <= 0)
            return false;

        connection = x11->xConnectionNumber (display);
    }

    // The callback JUCE registered for the connection takes every queued event in turn.
    LinuxEventLoopInternal::invokeEventLoopCallbackForFd (connection);
    return true;
}
