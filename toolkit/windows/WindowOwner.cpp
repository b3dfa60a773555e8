// JUCE shows its X11 declarations, with its own connection to the server, only to a file that asks
// for them before its first include.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1

#include "toolkit/windows/WindowOwner.h"

#include "toolkit/windows/OwnerWatch.h"

#include <cstring>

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

/** Whether window, or a window inside it down to the window manager's client, names an owner it
    stays above. window is a child of the root: a reparenting window manager's frame, whose client
    lies one or two levels down, or a client itself. [X lock held] */
bool holdsOwnedWindow (::Display* display, ::Window window, int levels = 3)
{
    auto* x11 = X11Symbols::getInstance();

    {
        XWindowSystemUtilities::GetXProperty owner (display, window, XA_WM_TRANSIENT_FOR, 0, 1, false, XA_WINDOW);
        if (owner.success && owner.actualType == XA_WINDOW && owner.numItems > 0)
            return true;
    }

    if (levels <= 1)
        return false;

    ::Window root = 0, parent = 0;
    ::Window* children = nullptr;
    unsigned int count = 0;

    if (x11->xQueryTree (display, window, &root, &parent, &children, &count) == 0)
        return false;

    bool found = false;

    for (unsigned int i = 0; i < count && ! found; ++i)
        found = holdsOwnedWindow (display, children[i], levels - 1);

    if (children != nullptr)
        x11->xFree (children);

    return found;
}

using RestackFunction = void (*) (::Display*, ::Window[], int);
RestackFunction jucesRestack = nullptr;

/** JUCE restacks the windows of its one modal stack, which holds every editor's modal windows in
    the process, whenever a modal window ends or a blocked window is brought forward. It asks for
    each lower one's window to go right below the one above it, and window managers such as
    openbox take that as "lower to the bottom", with every window that belongs to the same owner.
    A window that stays above an owner is kept in place by the window manager itself, so such
    restacks are left out: they would put a host's window, and another editor's dialog with it,
    below everything. Restacks of windows that belong to no owner go to the server as before.
    [X lock held] */
void restackUnownedWindows (::Display* display, ::Window windows[], int count)
{
    for (int i = 0; i < count; ++i)
        if (holdsOwnedWindow (display, windows[i]))
            return;

    jucesRestack (display, windows, count);
}

using MapFunction = void (*) (::Display*, ::Window);
MapFunction jucesMap = nullptr;

/** JUCE maps each lower window of its modal stack again as it restacks them (its toBehind takes
    them out of a minimised state that way), and the top one as it brings it forward. A window kept
    off the screen with its hidden owner stays off. [X lock held] */
void mapUnlessHeldBack (::Display* display, ::Window window)
{
    if (! OwnerWatch::isHeldBack (window))
        jucesMap (display, window);
}

using GetPropertyFunction = int (*) (::Display*, ::Window, Atom, long, long, Bool, Atom, Atom*, int*, unsigned long*,
                                     unsigned long*, unsigned char**);
GetPropertyFunction jucesGetProperty = nullptr;

/** The first 32-bit item of a property as Xlib hands it over, in a long. */
long firstItem (const unsigned char* data)
{
    long value = 0;
    std::memcpy (&value, data, sizeof (value));
    return value;
}

/** Whether the window manager has window minimised, as JUCE's display reads it. [X lock held] */
bool isIconic (::Display* display, ::Window window, Atom wmState)
{
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;

    const auto read = jucesGetProperty (display, window, wmState, 0, 1, False, wmState, &type, &format, &count, &after,
                                        &data) == Success;
    const auto iconic =
        read && data != nullptr && type == wmState && format == 32 && count > 0 && firstItem (data) == IconicState;

    if (data != nullptr)
        X11Symbols::getInstance()->xFree (data);

    return iconic;
}

/** Window managers such as fluxbox minimise a tied window with its owner by marking it minimised
    too (WM_STATE IconicState), and JUCE ends the modal state of a window it finds minimised, as
    of any modal component that stops showing: a dialog, alert or question, and what the user
    typed or was asked there, would go when the host only minimised its window. A tied window
    minimised with its owner reads as a normal one to JUCE: the window manager brings it back with
    the owner, and it stays open meanwhile. Every other read goes to the server as before. [X lock
    held] */
int readPropertyOfTiedWindows (::Display* display, ::Window window, Atom property, long offset, long length,
                               Bool shouldDelete, Atom requestedType, Atom* actualType, int* actualFormat,
                               unsigned long* count, unsigned long* bytesAfter, unsigned char** data)
{
    const auto result = jucesGetProperty (display, window, property, offset, length, shouldDelete, requestedType,
                                          actualType, actualFormat, count, bytesAfter, data);

    auto* windowSystem = XWindowSystem::getInstanceWithoutCreating();

    // The watch's owners are the message thread's to read.
    if (result != Success || windowSystem == nullptr || windowSystem->getDisplay() != display ||
        ! MessageManager::existsAndIsCurrentThread())
        return result;

    const auto wmState = windowSystem->getAtoms().state;

    if (property != wmState || offset != 0 || *data == nullptr || *actualType != wmState || *actualFormat != 32 ||
        *count == 0 || firstItem (*data) != IconicState)
        return result;

    if (const auto owner = OwnerWatch::ownerOf (window); owner != 0 && isIconic (display, owner, wmState))
    {
        const long normal = NormalState;
        std::memcpy (*data, &normal, sizeof (normal));
    }

    return result;
}

/** Puts restackUnownedWindows, mapUnlessHeldBack and readPropertyOfTiedWindows in the place of
    the requests JUCE makes. JUCE fills its table of X functions anew each time its windowing
    starts, as a host adds an instance after removing every other, so the table in use is checked
    at each tie. */
void guardRequests()
{
    auto* x11 = X11Symbols::getInstance();

    if (x11->xRestackWindows != restackUnownedWindows)
    {
        jucesRestack = x11->xRestackWindows;
        x11->xRestackWindows = restackUnownedWindows;
    }

    if (x11->xMapWindow != mapUnlessHeldBack)
    {
        jucesMap = x11->xMapWindow;
        x11->xMapWindow = mapUnlessHeldBack;
    }

    if (x11->xGetWindowProperty != readPropertyOfTiedWindows)
    {
        jucesGetProperty = x11->xGetWindowProperty;
        x11->xGetWindowProperty = readPropertyOfTiedWindows;
    }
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

    guardRequests();

    // Xlib hands 32-bit properties over as longs.
    unsigned long target = 0;

    {
        XWindowSystemUtilities::ScopedXLock xLock;
        auto* x11 = X11Symbols::getInstance();
        target = managedWindowAbove (display, ownersWindow);

        if (target == 0 || target == own)
            return;

        x11->xChangeProperty (display, own, XA_WM_TRANSIENT_FOR, XA_WINDOW, 32, PropModeReplace,
                              reinterpret_cast<unsigned char*> (&target), 1);
        x11->xFlush (display);
    }

    // Window managers minimise transient windows with their owner, but most leave them on the
    // screen when the owner is only hidden. The watch's round trips go over its own connection and
    // need not hold JUCE's lock meanwhile.
    OwnerWatch::follow (window, own, target, DisplayString (display));
}
