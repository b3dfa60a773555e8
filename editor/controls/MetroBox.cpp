/*
 * Paints a drop-down as the short text of its parameter's current choice, over a hover fill. Each
 * look setter stores its value and repaints.
 */
#include "editor/controls/MetroBox.h"

#include "core/params/ParameterReader.h"

MetroBox::MetroBox() = default;
MetroBox::~MetroBox() = default;

void MetroBox::setHoverColour (juce::Colour colour)
{
    hoverFill = colour;
    repaint();
}

void MetroBox::setTextColour (juce::Colour colour)
{
    textColour = colour;
    repaint();
}

void MetroBox::setJustification (int justificationFlags)
{
    justification = justificationFlags;
    repaint();
}

void MetroBox::setFont (const juce::Font& fontToUse)
{
    font = fontToUse;
    repaint();
}

// The hover fill goes first so the text lies on it. With no reader or a negative index only that
// fill is drawn. The false argument draws overlong text without ellipses.
void MetroBox::paint (juce::Graphics& g)
{
    if (isOver())
    {
        g.setColour (hoverFill);
        g.fillRect (getLocalBounds());
    }

    auto* params = getParameterReader();
    if (params == nullptr || getParameterIndex() < 0)
        return;

    g.setFont (font);
    g.setColour (textColour);
    g.drawText (params->getShortChoiceText (getParameterIndex(), getCurrentChoice()), getLocalBounds(),
                juce::Justification (justification), false);
}
