#include "tests/toolkit/GuiTestSupport.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <memory>

bool settleKeyboardFocus (juce::Component& window, int timeoutMs)
{
    auto* peer = window.getPeer();

    if (peer == nullptr)
        return false;

    const std::unique_ptr<Display, decltype (&XCloseDisplay)> display (XOpenDisplay (nullptr), &XCloseDisplay);

    if (display == nullptr)
        return false;

    const auto handle = reinterpret_cast<::Window> (peer->getNativeHandle());
    const auto nudge = XInternAtom (display.get(), "PELLIN_TEST_NUDGE", False);
    const auto deadline = juce::Time::getMillisecondCounter() + static_cast<juce::uint32> (timeoutMs);
    long round = 0;
    int settledRounds = 0;

    // Two rounds in a row must find the window focused, with every event of the first drained by
    // the second's nudge: the check itself is a round trip that may queue new events unseen.
    while (settledRounds < 2)
    {
        if (juce::Time::getMillisecondCounter() > deadline)
            return false;

        ++round;
        XChangeProperty (display.get(), handle, nudge, XA_CARDINAL, 32, PropModeReplace,
                         reinterpret_cast<const unsigned char*> (&round), 1);
        XSync (display.get(), False);
        juce::MessageManager::getInstance()->runDispatchLoopUntil (20);

        const auto* topLevel = dynamic_cast<juce::TopLevelWindow*> (&window);
        const auto settled =
            (topLevel == nullptr || topLevel->isActiveWindow()) && peer->isFocused() && window.hasKeyboardFocus (true);
        settledRounds = settled ? settledRounds + 1 : 0;
    }

    XDeleteProperty (display.get(), handle, nudge);
    XSync (display.get(), False);
    return true;
}
