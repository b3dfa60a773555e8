#include "tests/toolkit/GuiTestSupport.h"

#include <X11/Xlib.h>

#include <memory>

// JUCE reads X events only when its connection has new data, so a focus event read along with a
// reply waits unhandled. Handled late, it gives the keyboard focus to the window itself, away from
// whatever was focused meanwhile. A settled window has no such event left.
TEST (SettledFocus, AFocusEventJuceReadButDidNotHandleIsHandledBeforeTheFocusCountsAsSettled)
{
    juce::Component holder;
    juce::TextButton child ("child");
    child.setWantsKeyboardFocus (true);
    holder.addAndMakeVisible (child);
    child.setBounds (10, 10, 60, 20);

    ShownWindow shown (holder, 200, 100);
    ASSERT_TRUE (settleKeyboardFocus (shown.window));
    auto* peer = shown.window.getPeer();
    ASSERT_NE (peer, nullptr);
    const auto handle = reinterpret_cast<::Window> (peer->getNativeHandle());

    const std::unique_ptr<Display, decltype (&XCloseDisplay)> display (XOpenDisplay (nullptr), &XCloseDisplay);
    ASSERT_NE (display, nullptr);

    // A window of another client, which the window manager leaves alone, takes the focus away.
    XSetWindowAttributes attributes {};
    attributes.override_redirect = True;
    const auto other = XCreateWindow (display.get(), DefaultRootWindow (display.get()), 0, 0, 10, 10, 0, CopyFromParent,
                                      InputOutput, CopyFromParent, CWOverrideRedirect, &attributes);
    XMapWindow (display.get(), other);
    XSync (display.get(), False);
    XSetInputFocus (display.get(), other, RevertToParent, CurrentTime);
    XSync (display.get(), False);
    ASSERT_TRUE (pumpUntil ([&] { return ! shown.window.hasKeyboardFocus (true) && ! shown.window.isActiveWindow(); }));
    pump (300); // the repaints of the change are done, and wake nothing later

    // The focus comes back. Once the window manager has answered the change with events of its own,
    // JUCE reads them all with its next reply, unhandled.
    XSetInputFocus (display.get(), handle, RevertToParent, CurrentTime);
    XSync (display.get(), False);
    juce::Thread::sleep (300);
    ASSERT_TRUE (peer->isFocused());

    ASSERT_TRUE (settleKeyboardFocus (shown.window));
    ASSERT_TRUE (focus (child));
    ASSERT_TRUE (settleKeyboardFocus (shown.window));
    EXPECT_TRUE (child.hasKeyboardFocus (false)) << "a late focus event took the focus from the child";

    XDestroyWindow (display.get(), other);
    XSync (display.get(), False);
}
