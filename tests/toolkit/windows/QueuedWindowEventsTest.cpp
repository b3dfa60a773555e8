// A click that JUCE's connection read off the socket during a round trip, and so holds in Xlib's
// queue, with nothing more coming from the server to wake JUCE's event loop.

// JUCE shows its X11 declarations, with its own connection to the server, only to a file that asks
// for them before its first include.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1

#include "toolkit/windows/QueuedWindowEvents.h"
#include "tests/toolkit/GuiTestSupport.h"

#include <X11/extensions/XTest.h>

namespace
{
/** An unmanaged window (no window manager takes its clicks first) that counts its clicks. */
struct ClickedWindow : juce::Component
{
    ClickedWindow()
    {
        setOpaque (true);
        setBounds (60, 60, 200, 120);
        addToDesktop (juce::ComponentPeer::windowIsTemporary);
        setVisible (true);
    }

    ~ClickedWindow() override { removeFromDesktop(); }

    void paint (juce::Graphics& g) override { g.fillAll (juce::Colours::black); }
    void mouseDown (const juce::MouseEvent&) override { ++downs; }
    void mouseUp (const juce::MouseEvent&) override { ++ups; }

    int downs = 0, ups = 0;
};

::Display* juceDisplay() { return juce::XWindowSystem::getInstance()->getDisplay(); }

int queuedInXlib()
{
    juce::XWindowSystemUtilities::ScopedXLock xLock;
    return juce::X11Symbols::getInstance()->xEventsQueued (juceDisplay(), QueuedAlready);
}

bool isViewable (::Display* display, ::Window window)
{
    XWindowAttributes attributes;
    return XGetWindowAttributes (display, window, &attributes) != 0 && attributes.map_state == IsViewable;
}
} // namespace

TEST (QueuedWindowEvents, AClickHeldInXlibsQueueReachesItsComponent)
{
    ClickedWindow window;
    auto* input = XOpenDisplay (nullptr);
    ASSERT_NE (input, nullptr);
    const auto handle = reinterpret_cast<::Window> (window.getWindowHandle());
    ASSERT_TRUE (pumpUntil ([&] { return isViewable (input, handle); }));

    // Everything the window's showing brought is handled first.
    pumpUntil ([] { return queuedInXlib() == 0; });
    pump();

    int x = 0, y = 0;
    ::Window child = 0;
    XTranslateCoordinates (input, handle, DefaultRootWindow (input), 100, 60, &x, &y, &child);
    XTestFakeMotionEvent (input, -1, x, y, CurrentTime);
    XTestFakeButtonEvent (input, 1, True, CurrentTime);
    XTestFakeButtonEvent (input, 1, False, CurrentTime);
    // Once this returns, the server has sent the events to JUCE's connection.
    XSync (input, False);

    // A round trip on JUCE's connection, as a timer or a repaint makes one, reads them into Xlib's
    // queue: the socket is empty again, and JUCE's loop has nothing to wake it.
    {
        juce::XWindowSystemUtilities::ScopedXLock xLock;
        juce::X11Symbols::getInstance()->xSync (juceDisplay(), False);
    }
    ASSERT_GT (queuedInXlib(), 0);
    EXPECT_EQ (window.downs, 0);

    EXPECT_TRUE (QueuedWindowEvents::dispatch());
    EXPECT_EQ (window.downs, 1);
    EXPECT_EQ (window.ups, 1);
    EXPECT_EQ (queuedInXlib(), 0);
    EXPECT_FALSE (QueuedWindowEvents::dispatch());

    XCloseDisplay (input);
}
