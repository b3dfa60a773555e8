/*
 * Draws a rounded blue badge holding the text in white bold. Its size comes from the text width
 * and from the font height times the scale, and it is offset 12 and 8 scaled units from the
 * top-left corner.
 */
#include "toolkit/widgets/DragBadge.h"

#include "storage/packages/FontHolder.h"

#include <cmath>

juce::Image createDragBadge (const juce::String& text, float scale)
{
    // A broken scale would give a broken image size; such a badge is left empty.
    if (! std::isfinite (scale) || scale <= 0.0f)
        return juce::Image (juce::Image::ARGB, 1, 1, true);

    const auto s = scale;
    const auto font = FontHolder::getInstance()->getBoldTypeface().withHeight (getFontSize (2) * s);

    // The font height is rounded up and 4 scaled units are added: a 14.2-high font at scale 1
    // gives a pill 19 high.
    const auto pillHeight = static_cast<int> (std::ceil (font.getHeight()) + 4.0f * s);
    // Adding the height leaves room for the two half-circle ends.
    const auto pillWidth = font.getStringWidth (text) + pillHeight;

    juce::Image image (juce::Image::ARGB, juce::jmax (1, static_cast<int> (static_cast<float> (pillWidth) + 12.0f * s)),
                       juce::jmax (1, static_cast<int> (static_cast<float> (pillHeight) + 8.0f * s)), true);
    juce::Graphics g (image);

    g.setColour (juce::Colour (0xff1e88e5));
    g.fillRoundedRectangle (12.0f * s, 8.0f * s, static_cast<float> (pillWidth), static_cast<float> (pillHeight),
                            static_cast<float> (pillHeight) / 2.0f);

    g.setColour (juce::Colours::white);
    g.setFont (font);
    g.drawText (text,
                juce::Rectangle<int> (static_cast<int> (12.0f * s), static_cast<int> (8.0f * s), pillWidth, pillHeight),
                juce::Justification::centred, false);

    return image;
}
