#include "tests/toolkit/GuiTestSupport.h"
#include "tests/toolkit/WindowManagerRoundTrip.h"
#include "tests/toolkit/widgets/ServerBounds.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <memory>

using DisplayPtr = std::unique_ptr<Display, decltype (&XCloseDisplay)>;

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
            ! widgettest::roundTripWithWindowManager (display.get(), probe, deadline))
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
