/*
 * Drawing helpers for outlines, scaled rectangles and aspect-kept placement. fillScaledRectangles
 * turns float rectangles into whole-unit ones through roundedProduct and skips any that leave the
 * integer range. fitCentred computes the aspect-kept box that drawFitted passes on, so the
 * drawable is only ever stretched into a box of its own proportions.
 */
#include "toolkit/svg/Drawing.h"

#include <cmath>
#include <limits>
#include <optional>

namespace gfx
{
void drawDashedRectangle (juce::Graphics& g, juce::Rectangle<int> area)
{
    g.setColour (juce::Colour (0xff101010));
    g.drawRect (area.toFloat(), 1.0f);

    // The dashes follow the same rectangle as the solid outline, so they lie exactly on it: 3
    // units drawn, 7 skipped.
    juce::Path outline;
    outline.addRectangle (area);

    const float dashes[] = { 3.0f, 7.0f };
    juce::Path dashed;
    juce::PathStrokeType (1.0f).createDashedStroke (dashed, outline, dashes, 2);

    g.setColour (juce::Colour (0xfffdfdfd));
    g.strokePath (dashed, juce::PathStrokeType (1.0f));
}

namespace
{
// Example: scale 2 and value 1.25 give 2.5, which rounds to 3; the result is empty when it is not
// finite.
std::optional<int> roundedProduct (float scale, float value)
{
    const auto product = std::round (scale * value); // halves away from zero

    // Beyond the int range a rectangle could not be drawn anyway.
    if (! std::isfinite (product) || std::abs (product) > 1.0e9f)
        return std::nullopt;

    return static_cast<int> (product);
}

bool isUsableScale (float scale) { return std::isfinite (scale) && scale != 0.0f; }
} // namespace

void fillScaledRectangles (juce::Graphics& g, const juce::RectangleList<float>& rectangles, juce::Point<int> offset,
                           float scaleX, float scaleY)
{
    if (! isUsableScale (scaleX) || ! isUsableScale (scaleY))
        return;

    for (const auto& r : rectangles)
    {
        const auto x = roundedProduct (scaleX, r.getX());
        const auto y = roundedProduct (scaleY, r.getY());
        auto w = roundedProduct (scaleX, r.getWidth());
        auto h = roundedProduct (scaleY, r.getHeight());

        if (! x || ! y || ! w || ! h)
            continue;

        // At scale 1 a width of 0.4 rounds to 0, and it is widened to 1 so the rectangle stays
        // visible.
        if (*w == 0)
            w = 1;

        if (*h == 0)
            h = 1;

        g.fillRect (juce::Rectangle<float> (static_cast<float> (offset.x + *x), static_cast<float> (offset.y + *y),
                                            static_cast<float> (*w), static_cast<float> (*h)));
    }
}

juce::Rectangle<float> fitCentred (juce::Rectangle<float> source, juce::Rectangle<float> target)
{
    if (source.getWidth() <= 0.0f || source.getHeight() <= 0.0f || target.getWidth() <= 0.0f ||
        target.getHeight() <= 0.0f)
        return { target.getCentreX(), target.getCentreY(), 0.0f, 0.0f };

    const auto aspect = source.getWidth() / source.getHeight();
    float width, height;

    // The side that must shrink more decides. Source 200 × 100 into target 100 × 100 gives 2 > 1,
    // so width 100 and height 100 / 2 = 50, placed 25 units down.
    if (source.getWidth() / target.getWidth() > source.getHeight() / target.getHeight())
    {
        width = target.getWidth();
        height = target.getWidth() / aspect;
    }
    else
    {
        height = target.getHeight();
        width = aspect * target.getHeight();
    }

    return { target.getX() + (target.getWidth() - width) / 2.0f, target.getY() + (target.getHeight() - height) / 2.0f,
             width, height };
}

void drawFitted (juce::Graphics& g, const juce::Drawable& drawable, juce::Rectangle<float> area, float opacity)
{
    const auto placed = fitCentred (drawable.getDrawableBounds(), area);

    // The placement is empty when the drawable's bounds or the area have no size, and nothing is
    // drawn then.
    if (placed.isEmpty())
        return;

    // stretchToFit is exact here because placed already has the drawable's aspect ratio.
    drawable.drawWithin (g, placed, juce::RectanglePlacement::stretchToFit, opacity);
}
} // namespace gfx
