/*
 * Sets up the standard knob's strips, caption, knob and value-text layout, then paints a value arc
 * beneath the knob image that WexRotary draws.
 */
#include "editor/product/HighlightedRotary.h"

#include "editor/product/ProductLook.h"
#include "editor/rotary/RotaryMakers.h"

HighlightedRotary::HighlightedRotary()
{
    setFilmstrips (loadKnobFilmstrips());
    setCaptionColour (juce::Colour (0xffe0e0e0));
    setCaptionBounds ({ 0, 0, 56, 18 });
    setCaptionFont (semiboldFont());
    setKnobBounds ({ 8, 30, 40, 40 });
    setValueTextColour (juce::Colours::white);
    setValueTextBounds ({ 0, 82, 56, 18 });
    setValueTextFont (regularFont());
    setSize (defaultWidth, defaultHeight);
}

HighlightedRotary::~HighlightedRotary() = default;

void HighlightedRotary::setHighlightColour (juce::Colour colour)
{
    if (colour == highlightColour)
        return;

    highlightColour = colour;
    repaint();
}

void HighlightedRotary::paint (juce::Graphics& g)
{
    // The arc is drawn first so the knob image covers its inside; its 56 by 56 square starting 22
    // units down has centre (28, 50), the same as the 40-unit knob at (8, 30).
    drawValueArc (g, 0.0f, 22.0f, 56.0f, 56.0f, getValue(), highlightColour, bipolar);
    WexRotary::paint (g);
}
