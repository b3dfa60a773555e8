#pragma once

#include "editor/rotary/WexRotary.h"

/**
    The small modulation-depth knob: no caption, the knob image with its value text below, and an
    arc that always grows from the top centre, since a depth modulates both ways. The editor
    colours the arc with the colour of the depth's modulation source. Message thread only.
*/
class ModRotary : public WexRotary
{
public:
    static constexpr int defaultWidth = 48;
    static constexpr int defaultHeight = 68;

    /** Loads the knob strips and lays out knob and value text in 48 by 68 units. */
    ModRotary();
    ~ModRotary() override;

    /** Colour of the value arc: a neutral grey until the editor gives the source's colour. */
    juce::Colour highlightColour { 0xff484848 };

    /** Stores the colour and repaints, only when it differs from the current one. */
    void setHighlightColour (juce::Colour colour);

    void paint (juce::Graphics& g) override;
};
