// JUCE shows its X11 declarations, with its own connection to the server, only to a file that asks
// for them before its first include.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1

#include "toolkit/windows/DisplayErrors.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <X11/Xproto.h>
#include <X11/extensions/shmproto.h>

#include <atomic>

// Xlib's per-display hook for turning an error off the wire into an XErrorEvent, declared as
// Xlibint.h does; that header's macros would meet JUCE's names. An error whose hook returns False
// goes no further: the process's error handler never sees it.
extern "C" Bool (*XESetWireToError (::Display*, int,
                                    Bool (*) (::Display*, XErrorEvent*, xError*))) (::Display*, XErrorEvent*, xError*);

namespace
{
using namespace juce;

/** MIT-SHM's major opcode on JUCE's display; 0 where the server has none. */
std::atomic<int> sharedMemoryOpcode { 0 };

/** Set while JUCE's own attach of shared memory waits for the server's answer. */
thread_local bool answeringJucesAttach = false;

/** Called by Xlib with the display locked, on whichever thread reads the error. Drops every error
    but the refusal of shared memory that another library attaches on this display: the OpenGL
    driver that draws in software learns whether the server reaches the process's memory from a
    handler of its own, set around its attach and the round trip that answers it, and draws without
    the memory when the server refused it. That refusal goes to the handler in place, which is the
    library's while the answer can come back. */
Bool keepError (::Display*, XErrorEvent* error, xError*)
{
    const auto opcode = sharedMemoryOpcode.load (std::memory_order_relaxed);
    return opcode != 0 && error->request_code == opcode && error->minor_code == X_ShmAttach && ! answeringJucesAttach;
}

/** Error codes come off the wire as one byte; 0 is no error. Extensions' codes (from 128) count
    too: their requests on this display are the product's as well. */
constexpr int firstErrorCode = 1;
constexpr int lastErrorCode = 255;

X11Symbols::XShmAttach jucesAttach = nullptr;

/** JUCE's attach of the shared memory of a picture, answered before it returns, so that a refusal
    comes back while it is known to be JUCE's: JUCE sets no handler of its own for it. */
Bool attachAnsweredAtOnce (::Display* display, XShmSegmentInfo* segment)
{
    auto* x11 = X11Symbols::getInstance();
    // Held already where JUCE makes a picture; no other thread reads the display meanwhile.
    x11->xLockDisplay (display);
    answeringJucesAttach = true;
    const auto attached = jucesAttach (display, segment);
    x11->xSync (display, False);
    answeringJucesAttach = false;
    x11->xUnlockDisplay (display);
    return attached;
}

/** JUCE fills its table of X functions anew each time its windowing starts, as a host adds an
    instance after removing every other. The entry is read once: what it held is JUCE's own attach
    unless it is this one, which must never call itself. */
void answerJucesAttachesAtOnce()
{
    auto* x11 = X11Symbols::getInstanceWithoutCreating();
    const auto current = x11 != nullptr ? x11->xShmAttach : nullptr;

    if (current != nullptr && current != attachAnsweredAtOnce)
    {
        jucesAttach = current;
        x11->xShmAttach = attachAnsweredAtOnce;
    }
}
} // namespace

void DisplayErrors::keepToDisplay()
{
    auto* windowSystem = XWindowSystem::getInstanceWithoutCreating();
    auto* display = windowSystem != nullptr ? windowSystem->getDisplay() : nullptr;

    if (display == nullptr)
        return;

    answerJucesAttachesAtOnce();

    // A display JUCE opened anew starts with Xlib's own hooks: the one for BadWindow, the error a
    // window that went draws, tells whether this display's are in place already.
    if (XESetWireToError (display, BadWindow, keepError) == keepError)
        return;

    for (int code = firstErrorCode; code <= lastErrorCode; ++code)
        XESetWireToError (display, code, keepError);

    // Asked once the hooks are in place: the round trip reads what errors wait on the connection.
    int opcode = 0, firstEvent = 0, firstError = 0;
    sharedMemoryOpcode = XQueryExtension (display, "MIT-SHM", &opcode, &firstEvent, &firstError) ? opcode : 0;
}

void DisplayErrors::openAndKeep()
{
    // JUCE reads nothing from the display after its shared memory check as it opens it, and no
    // message loop takes the display's events before this returns: a refusal still on the way is
    // read, and dropped, only once the keeping is in place.
    XWindowSystem::getInstance();
    keepToDisplay();
}
