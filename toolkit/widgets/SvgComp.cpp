/*
 * Owns one drawable and paints it fitted into the local bounds at full opacity; getAspectRatio
 * lets the owner size the component to match.
 */
#include "toolkit/widgets/SvgComp.h"

#include "toolkit/svg/Drawing.h"

namespace brel
{
SvgComp::SvgComp (std::unique_ptr<juce::Drawable> d) : drawable (std::move (d)) { jassert (drawable != nullptr); }

float SvgComp::getAspectRatio() const
{
    if (drawable == nullptr)
        return 0.0f;

    const auto bounds = drawable->getDrawableBounds();
    // A drawable with zero width gives 0 rather than dividing by zero.
    return bounds.getWidth() > 0.0f ? bounds.getHeight() / bounds.getWidth() : 0.0f;
}

void SvgComp::paint (juce::Graphics& g)
{
    if (drawable != nullptr)
        gfx::drawFitted (g, *drawable, getLocalBounds().toFloat(), 1.0f);
}
} // namespace brel
