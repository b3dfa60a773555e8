#pragma once

#include "editor/controls/ComboBase.h"

/**
    A drop-down that draws the short text of its current choice, over a hover fill while the mouse
    is over it. Message thread only.
*/
class MetroBox : public ComboBase
{
public:
    /** Left and vertically centred. */
    static constexpr int defaultJustification = juce::Justification::centredLeft;

    MetroBox();
    ~MetroBox() override;

    /** Each setter stores the value and repaints. */
    void setHoverColour (juce::Colour colour);
    void setTextColour (juce::Colour colour);
    void setJustification (int justificationFlags);
    void setFont (const juce::Font& fontToUse);

    juce::Colour getHoverColour() const noexcept { return hoverFill; }
    juce::Colour getTextColour() const noexcept { return textColour; }
    int getJustification() const noexcept { return justification; }
    const juce::Font& getFont() const noexcept { return font; }

    void paint (juce::Graphics& g) override;

private:
    juce::Colour hoverFill;
    int justification = defaultJustification;
    juce::Colour textColour;
    juce::Font font;
};
