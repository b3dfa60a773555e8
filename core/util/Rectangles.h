#pragma once

#include <juce_graphics/juce_graphics.h>

/**
    source scaled to fit inside target with its aspect ratio kept, placed by justification
    j = row * 3 + column (row and column 0 top/left, 1 centred, 2 bottom/right). For j above 8 the
    size is fitted and the position is (0, 0).
*/
juce::Rectangle<float> fitRectangle (juce::Rectangle<float> source, juce::Rectangle<float> target,
                                     int justification) noexcept;
