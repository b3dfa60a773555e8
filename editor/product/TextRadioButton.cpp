/*
 * Paints one pill segment of a choice row. setLook supplies the selected colour and the caption,
 * and getFillColour picks the fill from selection and hover. getShape rounds the ends by the
 * segment's place among the parameter's choices, and paint shades the fill from top to bottom and
 * writes the caption.
 */
#include "editor/product/TextRadioButton.h"

#include "editor/product/ProductLook.h"

TextRadioButton::TextRadioButton() { setSize (defaultWidth, defaultHeight); }

TextRadioButton::~TextRadioButton() = default;

void TextRadioButton::setLook (juce::Colour colour, const juce::String& text)
{
    // Repaints only when the colour or the caption differs.
    if (colour == selectedColour && text == caption)
        return;

    selectedColour = colour;
    caption = text;
    repaint();
}

juce::Colour TextRadioButton::getFillColour() const noexcept
{
    if (isSelected())
        return selectedColour;

    return isOver() ? juce::Colour (0xff383838) : juce::Colour (0xff303030);
}

juce::Path TextRadioButton::getShape() const
{
    const auto w = static_cast<float> (getWidth());
    const auto h = static_cast<float> (getHeight());
    const bool first = getOwnChoice() == 0;
    // A parameter with a single choice is both first and last, so its one segment is rounded at
    // both ends.
    const bool last = getOwnChoice() == getMaxIndex();

    juce::Path shape;
    // The corner radius is half the height (9 for the default 18), giving semicircular ends. The
    // flags are top-left, top-right, bottom-left, bottom-right.
    shape.addRoundedRectangle (0.0f, 0.0f, w, h, h * 0.5f, h * 0.5f, first, last, first, last);
    return shape;
}

void TextRadioButton::paint (juce::Graphics& g)
{
    const auto fill = getFillColour();
    const auto h = static_cast<float> (getHeight());

    // Shades from a brightened top to a darkened bottom, holding the plain fill between 20% and
    // 50% of the height.
    juce::ColourGradient shade (fill.brighter (0.1f), 0.0f, 0.0f, fill.darker (0.3f), 0.0f, h, false);
    shade.addColour (0.2, fill);
    shade.addColour (0.5, fill);
    shade.addColour (0.8, fill.darker (0.1f));
    g.setGradientFill (shade);
    g.fillPath (getShape());

    // Uses dark text on the coloured selected fill and mid grey on the dark unselected fills.
    g.setColour (isSelected() ? juce::Colour (0xff101010) : juce::Colour (0xff808080));
    g.setFont (semiboldFont());
    g.drawText (caption.toUpperCase(), getLocalBounds(), juce::Justification::centred, false);
}
