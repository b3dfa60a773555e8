#include "toolkit/layout/ShadowedPanel.h"

namespace gfx
{
void ShadowedPanel::paint (juce::Graphics& g, juce::Rectangle<int> area) const
{
    const juce::Graphics::ScopedSaveState saved (g);
    const auto panel = area.toFloat();

    // The ring around the panel casts the shadow; clipped to the panel it falls inside it.
    juce::Path ring;
    ring.setUsingNonZeroWinding (false);
    ring.addRectangle (static_cast<float> (area.getX() - 10), static_cast<float> (area.getY() - 10),
                       static_cast<float> (juce::jmax (0, area.getWidth() + 20)),
                       static_cast<float> (juce::jmax (0, area.getHeight() + 20)));
    ring.addRoundedRectangle (panel, cornerSize);

    juce::Path rounded;
    rounded.addRoundedRectangle (panel, cornerSize);
    g.reduceClipRegion (rounded);

    g.setColour (fill);
    g.fillPath (rounded);

    shadow.drawForPath (g, ring);
}
} // namespace gfx
