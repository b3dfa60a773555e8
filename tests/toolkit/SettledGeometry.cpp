#include "tests/toolkit/GuiTestSupport.h"
#include "tests/toolkit/widgets/ServerBounds.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <memory>

namespace
{
using DisplayPtr = std::unique_ptr<Display, decltype (&XCloseDisplay)>;

/** Asks the window manager for the frame it would give a window, and runs JUCE's message loop
    until it has answered. The window manager handles what reaches it in order, so once it has
    answered it has also carried out every move and resize that reached it before. */
bool roundTripWithWindowManager (Display* display, ::Window probe, juce::uint32 deadline)
{
    const auto request = XInternAtom (display, "_NET_REQUEST_FRAME_EXTENTS", False);
    const auto extents = XInternAtom (display, "_NET_FRAME_EXTENTS", False);

    XDeleteProperty (display, probe, extents);
    XEvent event {};
    event.xclient.type = ClientMessage;
    event.xclient.window = probe;
    event.xclient.message_type = request;
    event.xclient.format = 32;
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
} // namespace

bool settleGeometry (juce::Component& window, const std::function<bool()>& placed, int timeoutMs)
{
    auto* peer = window.getPeer();

    if (peer == nullptr)
        return false;

    const DisplayPtr display (XOpenDisplay (nullptr), &XCloseDisplay);

    if (display == nullptr)
        return false;

    const auto handle = reinterpret_cast<::Window> (peer->getNativeHandle());
    const auto probe = XCreateSimpleWindow (display.get(), DefaultRootWindow (display.get()), 0, 0, 1, 1, 0, 0, 0);
    const auto nudge = XInternAtom (display.get(), "PELLIN_TEST_NUDGE", False);
    const auto deadline = juce::Time::getMillisecondCounter() + static_cast<juce::uint32> (timeoutMs);
    long round = 0;
    int settledRounds = 0;

    // Two rounds in a row must find the window placed: a request the window made during the first
    // round's check has reached the window manager, and been answered, by the end of the second.
    while (settledRounds < 2)
    {
        // JUCE sends what the window asked for as its loop runs.
        juce::MessageManager::getInstance()->runDispatchLoopUntil (10);

        if (juce::Time::getMillisecondCounter() > deadline ||
            ! roundTripWithWindowManager (display.get(), probe, deadline))
        {
            settledRounds = 0;
            break;
        }

        // JUCE may hold the window manager's answers read but unhandled; a property change wakes
        // its queue.
        ++round;
        XChangeProperty (display.get(), handle, nudge, XA_CARDINAL, 32, PropModeReplace,
                         reinterpret_cast<const unsigned char*> (&round), 1);
        XSync (display.get(), False);
        juce::MessageManager::getInstance()->runDispatchLoopUntil (20);

        const auto settled = widgettest::serverBounds (display.get(), window) == window.getScreenBounds() && placed();
        settledRounds = settled ? settledRounds + 1 : 0;
    }

    XDeleteProperty (display.get(), handle, nudge);
    XDestroyWindow (display.get(), probe);
    XSync (display.get(), False);
    return settledRounds == 2;
}
