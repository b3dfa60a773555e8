/*
 * Reads what an EWMH window manager publishes in root and window properties, and sends it client
 * messages, over a connection the test opens for itself. The manager acts on messages
 * asynchronously. A Barrier therefore sends one more request, which the manager answers by setting
 * a property, and passed() turns true once it has.
 */
#include "tests/toolkit/windows/WindowManagerState.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <algorithm>

namespace windowmanager
{
namespace
{
/** The 32-bit items of a property, empty when the window has none of that type. */
std::vector<unsigned long> longs (Display* display, Window window, const char* name, Atom type)
{
    std::vector<unsigned long> values;
    const auto property = XInternAtom (display, name, False);
    Atom actualType = None;
    int actualFormat = 0;
    unsigned long count = 0, bytesLeft = 0;
    unsigned char* data = nullptr;

    // Reads from offset 0 up to 4096 32-bit items and does not delete the property; any items
    // beyond that are dropped.
    if (XGetWindowProperty (display, window, property, 0, 4096, False, type, &actualType, &actualFormat, &count,
                            &bytesLeft, &data) == Success &&
        data != nullptr)
    {
        // A property of another type or format gives no items of the type asked for, so values
        // stays empty.
        if (actualType == type && actualFormat == 32)
        {
            // Xlib hands 32-bit items over as longs.
            const auto* items = reinterpret_cast<const unsigned long*> (data);
            values.assign (items, items + count);
        }
        // Freed only when Xlib handed back data; the early checks skip this when it did not.
        XFree (data);
    }

    return values;
}

// Declared ahead because Barrier's constructor uses it before its definition.
void sendToRoot (Display* display, Window window, const char* message, long first);
} // namespace

// Opens the display named by DISPLAY; the pointer stays null when that fails, and the destructor
// then skips closing it.
Connection::Connection() : display (XOpenDisplay (nullptr)) {}

Connection::~Connection()
{
    if (display != nullptr)
        XCloseDisplay (display);
}

// A 1 × 1 window of the test's own, never mapped here, on which the manager is asked to set its
// frame extents.
Barrier::Barrier (_XDisplay* d)
    : display (d), window (XCreateSimpleWindow (d, DefaultRootWindow (d), 0, 0, 1, 1, 0, 0, 0))
{
    sendToRoot (display, window, "_NET_REQUEST_FRAME_EXTENTS", 0);
}

Barrier::~Barrier()
{
    XDestroyWindow (display, window);
    // Syncs so that the destroy reaches the server before the connection is used again or closed.
    XSync (display, False);
}

// True once the manager has set _NET_FRAME_EXTENTS as CARDINAL on the barrier's window.
bool Barrier::passed() const { return ! longs (display, window, "_NET_FRAME_EXTENTS", XA_CARDINAL).empty(); }

namespace
{
void sendToRoot (Display* display, Window window, const char* message, long first)
{
    XEvent event {};
    // EWMH client message layout: format 32, with data.l[0] carrying the request's argument and
    // data.l[1] a timestamp.
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom (display, message, False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = first;
    event.xclient.data.l[1] = CurrentTime;
    // Sent to the root with the substructure masks the window manager selects, so the manager
    // receives it; the XSync waits for the server, not for the manager, which is what Barrier is
    // for.
    XSendEvent (display, DefaultRootWindow (display), False, SubstructureRedirectMask | SubstructureNotifyMask, &event);
    XSync (display, False);
}
} // namespace

std::vector<unsigned long> stackingOrder (_XDisplay* display)
{
    return longs (display, DefaultRootWindow (display), "_NET_CLIENT_LIST_STACKING", XA_WINDOW);
}

int stackingIndex (_XDisplay* display, unsigned long window)
{
    const auto order = stackingOrder (display);
    const auto at = std::find (order.begin(), order.end(), window);
    // For example, with the order {5, 9, 12}, window 12 gives 2.
    return at == order.end() ? -1 : static_cast<int> (at - order.begin());
}

unsigned long activeWindow (_XDisplay* display)
{
    const auto active = longs (display, DefaultRootWindow (display), "_NET_ACTIVE_WINDOW", XA_WINDOW);
    // Only the first item counts.
    return active.empty() ? 0 : active.front();
}

void activate (_XDisplay* display, unsigned long window)
{
    // Source 2: a pager, whose requests the window manager carries out whatever has the focus.
    sendToRoot (display, window, "_NET_ACTIVE_WINDOW", 2);
}

void minimise (_XDisplay* display, unsigned long window)
{
    // Under ICCCM a client asks to be minimised with WM_CHANGE_STATE carrying IconicState.
    sendToRoot (display, window, "WM_CHANGE_STATE", IconicState);
}

bool isOnScreen (_XDisplay* display, unsigned long window)
{
    XWindowAttributes attributes;
    // IsViewable needs the window and every ancestor mapped; a failed attribute request also gives
    // false.
    return XGetWindowAttributes (display, window, &attributes) != 0 && attributes.map_state == IsViewable;
}

bool isMinimised (_XDisplay* display, unsigned long window)
{
    const auto wmState = XInternAtom (display, "WM_STATE", False);
    // The WM_STATE property has the WM_STATE atom itself as its type, and its first item is the
    // state.
    const auto state = longs (display, window, "WM_STATE", wmState);
    return ! state.empty() && state.front() == IconicState;
}
} // namespace windowmanager
