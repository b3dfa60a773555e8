/*
 * Draws a single line of text in one font and colour, resizing itself from that text and font
 * according to the size flags whenever either changes.
 */
#include "editor/text/MetroTextLabel.h"

#include "storage/packages/FontHolder.h"

#include <cmath>

MetroTextLabel::MetroTextLabel (int initialSizeFlags)
    : sizeFlags (initialSizeFlags), font (FontHolder::getInstance()->getRegularTypeface())
{
    // Neither the label nor any child takes clicks, so they reach whatever lies behind.
    setInterceptsMouseClicks (false, false);
}

void MetroTextLabel::setFont (const juce::Font& newFont)
{
    font = newFont;
    fitToContent();
    repaint();
}

void MetroTextLabel::setText (const juce::String& newText)
{
    text = newText;
    fitToContent();
    repaint();
}

void MetroTextLabel::setTextColour (juce::Colour newColour)
{
    colour = newColour;
    repaint();
}

void MetroTextLabel::setJustification (juce::Justification newJustification)
{
    justification = newJustification;
    repaint();
}

void MetroTextLabel::fitToContent()
{
    const auto width = (sizeFlags & widthFollowsText) != 0 ? font.getStringWidth (text) : getWidth();
    // Example: with heightFollowsFont set and a 14.2-pixel font, the height becomes 15; an unset
    // flag keeps the current size.
    const auto height =
        (sizeFlags & heightFollowsFont) != 0 ? static_cast<int> (std::ceil (font.getHeight())) : getHeight();
    setSize (width, height);
}

void MetroTextLabel::paint (juce::Graphics& g)
{
    g.setColour (colour);
    g.setFont (font);
    g.drawText (text, 0, 0, getWidth(), getHeight(), justification, true);
}
