#pragma once

#include <juce_core/juce_core.h>

// Xlib's display, declared as Xlib does; its header's macros would clash with the product's headers.
struct _XDisplay;

namespace widgettest
{
/** Asks the window manager for the frame it would give the probe window (any window of the
    display's own, which the window manager need not manage), and runs JUCE's message loop until
    it has answered or the deadline (a value of juce::Time::getMillisecondCounter()) has passed.
    The window manager handles what reaches it in order, so once it has answered it has also
    handled every event and request that reached it before: every move, resize and change of
    focus it was going to make for them is made. */
bool roundTripWithWindowManager (_XDisplay* display, unsigned long probe, juce::uint32 deadline);
} // namespace widgettest
