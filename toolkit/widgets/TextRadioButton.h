#pragma once

#include "toolkit/widgets/RadioButton.h"

namespace brel
{
/** A radio button drawn as a round mark followed by its text. [message thread] */
class TextRadioButton : public RadioButton
{
public:
    TextRadioButton (const juce::String& text, int groupId, int value);

    /** The text width in the button's font plus room for the mark. */
    int getIdealWidth() const;
    void fitToText();

    void setText (const juce::String& newText);
    void setFont (const juce::Font& newFont);
    void setTextColour (juce::Colour c);
    void setDotColour (juce::Colour c);
    void setRingColour (juce::Colour c);

    const juce::String& getText() const noexcept { return text; }
    const juce::Font& getFont() const noexcept { return font; }

    void paint (juce::Graphics& g) override;

private:
    void setColourOfRole (juce::Colour& role, juce::Colour c);

    juce::String text;
    juce::Font font;
    juce::Colour textColour;
    juce::Colour dotColour { 0xff00bc42 };
    juce::Colour ringColour { 0xff4a4a4a };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TextRadioButton)
};
} // namespace brel
