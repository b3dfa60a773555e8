// An error that JUCE's connection to the X server draws stays with that connection; the same error
// on any other connection of the process reaches the process's error handler as before. The one
// error another library traps on JUCE's connection, the refusal of its shared memory, reaches the
// trap it set.

// JUCE shows its X11 declarations, with its own connection to the server, only to a file that asks
// for them before its first include.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1

#include "toolkit/windows/DisplayErrors.h"
#include "tests/toolkit/GuiTestSupport.h"

#include <atomic>
#include <memory>

#include <sys/ipc.h>
#include <sys/shm.h>

namespace
{
std::atomic<int> errorsSeen { 0 };

int countError (::Display*, XErrorEvent*)
{
    ++errorsSeen;
    return 0;
}

/** The process's error handler, as a host sets it, for as long as it lives. */
class CountingHandler
{
public:
    CountingHandler() : previous (XSetErrorHandler (countError)) { errorsSeen = 0; }
    ~CountingHandler() { XSetErrorHandler (previous); }

    CountingHandler (const CountingHandler&) = delete;
    CountingHandler& operator= (const CountingHandler&) = delete;

private:
    XErrorHandler previous;
};

/** A window that was made and destroyed on another connection: every request naming it fails. */
::Window goneWindow (::Display* display)
{
    const auto window = XCreateSimpleWindow (display, DefaultRootWindow (display), 0, 0, 10, 10, 0, 0, 0);
    XDestroyWindow (display, window);
    XSync (display, False);
    return window;
}

/** What JUCE's peer asks of the window that holds the focus as it walks up the tree. */
void queryTree (::Display* display, ::Window window)
{
    ::Window root = 0, parent = 0;
    ::Window* children = nullptr;
    unsigned int count = 0;
    if (XQueryTree (display, window, &root, &parent, &children, &count) != 0 && children != nullptr)
        XFree (children);
    // An unchecked request's error comes back once the server has answered a later one.
    XUnmapWindow (display, window);
    XSync (display, False);
}
} // namespace

TEST (DisplayErrors, AnErrorOfJucesDisplayNeverReachesTheProcesssHandlerWhileOtherConnectionsStillDo)
{
    const std::unique_ptr<::Display, decltype (&XCloseDisplay)> other { XOpenDisplay (nullptr), &XCloseDisplay };
    ASSERT_NE (other, nullptr);

    // JUCE's display opens with its first window.
    juce::Component window;
    window.setBounds (0, 0, 20, 20);
    window.addToDesktop (juce::ComponentPeer::windowIsTemporary);
    auto* jucesDisplay = juce::XWindowSystem::getInstance()->getDisplay();
    ASSERT_NE (jucesDisplay, nullptr);

    const auto gone = goneWindow (other.get());
    const CountingHandler handler;

    // Twice, as each window that opens asks again.
    DisplayErrors::keepToDisplay();
    DisplayErrors::keepToDisplay();
    queryTree (jucesDisplay, gone);
    EXPECT_EQ (errorsSeen, 0) << "an error of JUCE's display reached the process's handler";

    queryTree (other.get(), gone);
    EXPECT_EQ (errorsSeen, 2) << "the errors of another connection did not reach the process's handler";
}

namespace
{
/** Shared memory that the server refuses to attach: the segment went before it asked for it, as
    the process's memory is out of the reach of a server in another IPC namespace. */
XShmSegmentInfo refusedSegment()
{
    XShmSegmentInfo segment {};
    segment.shmid = shmget (IPC_PRIVATE, 4096, IPC_CREAT | 0600);
    segment.shmaddr = nullptr;
    segment.readOnly = False;
    shmctl (segment.shmid, IPC_RMID, nullptr);
    return segment;
}
} // namespace

TEST (DisplayErrors, TheRefusalOfSharedMemoryReachesOnlyATrapSetForItNeverOnesOfJucesOwn)
{
    juce::Component window;
    window.setBounds (0, 0, 20, 20);
    window.addToDesktop (juce::ComponentPeer::windowIsTemporary);
    auto* jucesDisplay = juce::XWindowSystem::getInstance()->getDisplay();
    ASSERT_NE (jucesDisplay, nullptr);
    int opcode = 0, firstEvent = 0, firstError = 0;
    if (XQueryExtension (jucesDisplay, "MIT-SHM", &opcode, &firstEvent, &firstError) == False)
        GTEST_SKIP() << "the server has no shared memory";

    DisplayErrors::keepToDisplay();
    auto segment = refusedSegment();
    ASSERT_GE (segment.shmid, 0);

    {
        // A library that draws through the server's shared memory (the OpenGL driver drawing in
        // software) traps the answer to its attach, and draws without it when refused.
        const CountingHandler trap;
        XShmAttach (jucesDisplay, &segment);
        XSync (jucesDisplay, False);
        EXPECT_EQ (errorsSeen, 1) << "the trap set for the attach did not learn of its refusal";
    }

    {
        // JUCE sets no handler around the attach of a picture's memory: its refusal goes nowhere,
        // nor does the refusal to let go of memory never attached.
        const CountingHandler handler;
        auto* x11 = juce::X11Symbols::getInstance();
        x11->xShmAttach (jucesDisplay, &segment);
        x11->xShmDetach (jucesDisplay, &segment);
        x11->xSync (jucesDisplay, False);
        EXPECT_EQ (errorsSeen, 0) << "an error of JUCE's display reached the process's handler";
    }
}
