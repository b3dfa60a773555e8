#pragma once

#include <vector>

// Xlib's display, declared as Xlib does; its header's macros would clash with the product's headers.
struct _XDisplay;

/** What an EWMH window manager announces of its windows, and the requests a pager or a click sends
    it, over a connection of the test's own. Windows are X window ids. */
namespace windowmanager
{
/** A connection of the test's own to the display in DISPLAY, closed with it. */
class Connection
{
public:
    Connection();
    ~Connection();
    Connection (const Connection&) = delete;
    Connection& operator= (const Connection&) = delete;

    /** Null when the display cannot be opened. */
    _XDisplay* get() const noexcept { return display; }

private:
    _XDisplay* display;
};

/** A request that the window manager answers (_NET_REQUEST_FRAME_EXTENTS on a window of its own):
    once it has, it has carried out every request the test sent before. */
class Barrier
{
public:
    explicit Barrier (_XDisplay* display);
    ~Barrier();
    Barrier (const Barrier&) = delete;
    Barrier& operator= (const Barrier&) = delete;

    bool passed() const;

private:
    _XDisplay* display;
    unsigned long window;
};

/** The managed client windows as the window manager stacks them, bottom to top
    (_NET_CLIENT_LIST_STACKING on the root); empty when it announces none. */
std::vector<unsigned long> stackingOrder (_XDisplay* display);

/** Where window lies in the stacking order, counted from the bottom; -1 when it is not in it. */
int stackingIndex (_XDisplay* display, unsigned long window);

/** The window the window manager announces as active (_NET_ACTIVE_WINDOW), 0 when none. */
unsigned long activeWindow (_XDisplay* display);

/** Asks the window manager to activate window as a pager or a taskbar does: it raises the window
    and gives it the focus. */
void activate (_XDisplay* display, unsigned long window);

/** Asks the window manager to minimise window, as a program does for its own window. */
void minimise (_XDisplay* display, unsigned long window);

/** Whether window is mapped with all its ancestors: false once it has been unmapped (minimised
    by the window manager, hidden) or destroyed. */
bool isOnScreen (_XDisplay* display, unsigned long window);

/** Whether the window manager has window minimised (WM_STATE IconicState). */
bool isMinimised (_XDisplay* display, unsigned long window);
} // namespace windowmanager
