#pragma once

#include "editor/controls/RadioButtonBase.h"

/**
    A text selector of the product: one button of a choice parameter that shows its own choice's
    text in capitals, white while selected, lighter grey while the mouse is over it, dark grey
    otherwise. Draws the text across its bounds; subclasses may turn it. Message thread only.
*/
class TextSelectorBase : public RadioButtonBase
{
public:
    /** The text font starts as the product's big label font. */
    TextSelectorBase();
    ~TextSelectorBase() override;

    /** Font of the text; set directly, a repaint follows the next change of state. */
    juce::Font textFont;

    /** The choice text of the own choice in capitals; empty while unbound. */
    juce::String getSelectorText();
    /** The colour the text takes in the present state. */
    juce::Colour getSelectorTextColour() const noexcept;

    /** The text centred in the bounds, without ellipsis. */
    void paint (juce::Graphics& g) override;
};
