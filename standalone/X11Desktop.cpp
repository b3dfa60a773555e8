// JUCE shows its X11 declarations, with its own connection to the server, only to a file that asks
// for them before its first include.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1

#include "standalone/X11Desktop.h"

namespace
{
/** The work area of the current desktop in the server's pixels; empty when none is announced. */
juce::Rectangle<int> announcedWorkArea()
{
    using namespace juce;
    auto* windowSystem = XWindowSystem::getInstanceWithoutCreating();
    auto* display = windowSystem != nullptr ? windowSystem->getDisplay() : nullptr;

    if (display == nullptr)
        return {};

    XWindowSystemUtilities::ScopedXLock xLock;
    auto* x11 = X11Symbols::getInstance();
    const auto root = x11->xRootWindow (display, x11->xDefaultScreen (display));
    const auto workAreaAtom = XWindowSystemUtilities::Atoms::getIfExists (display, "_NET_WORKAREA");
    const auto desktopAtom = XWindowSystemUtilities::Atoms::getIfExists (display, "_NET_CURRENT_DESKTOP");

    if (workAreaAtom == None)
        return {};

    unsigned long desktop = 0;

    if (desktopAtom != None)
    {
        XWindowSystemUtilities::GetXProperty current (display, root, desktopAtom, 0, 1, false, XA_CARDINAL);

        if (current.success && current.actualType == XA_CARDINAL && current.actualFormat == 32 && current.numItems == 1)
            desktop = *reinterpret_cast<const unsigned long*> (current.data);
    }

    // One x, y, width and height for each desktop.
    const auto offset = static_cast<long> (desktop * 4);
    XWindowSystemUtilities::GetXProperty area (display, root, workAreaAtom, offset, 4, false, XA_CARDINAL);

    if (! area.success || area.actualType != XA_CARDINAL || area.actualFormat != 32 || area.numItems != 4)
        return {};

    const auto* values = reinterpret_cast<const unsigned long*> (area.data);
    return { static_cast<int> (values[0]), static_cast<int> (values[1]), static_cast<int> (values[2]),
             static_cast<int> (values[3]) };
}
} // namespace

juce::Rectangle<int> getWorkArea (const juce::Displays::Display& display)
{
    const auto announced = announcedWorkArea();

    if (announced.isEmpty())
        return display.userArea;

    // The server counts physical pixels; JUCE's displays may be scaled.
    const auto logical = juce::Desktop::getInstance().getDisplays().physicalToLogical (announced, &display);
    const auto within = logical.getIntersection (display.userArea);
    return within.isEmpty() ? display.userArea : within;
}

std::optional<juce::Point<int>> getServerScreenPosition (juce::ComponentPeer& peer)
{
    using namespace juce;
    auto* windowSystem = XWindowSystem::getInstanceWithoutCreating();
    auto* display = windowSystem != nullptr ? windowSystem->getDisplay() : nullptr;
    const auto window = reinterpret_cast<::Window> (peer.getNativeHandle());

    if (display == nullptr || window == 0)
        return std::nullopt;

    XWindowSystemUtilities::ScopedXLock xLock;
    auto* x11 = X11Symbols::getInstance();
    const auto root = x11->xRootWindow (display, x11->xDefaultScreen (display));
    int x = 0, y = 0;
    ::Window child = 0;

    if (x11->xTranslateCoordinates (display, window, root, 0, 0, &x, &y, &child) == False)
        return std::nullopt;

    return Desktop::getInstance().getDisplays().physicalToLogical (Point<int> (x, y));
}
