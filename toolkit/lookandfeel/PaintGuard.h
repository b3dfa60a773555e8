#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** True when an area of this size can be drawn into the context: both sides finite and above
    zero, and the context's scale finite and above zero. Drawing code returns early otherwise, so
    that a collapsed or broken layout paints nothing instead of dividing by zero. */
bool canPaint (juce::Graphics& g, float width, float height);

/** The same test for a size in whole units. */
bool canPaint (juce::Graphics& g, int width, int height);
