#include "editor/product/LFOColourPanel.h"

#include "editor/product/ProductLook.h"

LFOColourPanel::LFOColourPanel (int lfoIndexToUse) : lfoIndex (lfoIndexToUse)
{
    jassert (lfoIndex >= 0 && lfoIndex < 4);
}

void LFOColourPanel::paint (juce::Graphics& g)
{
    // modulationSourceColour maps sources to colours the same way, so depth knobs match this dot.
    g.setColour (productColour (4 - lfoIndex));
    g.fillEllipse (getLocalBounds().toFloat());
}
