#include "tests/toolkit/GuiTestSupport.h"
#include "tests/toolkit/WindowManagerRoundTrip.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <memory>

namespace
{
/** Runs rounds until two in a row find that the focus holds. Each round first makes a round trip
    through the window manager, so that any focus change it makes for what happened before is
    made; then sends the window a property change, which wakes JUCE's queue, and lets JUCE handle
    what came. A round that finds the focus elsewhere asks for it again, when asked to. */
bool settleFocus (juce::Component& window, const std::function<bool()>& holds, const std::function<void()>& request,
                  int timeoutMs)
{
    auto* peer = window.getPeer();

    if (peer == nullptr)
        return false;

    const std::unique_ptr<Display, decltype (&XCloseDisplay)> display (XOpenDisplay (nullptr), &XCloseDisplay);

    if (display == nullptr)
        return false;

    const auto handle = reinterpret_cast<::Window> (peer->getNativeHandle());
    const auto probe = XCreateSimpleWindow (display.get(), DefaultRootWindow (display.get()), 0, 0, 1, 1, 0, 0, 0);
    const auto nudge = XInternAtom (display.get(), "PELLIN_TEST_NUDGE", False);
    const auto deadline = juce::Time::getMillisecondCounter() + static_cast<juce::uint32> (timeoutMs);
    long round = 0;
    int settledRounds = 0;

    // The check itself is a round trip that may queue new events unseen: the next round's nudge
    // drains them before the focus counts as settled.
    while (settledRounds < 2)
    {
        if (juce::Time::getMillisecondCounter() > deadline ||
            ! widgettest::roundTripWithWindowManager (display.get(), probe, deadline))
        {
            settledRounds = 0;
            break;
        }

        ++round;
        XChangeProperty (display.get(), handle, nudge, XA_CARDINAL, 32, PropModeReplace,
                         reinterpret_cast<const unsigned char*> (&round), 1);
        XSync (display.get(), False);
        juce::MessageManager::getInstance()->runDispatchLoopUntil (20);

        if (peer != window.getPeer())
            break;

        if (holds())
        {
            ++settledRounds;
        }
        else
        {
            settledRounds = 0;
            if (request != nullptr)
                request();
        }
    }

    if (peer == window.getPeer())
        XDeleteProperty (display.get(), handle, nudge);

    XDestroyWindow (display.get(), probe);
    XSync (display.get(), False);
    return settledRounds == 2;
}
} // namespace

bool settleKeyboardFocus (juce::Component& window, int timeoutMs)
{
    auto* peer = window.getPeer();

    return settleFocus (
        window,
        [&window, peer] {
            const auto* topLevel = dynamic_cast<juce::TopLevelWindow*> (&window);
            return (topLevel == nullptr || topLevel->isActiveWindow()) && peer->isFocused() &&
                window.hasKeyboardFocus (true);
        },
        nullptr, timeoutMs);
}

bool focusAndSettle (juce::Component& component, int timeoutMs)
{
    auto* top = component.getTopLevelComponent();

    if (top == nullptr || top->getPeer() == nullptr)
        return false;

    auto* peer = top->getPeer();
    const auto holds = [&component, peer] { return peer->isFocused() && component.hasKeyboardFocus (true); };

    if (! holds())
        component.grabKeyboardFocus();

    // JUCE decides a window's focus from where the X server has it when it handles a focus event,
    // not from the event: a focus-in handled after the window manager has moved the focus on is
    // dropped, and so is the focus-out that follows, while the component keeps JUCE's focus. JUCE
    // then asks the server for nothing when the component asks for the focus again, so the
    // window asks for it itself.
    return settleFocus (
        *top, holds,
        [&component, peer] {
            if (! component.isShowing())
                return;
            if (! peer->isFocused())
                peer->grabFocus();
            component.grabKeyboardFocus();
        },
        timeoutMs);
}
