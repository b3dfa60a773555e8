#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// Xlib's display, declared as Xlib does; its header's macros would clash with the product's headers.
struct _XDisplay;

namespace widgettest
{
/** Where the X server has the component's window now, in screen pixels: the window manager may
    not yet have carried out what the window last asked for. Empty without a window. */
juce::Rectangle<int> serverBounds (_XDisplay* display, juce::Component& window);
} // namespace widgettest
