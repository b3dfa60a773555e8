#pragma once

#include "editor/product/TextSelectorBase.h"

/**
    The text selector of the vertical grid axis: its text is turned a quarter turn
    anticlockwise, so that it reads upward along the height. Its size is set by the editor.
    Message thread only.
*/
class PellinVerticalTextRadio : public TextSelectorBase
{
public:
    PellinVerticalTextRadio();
    ~PellinVerticalTextRadio() override;

    /** The transform that draws the turned text: rotation by -pi/2, then down by the height. */
    juce::AffineTransform getTextTransform() const noexcept;

    /** The text centred along the height, with ellipsis when it does not fit. */
    void paint (juce::Graphics& g) override;
};
