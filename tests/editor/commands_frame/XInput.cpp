/*
 * Fakes real input on the X server through the XTest extension: key presses with held modifiers,
 * pointer moves with left-button changes, and moving the input focus. Each function opens its own
 * display connection as a local Connection, which closes when the call returns. Every function
 * returns false when no display can be opened.
 */
#include "tests/editor/commands_frame/XInput.h"

#include <cstdint>

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

namespace xinput
{
namespace
{
struct Connection
{
    Connection() : display (XOpenDisplay (nullptr)) {}
    ~Connection()
    {
        if (display != nullptr)
        {
            // XSync flushes the queued fake events and waits for the server, so they arrive before
            // the connection closes.
            XSync (display, False);
            XCloseDisplay (display);
        }
    }
    Display* display;
};

void sendKey (Display* display, unsigned long keysym, bool down)
{
    // Converts the keysym to a keycode of the current keyboard mapping; CurrentTime lets the
    // server stamp the event.
    XTestFakeKeyEvent (display, XKeysymToKeycode (display, keysym), down ? True : False, CurrentTime);
}
} // namespace

bool pressKey (unsigned long keysym, const std::vector<unsigned long>& modifiers)
{
    Connection x;
    if (x.display == nullptr)
        return false;

    for (auto m : modifiers)
        sendKey (x.display, m, true);
    sendKey (x.display, keysym, true);
    sendKey (x.display, keysym, false);
    // Modifiers are released in reverse order of pressing.
    for (auto it = modifiers.rbegin(); it != modifiers.rend(); ++it)
        sendKey (x.display, *it, false);
    return true;
}

bool focusWindow (void* nativeWindowHandle)
{
    Connection x;
    if (x.display == nullptr || nativeWindowHandle == nullptr)
        return false;

    XSetInputFocus (x.display, (Window) reinterpret_cast<uintptr_t> (nativeWindowHandle), RevertToParent, CurrentTime);
    return true;
}

bool setLeftButton (int x, int y, bool down)
{
    Connection c;
    if (c.display == nullptr)
        return false;

    // Screen -1 means the pointer's current screen, so x and y are coordinates on that screen.
    XTestFakeMotionEvent (c.display, -1, x, y, CurrentTime);
    // Button 1 is the left button.
    XTestFakeButtonEvent (c.display, 1, down ? True : False, CurrentTime);
    return true;
}
} // namespace xinput
