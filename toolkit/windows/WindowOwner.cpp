// JUCE shows its X11 declarations, with its own connection to the server, only to a file that asks
// for them before its first include.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1

#include "toolkit/windows/WindowOwner.h"

namespace
{
using namespace juce;

::Display* jucesDisplay()
{
    auto* windowSystem = XWindowSystem::getInstanceWithoutCreating();
    return windowSystem != nullptr ? windowSystem->getDisplay() : nullptr;
}

::Window nativeWindowOf (const juce::Component& component)
{
    auto* peer = component.getPeer();
    return peer != nullptr ? reinterpret_cast<::Window> (peer->getNativeHandle()) : 0;
}

/** Up the tree from window. A host's window that holds a plug-in's editor lies under the window
    manager's frame, which is the root's child; the window manager marks the client window itself
    with WM_STATE, and the client is what a transient window must name. Without a window manager, or
    before it has taken the window, the root's child stands in. [X lock held] */
::Window managedWindowAbove (::Display* display, ::Window window)
{
    auto* x11 = X11Symbols::getInstance();
    const auto wmState = XWindowSystemUtilities::Atoms::getIfExists (display, "WM_STATE");
    ::Window managed = 0;

    for (auto current = window; current != 0;)
    {
        if (wmState != None)
        {
            XWindowSystemUtilities::GetXProperty state (display, current, wmState, 0, 1, false, AnyPropertyType);
            if (state.success && state.actualType == wmState)
                managed = current;
        }

        ::Window root = 0, parent = 0;
        ::Window* children = nullptr;
        unsigned int count = 0;

        // A host may destroy its window at any time; the window found so far then stays the answer.
        if (x11->xQueryTree (display, current, &root, &parent, &children, &count) == 0)
            return managed != 0 ? managed : current;

        if (children != nullptr)
            x11->xFree (children);

        if (parent == 0 || parent == root)
            return managed != 0 ? managed : current;

        current = parent;
    }

    return managed;
}
} // namespace

unsigned long WindowOwner::managedWindowAround (const juce::Component& component)
{
    JUCE_ASSERT_MESSAGE_THREAD
    auto* display = jucesDisplay();
    const auto window = nativeWindowOf (component);

    if (display == nullptr || window == 0)
        return 0;

    XWindowSystemUtilities::ScopedXLock xLock;
    return managedWindowAbove (display, window);
}

void WindowOwner::tie (juce::Component& window, const juce::Component& owner)
{
    JUCE_ASSERT_MESSAGE_THREAD
    auto* display = jucesDisplay();
    const auto own = nativeWindowOf (window);
    const auto ownersWindow = nativeWindowOf (owner);

    if (display == nullptr || own == 0 || ownersWindow == 0 || own == ownersWindow)
        return;

    XWindowSystemUtilities::ScopedXLock xLock;
    auto* x11 = X11Symbols::getInstance();
    // Xlib hands 32-bit properties over as longs.
    unsigned long target = managedWindowAbove (display, ownersWindow);

    if (target == 0 || target == own)
        return;

    x11->xChangeProperty (display, own, XA_WM_TRANSIENT_FOR, XA_WINDOW, 32, PropModeReplace,
                          reinterpret_cast<unsigned char*> (&target), 1);
    x11->xFlush (display);
}
