#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace gfx
{
/** A rounded panel with an inner shadow along its edges, painted into a given area. */
class ShadowedPanel
{
public:
    ShadowedPanel() = default;

    void setCornerSize (float size) noexcept { cornerSize = size; }
    void setFill (juce::Colour c) noexcept { fill = c; }
    void setShadowColour (juce::Colour c) noexcept { shadow.colour = c; }
    void setShadowRadius (int radius) noexcept { shadow.radius = radius; }
    void setShadowOffset (int x, int y) noexcept { shadow.offset = { x, y }; }

    /** Leaves the graphics state as it found it. [message thread] */
    void paint (juce::Graphics& g, juce::Rectangle<int> area) const;

private:
    float cornerSize = 15.0f;
    juce::Colour fill { 0xff565680 };
    juce::DropShadow shadow { juce::Colour (0x90000000), 4, { 2, 2 } };
};
} // namespace gfx
