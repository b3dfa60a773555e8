/*
 * Holds the shared palette, the font lookups and small painting helpers built on them. Every
 * palette colour goes through colour(), and index 3 is derived from index 2, so changing an entry
 * changes every user. Fonts come from the FontHolder singleton whenever it is available.
 */
#include "toolkit/theme/Theme.h"

#include "storage/packages/FontHolder.h"

namespace theme
{
juce::Colour colour (unsigned index)
{
    switch (index)
    {
        case 0:
            return juce::Colour (0xff22222c);
        case 1:
            return juce::Colour (0xff282a36);
        case 2:
            return juce::Colour (0xff1565c0);
        case 3:
            // Follows index 2, so the two stay related when index 2 changes.
            return colour (2).brighter (0.5f);
        case 4:
            return juce::Colour (0xff64b5f6);
        case 5:
            return juce::Colour (0xffffffff);
        case 6:
            return juce::Colour (0xffffffff);
        case 7:
            return juce::Colour (0xffa8a8a8);
        case 8:
            return juce::Colour (0xffd0d0d0);
        case 9:
            return juce::Colour (0xffffffff);
        case 10:
            return juce::Colour (0xffffffff);
        case 11:
            return juce::Colour (0xff808880);
        case 12:
            return juce::Colour (0xffa0a0a0);
        case 13:
            return juce::Colour (0xffff5555);
        case 14:
            return juce::Colour (0xffffffff);
        case 15:
            return juce::Colour (0xff64b5f6);
        case 16:
            return juce::Colour (0xfff1fa8c);
        default:
            return juce::Colour (0xffffa500);
    }
}

// In C++ -3 % 2 is -1, so every negative row gets the even-row colour.
juce::Colour rowColour (int row) { return juce::Colour (row % 2 == 1 ? 0xff505050 : 0xff5a5a5a); }

juce::Colour markColour (bool on) { return on ? colour (4) : juce::Colour (0x80585858); }

juce::Font regularFont (float height)
{
    if (auto* holder = FontHolder::getInstance())
        return holder->getRegularTypeface().withHeight (height);

    return juce::Font (height);
}

juce::Font boldFont (float height)
{
    if (auto* holder = FontHolder::getInstance())
        return holder->getBoldTypeface().withHeight (height);

    return juce::Font (height, juce::Font::bold);
}
} // namespace theme

void fillSelectionRect (juce::Graphics& g, juce::Rectangle<float> area, bool selected)
{
    // The selected colour has the same value as palette 2.
    g.setColour (juce::Colour (selected ? 0xff1565c0 : 0xff484848));
    g.fillRect (area);
}

void setTextEditorEnabled (juce::TextEditor& editor, bool enabled)
{
    editor.setEnabled (enabled);

    const auto textColour = enabled ? theme::colour (5) : theme::colour (5).withAlpha (0.5f);
    editor.setColour (juce::TextEditor::textColourId, textColour);
    // textColourId only sets the colour of text added later; this call also recolours the text the
    // editor already holds.
    editor.applyColourToAllText (textColour, true);
}

// Example for a 14-unit square at the origin: inner area 10 × 10, centre (7, 7), half width 2.5.
// The upper triangle runs from (7, 2) to a base at y 6 from 4.5 to 9.5; the lower one runs from
// (7, 12) to a base at y 8.
juce::Path createUpDownArrowPath (juce::Rectangle<int> area)
{
    const auto x = static_cast<float> (area.getX());
    const auto y = static_cast<float> (area.getY());
    const auto innerWidth = static_cast<float> (area.getWidth() - 4);
    const auto innerHeight = static_cast<float> (area.getHeight() - 4);

    // An area 4 units or smaller collapses both triangles to lines through x + 2.
    const auto cx = x + 2.0f + (innerWidth > 0.0f ? innerWidth * 0.5f : 0.0f);
    const auto halfWidth = innerWidth > 0.0f ? innerWidth * 0.25f : 0.0f;
    const auto cy = y + 2.0f + (innerHeight > 0.0f ? innerHeight * 0.5f : 0.0f);

    juce::Path path;
    path.addTriangle (cx, y + 2.0f, cx + halfWidth, cy - 1.0f, cx - halfWidth, cy - 1.0f);
    path.addTriangle (cx, y + 2.0f + juce::jmax (innerHeight, 0.0f), cx - halfWidth, cy + 1.0f, cx + halfWidth,
                      cy + 1.0f);
    return path;
}
