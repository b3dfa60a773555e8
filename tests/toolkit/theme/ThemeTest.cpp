/*
 * Pins the values of theme::colour's palette and its fallback for indices past the table, then the
 * helpers built on the palette: row shading, mark colours, selection fills, the up/down arrow path
 * and the text editor enable helper. Pixel tests draw through render from the GUI test support and
 * count exact colours.
 */
#include "toolkit/theme/Theme.h"
#include "tests/toolkit/GuiTestSupport.h"

#include <gtest/gtest.h>

TEST (ThemeColour, PaletteEntries)
{
    struct Entry
    {
        unsigned index;
        juce::uint32 argb;
    };

    // Index 1000 gets the same value as index 17, so any index past the table falls back to that
    // entry.
    for (const auto& entry : { Entry { 0, 0xff22222c },
                               { 1, 0xff282a36 },
                               { 2, 0xff1565c0 },
                               { 3, 0xff6398d5 },
                               { 4, 0xff64b5f6 },
                               { 5, 0xffffffff },
                               { 6, 0xffffffff },
                               { 7, 0xffa8a8a8 },
                               { 8, 0xffd0d0d0 },
                               { 9, 0xffffffff },
                               { 10, 0xffffffff },
                               { 11, 0xff808880 },
                               { 12, 0xffa0a0a0 },
                               { 13, 0xffff5555 },
                               { 14, 0xffffffff },
                               { 15, 0xff64b5f6 },
                               { 16, 0xfff1fa8c },
                               { 17, 0xffffa500 },
                               { 1000, 0xffffa500 } })
    {
        SCOPED_TRACE (static_cast<int> (entry.index));
        EXPECT_EQ (theme::colour (entry.index).getARGB(), entry.argb);
    }
}

TEST (ThemeColour, AccentHighlightIsAccentBrightened)
{
    // Entry 3 is exactly entry 2 brightened by 0.5, so the two entries must change together.
    EXPECT_EQ (theme::colour (3), theme::colour (2).brighter (0.5f));
}

TEST (ThemeColour, NegativeIndexGivesOrange)
{
    const int index = -1;
    // -1 cast to unsigned becomes the largest unsigned value, which lands in the same fallback as
    // 1000.
    EXPECT_EQ (theme::colour (static_cast<unsigned> (index)).getARGB(), 0xffffa500u);
}

TEST (ThemeHelpers, RowAndMarkColours)
{
    // Odd rows get the darker shade; even rows, row 0 included, get the lighter one.
    EXPECT_EQ (theme::rowColour (1).getARGB(), 0xff505050u);
    EXPECT_EQ (theme::rowColour (2).getARGB(), 0xff5a5a5au);
    EXPECT_EQ (theme::rowColour (0).getARGB(), 0xff5a5a5au);
    EXPECT_EQ (theme::markColour (true), theme::colour (4));
    // An unmarked item gets a half-transparent grey rather than a palette colour.
    EXPECT_EQ (theme::markColour (false).getARGB(), 0x80585858u);
}

TEST (ThemeHelpers, SelectionRectFillsExactlyTheArea)
{
    for (const auto selected : { true, false })
    {
        // The rectangle spans x 2..12 and y 3..8, so 10 × 5 = 50 pixels; with whole-pixel edges
        // nothing spills, exactly 50 pixels match, and (12, 7) keeps render's background.
        const auto image = render (20, 20, [&] (juce::Graphics& g) {
            fillSelectionRect (g, { 2.0f, 3.0f, 10.0f, 5.0f }, selected);
        });
        // The selected fill equals palette entry 2; the unselected fill is a fixed dark grey.
        const auto expected = juce::Colour (selected ? 0xff1565c0 : 0xff484848);
        EXPECT_EQ (countPixels (image, expected, image.getBounds()), 50);
        EXPECT_EQ (image.getPixelAt (2, 3), expected);
        EXPECT_EQ (image.getPixelAt (11, 7), expected);
        EXPECT_EQ (image.getPixelAt (12, 7).getARGB(), 0xff00ff00u);
    }
}

TEST (ThemeHelpers, UpDownArrowsForFourteenUnitSquare)
{
    const auto path = createUpDownArrowPath ({ 10, 20, 14, 14 });
    const auto bounds = path.getBounds();

    // Triangles from y + 2 to y + 12, 5 units wide, around cx = x + 7, bases at cy -/+ 1 with cy = y + 7.
    EXPECT_FLOAT_EQ (bounds.getY(), 22.0f);
    EXPECT_FLOAT_EQ (bounds.getBottom(), 32.0f);
    // cx = 10 + 7 = 17, so a 5-wide triangle spans 17 - 2.5 = 14.5 to 19.5; y runs from 20 + 2 =
    // 22 to 20 + 12 = 32.
    EXPECT_FLOAT_EQ (bounds.getX(), 14.5f);
    EXPECT_FLOAT_EQ (bounds.getWidth(), 5.0f);
    // (17, 25) is inside the upper triangle and (17, 29) inside the lower one; y 27 lies between
    // the bases at 26 and 28.
    EXPECT_TRUE (path.contains (17.0f, 25.0f));
    EXPECT_TRUE (path.contains (17.0f, 29.0f));
    EXPECT_FALSE (path.contains (17.0f, 27.0f)); // the two-unit gap on the centre line
}

TEST (ThemeHelpers, UpDownArrowsOfTinyAreaCollapse)
{
    const auto path = createUpDownArrowPath ({ 0, 0, 3, 3 });
    // A 3-unit square leaves no room for the triangles, so the path ends up with zero width.
    EXPECT_FLOAT_EQ (path.getBounds().getWidth(), 0.0f);
}

TEST (ThemeHelpers, TextEditorEnabledSetsTextColour)
{
    juce::TextEditor editor;
    editor.setText ("abc");

    // Disabling both disables the editor and sets its text to palette entry 5 at half alpha;
    // enabling restores entry 5 at full alpha.
    setTextEditorEnabled (editor, false);
    EXPECT_FALSE (editor.isEnabled());
    EXPECT_EQ (editor.findColour (juce::TextEditor::textColourId), theme::colour (5).withAlpha (0.5f));

    setTextEditorEnabled (editor, true);
    EXPECT_TRUE (editor.isEnabled());
    EXPECT_EQ (editor.findColour (juce::TextEditor::textColourId), theme::colour (5));
}
