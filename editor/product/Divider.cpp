/*
 * Fills its whole bounds with one colour and repaints only when that colour changes.
 */
#include "editor/product/Divider.h"

void Divider::setLineColour (juce::Colour newColour)
{
    if (newColour == colour)
        return;

    colour = newColour;
    repaint();
}

void Divider::paint (juce::Graphics& g)
{
    g.setColour (colour);
    g.fillRect (getLocalBounds());
}
