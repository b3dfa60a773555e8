#include "editor/product/FilterFrame.h"

void FilterFrame::paint (juce::Graphics& g)
{
    g.setColour (juce::Colour (0xff101010));
    // Corners of half the height round the ends fully.
    g.fillRoundedRectangle (getLocalBounds().toFloat(), static_cast<float> (getHeight()) * 0.5f);
}
