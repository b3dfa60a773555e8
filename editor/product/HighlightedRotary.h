#pragma once

#include "editor/rotary/WexRotary.h"

/**
    The product's standard knob (voice, grain, LFO, tracking and gain controls): the knob image
    with its caption band above and its value text below, ringed by an arc in the knob's colour
    that shows the value. Message thread only.
*/
class HighlightedRotary : public WexRotary
{
public:
    static constexpr int defaultWidth = 56;
    static constexpr int defaultHeight = 100;

    /** Loads the knob strips and lays out caption, knob and value text in 56 by 100 units. */
    HighlightedRotary();
    ~HighlightedRotary() override;

    /** Colour of the value arc; the editor that changes it repaints the knob. */
    juce::Colour highlightColour { 0xff1a9dc8 };
    /** When set the arc grows from the top centre in both directions, for values around a
        middle such as pan and tune. */
    bool bipolar = false;

    /** Stores the colour and repaints, only when it differs from the current one. */
    void setHighlightColour (juce::Colour colour);

    void paint (juce::Graphics& g) override;
};
