/*
 * Sets up the small depth knob's strips and value-text layout, and draws an always-bipolar value
 * arc under the knob image.
 */
#include "editor/product/ModRotary.h"

#include "editor/product/ProductLook.h"
#include "editor/rotary/RotaryMakers.h"

ModRotary::ModRotary()
{
    setFilmstrips (loadKnobFilmstrips());
    setKnobBounds ({ 8, 8, 32, 32 });
    setValueTextColour (juce::Colour (0xfff2f2f4));
    setValueTextBounds ({ 0, 48, 48, 18 });
    setValueTextFont (regularFont());
    setSize (defaultWidth, defaultHeight);
}

ModRotary::~ModRotary() = default;

void ModRotary::setHighlightColour (juce::Colour colour)
{
    if (colour == highlightColour)
        return;

    highlightColour = colour;
    repaint();
}

void ModRotary::paint (juce::Graphics& g)
{
    // The 48-unit arc square has centre (24, 24), the same as the 32-unit knob at (8, 8); bipolar
    // is fixed on here rather than read from a field.
    drawValueArc (g, 0.0f, 0.0f, 48.0f, 48.0f, getValue(), highlightColour, true);
    WexRotary::paint (g);
}
