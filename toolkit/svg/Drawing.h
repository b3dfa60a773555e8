#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace gfx
{
/** A one-unit dark outline with light dashes over it, visible on any background. */
void drawDashedRectangle (juce::Graphics& g, juce::Rectangle<int> area);

/** Fills each rectangle scaled by (scaleX, scaleY), rounded to whole units and moved by offset,
    in the current colour; a rectangle that rounds to zero width or height still gets one unit.
    A zero or non-finite scale draws nothing, and a rectangle whose scaled values do not fit the
    integer range is skipped, so painting never fails. */
void fillScaledRectangles (juce::Graphics& g, const juce::RectangleList<float>& rectangles, juce::Point<int> offset,
                           float scaleX, float scaleY);

/** The largest rectangle of the source's aspect ratio that fits the target, centred in it; empty
    when either rectangle has no area. */
juce::Rectangle<float> fitCentred (juce::Rectangle<float> source, juce::Rectangle<float> target);

/** Draws the drawable fitted and centred in the area, its aspect ratio kept. */
void drawFitted (juce::Graphics& g, const juce::Drawable& drawable, juce::Rectangle<float> area, float opacity);
} // namespace gfx
