#pragma once

#include "editor/rotary/WexRotary.h"

/**
    The narrow knob with caption and value text (the dry level): a smaller knob image inside a
    thin track, the value arc growing clockwise from the lower left. Message thread only.
*/
class SmallRotary : public WexRotary
{
public:
    static constexpr int defaultWidth = 48;
    static constexpr int defaultHeight = 100;

    /** Loads the knob strips and lays out caption, knob and value text in 48 by 100 units. */
    SmallRotary();
    ~SmallRotary() override;

    /** Colour of the value arc; the editor that changes it repaints the knob. */
    juce::Colour highlightColour { 0xff1a9dc8 };

    /** Stores the colour and repaints, only when it differs from the current one. */
    void setHighlightColour (juce::Colour colour);

    void paint (juce::Graphics& g) override;
};
