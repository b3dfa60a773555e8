/*
 * Lays the text out once per setWidth into a cached glyph arrangement, sizes the component to that
 * layout and draws the cached glyphs on each paint; new text shows only after the next setWidth.
 */
#include "toolkit/widgets/Paragraph.h"

#include "storage/packages/FontHolder.h"
#include "toolkit/theme/Theme.h"

#include <cmath>

Paragraph::Paragraph() : font (FontHolder::getInstance()->getRegularTypeface()), colour (theme::colour (5)) {}

void Paragraph::setWidth (int width)
{
    glyphs.clear();
    // Putting the first baseline at the font's ascent puts the top of the first line at y = 0.
    glyphs.addJustifiedText (font, text, 0.0f, font.getAscent(), static_cast<float> (width), juce::Justification::left,
                             0.0f);

    const auto box = glyphs.getBoundingBox (0, -1, true);
    // Rounding up keeps the last pixel of any glyph inside the bounds; for example, a box 120.3
    // wide gives a width of 121.
    setSize (static_cast<int> (std::ceil (box.getWidth())), static_cast<int> (std::ceil (box.getHeight())));
    repaint();
}

void Paragraph::setColour (juce::Colour c)
{
    if (c == colour)
        return;

    colour = c;
    repaint();
}

void Paragraph::paint (juce::Graphics& g)
{
    g.setColour (colour);
    g.setFont (font);
    glyphs.draw (g);
}
