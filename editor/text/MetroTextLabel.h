#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/**
    The editor's plain one-line text label in one font and colour. It can size itself to its text
    and lets every click through to what lies behind it. Message thread only.
*/
class MetroTextLabel : public juce::Component
{
public:
    /** Bits of the size flags. */
    static constexpr int widthFollowsText = 1;
    static constexpr int heightFollowsFont = 2;

    explicit MetroTextLabel (int sizeFlags);

    /** Each setter repaints, even when the value is unchanged; font and text also fit the size. */
    void setFont (const juce::Font& newFont);
    void setText (const juce::String& newText);
    void setTextColour (juce::Colour newColour);
    void setJustification (juce::Justification newJustification);

    /** Applies the size flags to the current text and font; the position stays. */
    void fitToContent();

    const juce::Font& getFont() const noexcept { return font; }
    const juce::String& getText() const noexcept { return text; }
    juce::Colour getTextColour() const noexcept { return colour; }
    juce::Justification getJustification() const noexcept { return justification; }
    int getSizeFlags() const noexcept { return sizeFlags; }

    void paint (juce::Graphics& g) override;

private:
    int sizeFlags;
    juce::Font font;
    juce::String text;
    juce::Colour colour { 0xff1d1d1d };
    juce::Justification justification { juce::Justification::centredLeft };

    JUCE_DECLARE_NON_COPYABLE (MetroTextLabel)
};
