/*
 * Checks a draw area's size and the context's pixel scale before painting; the integer form
 * converts its sides and uses the float test.
 */
#include "toolkit/lookandfeel/PaintGuard.h"

#include <cmath>

bool canPaint (juce::Graphics& g, float width, float height)
{
    if (! (std::isfinite (width) && std::isfinite (height) && width > 0.0f && height > 0.0f))
        return false;

    const auto scale = g.getInternalContext().getPhysicalPixelScaleFactor();
    return std::isfinite (scale) && scale > 0.0f;
}

bool canPaint (juce::Graphics& g, int width, int height)
{
    return canPaint (g, static_cast<float> (width), static_cast<float> (height));
}
