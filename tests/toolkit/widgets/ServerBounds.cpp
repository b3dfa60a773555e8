/*
 * Asks the X server for the window's size and translates its origin into root-window coordinates.
 * The result is the window's on-screen rectangle, or an empty rectangle when there is no peer or
 * the attribute query fails.
 */
#include "tests/toolkit/widgets/ServerBounds.h"

#include <X11/Xlib.h>

namespace widgettest
{
juce::Rectangle<int> serverBounds (_XDisplay* display, juce::Component& window)
{
    auto* peer = window.getPeer();

    if (peer == nullptr)
        return {};

    const auto handle = reinterpret_cast<::Window> (peer->getNativeHandle());
    XWindowAttributes attributes;

    if (XGetWindowAttributes (display, handle, &attributes) == 0)
        return {};

    int x = 0, y = 0;
    ::Window child;
    XTranslateCoordinates (display, handle, DefaultRootWindow (display), 0, 0, &x, &y, &child);
    return { x, y, attributes.width, attributes.height };
}
} // namespace widgettest
