#pragma once

#include "editor/controls/RadioButtonBase.h"

/**
    One segment of a row of text buttons over a choice parameter (the filter types): a shaded
    segment with its caption; the first and last segments of the parameter round off the ends,
    so that a row reads as one pill. The selected segment is filled with the selected colour.
    Message thread only.
*/
class TextRadioButton : public RadioButtonBase
{
public:
    static constexpr int defaultWidth = 31;
    static constexpr int defaultHeight = 18;

    /** Takes its size of 31 by 18 units. */
    TextRadioButton();
    ~TextRadioButton() override;

    /** Fill of the selected segment; transparent until the editor gives the voice colour. */
    juce::Colour selectedColour { 0x00000000 };
    /** The text shown, in capitals; empty until the editor names the segment. */
    juce::String caption;

    /** Stores the colour and caption and repaints when either changed. */
    void setLook (juce::Colour colour, const juce::String& text);

    /** The colour the segment is filled with in the present state, before shading. */
    juce::Colour getFillColour() const noexcept;
    /** The segment's outline: rounded at the left end for the first choice, at the right end for
        the last. */
    juce::Path getShape() const;

    void paint (juce::Graphics& g) override;
};
