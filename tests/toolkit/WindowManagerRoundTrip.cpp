/*
 * Asks the window manager, through the root window, to publish the probe window's frame extents,
 * then runs the message loop until that property holds four values or the deadline passes. An
 * answer means the window manager has dealt with all earlier requests.
 */
#include "tests/toolkit/WindowManagerRoundTrip.h"

#include "tests/toolkit/GuiTestSupport.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace widgettest
{
bool roundTripWithWindowManager (Display* display, unsigned long probe, juce::uint32 deadline)
{
    const auto request = XInternAtom (display, "_NET_REQUEST_FRAME_EXTENTS", False);
    const auto extents = XInternAtom (display, "_NET_FRAME_EXTENTS", False);

    // Clears any extents left by an earlier round trip, so that only a fresh answer from the
    // window manager ends the wait.
    XDeleteProperty (display, probe, extents);
    XEvent event {};
    event.xclient.type = ClientMessage;
    event.xclient.window = probe;
    event.xclient.message_type = request;
    event.xclient.format = 32;
    // Sent to the root window with the substructure masks, which is where a window manager listens
    // for client requests.
    XSendEvent (display, DefaultRootWindow (display), False, SubstructureRedirectMask | SubstructureNotifyMask, &event);
    XSync (display, False);

    return pumpUntil (
        [&] {
            Atom type = None;
            int format = 0;
            unsigned long count = 0, remaining = 0;
            unsigned char* data = nullptr;
            const auto found = XGetWindowProperty (display, probe, extents, 0, 4, False, XA_CARDINAL, &type, &format,
                                                   &count, &remaining, &data) == Success &&
                count == 4;

            if (data != nullptr)
                XFree (data);

            return found;
        },
        static_cast<int> (
            juce::jmax<juce::int64> (0, static_cast<juce::int64> (deadline) - juce::Time::getMillisecondCounter())));
}
} // namespace widgettest
