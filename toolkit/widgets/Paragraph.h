#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** A block of word-wrapped text that sizes itself to its laid-out text: as wide as its widest
    line, as high as its lines. [message thread] */
class Paragraph : public juce::Component
{
public:
    Paragraph();

    /** Stores the text; it is laid out by the next setWidth. */
    void setText (const juce::String& newText) { text = newText; }
    const juce::String& getText() const noexcept { return text; }

    /** Lays the text out within the width and takes the size of the result. */
    void setWidth (int width);

    void setColour (juce::Colour c);
    void setFont (const juce::Font& f) { font = f; }

    void paint (juce::Graphics& g) override;

private:
    juce::String text;
    juce::Font font;
    juce::Colour colour;
    juce::GlyphArrangement glyphs;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Paragraph)
};
