#pragma once

#include "editor/controls/MetroBox.h"

/**
    The product's drop-down (shift mode, modulation sources, time snap, LFO shape, tracking
    settings): a dark pill showing the short text of the current choice, centred. The MetroBox
    hover fill and text stay transparent, so the pill is all it shows. Message thread only.
*/
class LabelessMetroBox : public MetroBox
{
public:
    static constexpr int defaultWidth = 62;
    static constexpr int defaultHeight = 22;

    /** Takes its size of 62 by 22 units. */
    LabelessMetroBox();
    ~LabelessMetroBox() override;

    /** Colour of the choice text drawn on the pill (not MetroBox's own text colour). */
    juce::Colour textColour { juce::Colours::white };

    /** The short text of the current choice; empty while unbound. */
    juce::String getShownText();

    void paint (juce::Graphics& g) override;
};
