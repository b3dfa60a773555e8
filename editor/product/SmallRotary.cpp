/*
 * Draws the dry-level small knob: a dark track arc and a coloured value arc around the knob, then
 * the base rotary's own painting on top. The constructor sets the knob strips, caption, knob and
 * value-text layout.
 */
#include "editor/product/SmallRotary.h"

#include "editor/product/ProductLook.h"
#include "editor/rotary/RotaryMakers.h"

namespace
{
// The track leaves a gap of 60 degrees at the bottom, as the standard knob's does.
constexpr float trackStart = -2.618f;
constexpr float trackEnd = 2.618f;
constexpr float trackSpan = 5.236f;
// This is the centre of the knob bounds set in the constructor: x 8 + 32/2 = 24, y 34 + 32/2 = 50.
// Radius 21 leaves 5 units beyond the knob's 16-unit half-width.
constexpr float centreX = 24.0f;
constexpr float centreY = 50.0f;
constexpr float radius = 21.0f;

juce::Path arcPath (float from, float to)
{
    juce::Path path;
    path.addCentredArc (centreX, centreY, radius, radius, 0.0f, from, to, true);
    return path;
}
} // namespace

SmallRotary::SmallRotary()
{
    setFilmstrips (loadKnobFilmstrips());
    setCaptionColour (juce::Colour (0xffe0e0e0));
    setCaptionBounds ({ 0, 0, 48, 18 });
    setCaptionFont (semiboldFont());
    setKnobBounds ({ 8, 34, 32, 32 });
    setValueTextColour (juce::Colours::white);
    setValueTextBounds ({ 0, 82, 48, 18 });
    setValueTextFont (regularFont());
    setSize (defaultWidth, defaultHeight);
}

SmallRotary::~SmallRotary() = default;

void SmallRotary::setHighlightColour (juce::Colour colour)
{
    // Skips the repaint when the colour is unchanged.
    if (colour == highlightColour)
        return;

    highlightColour = colour;
    repaint();
}

void SmallRotary::paint (juce::Graphics& g)
{
    g.setColour (juce::Colour (0xff404040));
    g.strokePath (arcPath (trackStart, trackEnd), juce::PathStrokeType (2.0f));

    const float end = getValue() * trackSpan + trackStart;
    // At value 0, end equals trackStart, so no value arc is stroked; any higher value draws
    // clockwise from the lower left.
    if (end > trackStart)
    {
        g.setColour (highlightColour);
        g.strokePath (arcPath (trackStart, end), juce::PathStrokeType (3.0f));
    }

    // Called last, so the base rotary's drawing lands over the arcs.
    WexRotary::paint (g);
}
