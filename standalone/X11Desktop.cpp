// JUCE shows its X11 declarations, with its own connection to the server, only to a file that asks
// for them before its first include.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1

#include "standalone/X11Desktop.h"

#include <cmath>

namespace
{
/** Below this, a difference of JUCE's scaled coordinates is a rounding error. */
constexpr double tolerance = 1.0e-6;

/** Where the X server has the top left corner of a top-level window's own area, in its pixels;
    nothing when it cannot be asked. */
std::optional<juce::Point<int>> serverPosition (juce::ComponentPeer& peer)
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

    return Point<int> (x, y);
}

/** The frame the window manager announces for a top-level window (_NET_FRAME_EXTENTS), in the
    server's pixels; nothing before it has framed the window. */
std::optional<juce::BorderSize<int>> announcedFrame (juce::ComponentPeer& peer)
{
    using namespace juce;
    auto* windowSystem = XWindowSystem::getInstanceWithoutCreating();
    auto* display = windowSystem != nullptr ? windowSystem->getDisplay() : nullptr;
    const auto window = reinterpret_cast<::Window> (peer.getNativeHandle());

    if (display == nullptr || window == 0)
        return std::nullopt;

    XWindowSystemUtilities::ScopedXLock xLock;
    const auto extentsAtom = XWindowSystemUtilities::Atoms::getIfExists (display, "_NET_FRAME_EXTENTS");

    if (extentsAtom == None)
        return std::nullopt;

    XWindowSystemUtilities::GetXProperty extents (display, window, extentsAtom, 0, 4, false, XA_CARDINAL);

    if (! extents.success || extents.actualType != XA_CARDINAL || extents.actualFormat != 32 || extents.numItems != 4)
        return std::nullopt;

    // Left, right, top and bottom.
    const auto* values = reinterpret_cast<const unsigned long*> (extents.data);
    return BorderSize<int> (static_cast<int> (values[2]), static_cast<int> (values[0]), static_cast<int> (values[3]),
                            static_cast<int> (values[1]));
}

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
    const auto logical = juce::Desktop::getInstance().getDisplays().physicalToLogical (announced.toFloat(), &display);
    const auto inner =
        juce::Rectangle<int>::leftTopRightBottom (static_cast<int> (std::ceil (logical.getX() - tolerance)),
                                                  static_cast<int> (std::ceil (logical.getY() - tolerance)),
                                                  static_cast<int> (std::floor (logical.getRight() + tolerance)),
                                                  static_cast<int> (std::floor (logical.getBottom() + tolerance)));
    const auto within = inner.getIntersection (display.userArea);
    return within.isEmpty() ? display.userArea : within;
}

juce::BorderSize<int> getOuterFrame (juce::ComponentPeer& peer, const juce::Displays::Display& display)
{
    const auto known = peer.getFrameSizeIfPresent();
    const auto own = known ? *known : juce::BorderSize<int>();
    const auto scale = display.scale / juce::Desktop::getInstance().getGlobalScaleFactor();

    // Until JUCE knows the frame, it places the window as if it had none.
    if (scale <= 1.0 + tolerance || ! known)
        return own;

    const auto pixels = announcedFrame (peer);

    if (! pixels)
        return own;

    // Where JUCE places the window, the server may have it up to one of JUCE's coordinates less
    // one pixel further right and down (the frame's extents rounded down), and where JUCE reads it
    // back, up to half a coordinate either way.
    const auto slack = std::ceil (scale - tolerance) - 1.0;
    const auto outward = [&] (int extent) {
        return juce::jmax (0, static_cast<int> (std::ceil ((extent + slack) / scale - tolerance)));
    };

    return { outward (pixels->getTop()), outward (pixels->getLeft()), outward (pixels->getBottom()),
             outward (pixels->getRight()) };
}

bool isServerPlaceNear (juce::ComponentPeer& peer, std::initializer_list<juce::Point<int>> logicalPlaces)
{
    const auto server = serverPosition (peer);

    if (! server)
        return false;

    const auto& displays = juce::Desktop::getInstance().getDisplays();

    for (const auto logical : logicalPlaces)
    {
        const auto* display = displays.getDisplayForPoint (logical);

        if (display == nullptr)
            return false;

        const auto scale = display->scale / juce::Desktop::getInstance().getGlobalScaleFactor();
        const auto physical = displays.logicalToPhysical (logical.toFloat(), display);

        if (std::abs (static_cast<double> (server->x) - physical.x) >= scale - tolerance ||
            std::abs (static_cast<double> (server->y) - physical.y) >= scale - tolerance)
            return false;
    }

    return true;
}

std::optional<juce::Point<int>> getServerScreenPosition (juce::ComponentPeer& peer)
{
    const auto server = serverPosition (peer);

    if (! server)
        return std::nullopt;

    // To the nearest of JUCE's coordinates, as JUCE reads a window's place back from the server.
    return juce::Desktop::getInstance().getDisplays().physicalToLogical (server->toFloat()).roundToInt();
}
