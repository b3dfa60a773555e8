/*
 * Renders the table header, resizer bar, document title bar and call-out box through
 * WexLookAndFeel and checks colours, borders, arrow direction, icon opacity, shadow caching and
 * title clipping. The fixture installs the look-and-feel as the default before each test and holds
 * a TableHeaderComponent for drawing columns. column() draws one 24-high header column at a chosen
 * width, with sort flags and mouse state. arrowHalves compares the white pixels in the upper and
 * lower halves of an arrow's bounds to tell which way it points. Green is the untouched
 * background, and theme::colour (1) is the column fill that arrow bounds are measured against.
 */
#include "tests/toolkit/GuiTestSupport.h"
#include "toolkit/lookandfeel/WexLookAndFeel.h"
#include "toolkit/theme/Theme.h"

namespace
{
const juce::Colour green (0xff00ff00);
// Expected colour of the column borders.
const juce::Colour border (0xff101010);

class WindowsLook : public ::testing::Test
{
protected:
    // Components look their colours up in the default look-and-feel, as in the product.
    void SetUp() override { WexLookAndFeel::installAsDefault(); }

    WexLookAndFeel& lf = *WexLookAndFeel::getInstance();
    juce::TableHeaderComponent header;

    // flags takes TableHeaderComponent sort flags; 0 means unsorted.
    juce::Image column (int width, int flags, bool over = false, bool down = false)
    {
        return render (width, 24, [&] (juce::Graphics& g) {
            lf.drawTableHeaderColumn (g, header, "Name", 1, width, 24, over, down, flags);
        });
    }
};

// Pixels of the arrow in the upper and lower half of its bounds.
std::pair<int, int> arrowHalves (const juce::Image& image, juce::Rectangle<int> arrow)
{
    // For an odd height the middle row falls in neither half: height 7 gives rows 0–2 on top and,
    // trimming 7 − 3 = 4, rows 4–6 below.
    const auto top = arrow.withHeight (arrow.getHeight() / 2);
    const auto bottom = arrow.withTrimmedTop (arrow.getHeight() - arrow.getHeight() / 2);
    return { countPixels (image, juce::Colours::white, top), countPixels (image, juce::Colours::white, bottom) };
}
} // namespace

TEST_F (WindowsLook, TableHeaderBackgroundAndColumnBorders)
{
    // The header is given a size so that its background fills the 100×24 image in one colour.
    header.setSize (100, 24);
    const auto background = render (100, 24, [&] (juce::Graphics& g) { lf.drawTableHeaderBackground (g, header); });
    EXPECT_TRUE (isUniform (background, juce::Colour (0xff21232d)));

    // The border covers the top row, the bottom row and the rightmost column; x 0 shows the fill,
    // not the border.
    const auto image = column (60, 0);
    EXPECT_EQ (image.getPixelAt (30, 0), border);
    EXPECT_EQ (image.getPixelAt (30, 23), border);
    EXPECT_EQ (image.getPixelAt (59, 12), border);
    EXPECT_EQ (image.getPixelAt (0, 12), theme::colour (1));

    // Hover brightens the fill by 0.04, and hover with press by 0.08, sampled just inside the left
    // edge.
    EXPECT_EQ (column (60, 0, true).getPixelAt (1, 12), theme::colour (1).brighter (0.04f));
    EXPECT_EQ (column (60, 0, true, true).getPixelAt (1, 12), theme::colour (1).brighter (0.08f));
}

TEST_F (WindowsLook, NarrowSortedColumnShowsOnlyTheArrow)
{
    const auto narrow = column (16, juce::TableHeaderComponent::sortedForwards);
    // The arrow is found in the interior, clipped one pixel in from each side so the borders don't
    // count, then translated back to column coordinates; in a 16-wide column it must fit within x
    // 5 to 11.
    const auto arrow =
        boundsNotOfColour (narrow.getClippedImage ({ 1, 1, 14, 22 }), theme::colour (1)).translated (1, 1);
    EXPECT_GE (arrow.getX(), 5);
    EXPECT_LE (arrow.getRight(), 11);

    const auto wide = column (20, juce::TableHeaderComponent::sortedForwards);
    saveArtefact (wide, "table-column");
    // At width 20 the arrow must still leave white pixels in the 8×14 area around its place.
    const auto arrowPixels = countPixels (wide, juce::Colours::white, { 5, 5, 8, 14 });
    EXPECT_GT (arrowPixels, 0);

    const auto unsorted = column (60, 0);
    // Unsorted, the text lies right of x 6 and the first six columns stay clear; sorted, the text
    // moves right of x 18, and columns 14–17 stay clear between arrow and text.
    EXPECT_GT (countNear (unsorted, juce::Colours::white, { 6, 0, 54, 24 }, 40), 0);
    EXPECT_EQ (countNear (unsorted, juce::Colours::white, { 0, 0, 6, 24 }, 40), 0);

    const auto sorted = column (60, juce::TableHeaderComponent::sortedForwards);
    EXPECT_GT (countNear (sorted, juce::Colours::white, { 18, 0, 42, 24 }, 40), 0);
    EXPECT_EQ (countNear (sorted, juce::Colours::white, { 14, 0, 4, 24 }, 40), 0);
}

TEST_F (WindowsLook, ArrowPointsUpForwardsAndDownBackwards)
{
    const auto forwards = column (40, juce::TableHeaderComponent::sortedForwards);
    const auto backwards = column (40, juce::TableHeaderComponent::sortedBackwards);

    // Each arrow's bounds are measured in the column interior and split into halves; more pixels
    // in the lower half means the base is at the bottom and the arrow points up.
    const auto up = arrowHalves (
        forwards, boundsNotOfColour (forwards.getClippedImage ({ 1, 1, 16, 22 }), theme::colour (1)).translated (1, 1));
    const auto down = arrowHalves (
        backwards,
        boundsNotOfColour (backwards.getClippedImage ({ 1, 1, 16, 22 }), theme::colour (1)).translated (1, 1));

    EXPECT_LT (up.first, up.second);     // apex at the top, base at the bottom
    EXPECT_GT (down.first, down.second); // base at the top
}

TEST_F (WindowsLook, ResizerBarIsInvisible)
{
    for (const auto dragging : { false, true })
    {
        // Idle or dragging, the bar leaves the image untouched.
        const auto image = render (
            10, 50, [&] (juce::Graphics& g) { lf.drawStretchableLayoutResizerBar (g, 10, 50, true, true, dragging); });
        EXPECT_TRUE (isUniform (image, green));
    }
}

TEST_F (WindowsLook, TitleBarGradientAndIcon)
{
    juce::DocumentWindow window ("Title", juce::Colour (0xff404040), juce::DocumentWindow::allButtons, false);
    window.setSize (300, 200);
    // The window is never shown, so it is inactive and the title bar is drawn in its inactive
    // form.
    ASSERT_FALSE (window.isActiveWindow());

    juce::Image icon (juce::Image::ARGB, 16, 16, true);
    icon.clear (icon.getBounds(), juce::Colour (0xffff0000));

    const auto image = render (
        300, 24, [&] (juce::Graphics& g) { lf.drawDocumentWindowTitleBar (window, g, 300, 24, 10, 200, &icon, true); });
    saveArtefact (image, "title-bar");

    const auto background = juce::Colour (0xff404040);
    // The top and bottom rows at x 290 go from the background to background.contrasting (0.05),
    // showing a vertical gradient.
    EXPECT_TRUE (isNear (image.getPixelAt (290, 0), background, 2));
    EXPECT_TRUE (isNear (image.getPixelAt (290, 23), background.contrasting (0.05f), 3));

    // Inactive: the icon is drawn at opacity 0.6.
    bool foundIcon = false;
    // Scans row 12 from x 10, where the title space starts, for a pixel near red at 0.6 alpha over
    // the background; no pure red pixel may appear anywhere.
    for (int x = 10; x < 40 && ! foundIcon; ++x)
        foundIcon = isNear (image.getPixelAt (x, 12),
                            juce::Colour (0xff404040).overlaidWith (juce::Colour (0xffff0000).withAlpha (0.6f)), 12);
    EXPECT_TRUE (foundIcon);
    EXPECT_EQ (countPixels (image, juce::Colour (0xffff0000), image.getBounds()), 0);
}

TEST_F (WindowsLook, TitleBarWithEmptyIconImage)
{
    juce::DocumentWindow window ("Title", juce::Colour (0xff404040), juce::DocumentWindow::allButtons, false);
    window.setSize (300, 200);
    // A null Image must render pixel for pixel like passing no icon at all.
    const juce::Image empty;

    const auto withEmpty = render (300, 24, [&] (juce::Graphics& g) {
        lf.drawDocumentWindowTitleBar (window, g, 300, 24, 10, 200, &empty, false);
    });
    const auto without = render (300, 24, [&] (juce::Graphics& g) {
        lf.drawDocumentWindowTitleBar (window, g, 300, 24, 10, 200, nullptr, false);
    });

    for (int y = 0; y < 24; ++y)
        for (int x = 0; x < 300; ++x)
            ASSERT_EQ (withEmpty.getPixelAt (x, y), without.getPixelAt (x, y));
}

TEST_F (WindowsLook, CallOutBoxShadowIsCachedAndBodyIsTranslucentGrey)
{
    juce::Component content;
    content.setSize (100, 60);
    // The outline sits inside the 160×120 box with room below it for the shadow; cache starts as a
    // null Image.
    juce::CallOutBox box (content, { 300, 300, 10, 10 }, nullptr);
    box.setBounds (0, 0, 160, 120);

    juce::Path outline;
    outline.addRoundedRectangle (20.0f, 20.0f, 120.0f, 80.0f, 4.0f);
    juce::Image cache;

    // Drawn over white, the centre of the body must equal white, then the cached shadow pixel,
    // then grey 0.23 at alpha 0.9, within a tolerance of 2.
    const auto image = render (
        160, 120, [&] (juce::Graphics& g) { lf.drawCallOutBoxBackground (box, g, outline, cache); },
        juce::Colours::white);
    ASSERT_TRUE (cache.isValid());
    EXPECT_EQ (cache.getWidth(), 160);
    const auto shadow = cache.getPixelAt (80, 60);
    EXPECT_TRUE (isNear (
        image.getPixelAt (80, 60),
        juce::Colours::white.overlaidWith (shadow).overlaidWith (juce::Colour::greyLevel (0.23f).withAlpha (0.9f)), 2));
    // The outline's bottom edge is at y 100, so y 104 lies outside the body but must be darker
    // than white.
    EXPECT_LT (image.getPixelAt (80, 104).getBrightness(), 0.99f); // shadow below the box

    // A copy of a juce::Image shares its pixel data, so an unchanged pixel-data pointer after the
    // second draw shows the cache was reused, not rebuilt.
    const auto cached = cache;
    render (160, 120, [&] (juce::Graphics& g) { lf.drawCallOutBoxBackground (box, g, outline, cache); });
    EXPECT_EQ (cache.getPixelData(), cached.getPixelData());
}

TEST_F (WindowsLook, LongTitleStaysInsideTheTitleSpace)
{
    juce::DocumentWindow window ("A very long window title that cannot possibly fit into the space",
                                 juce::Colour (0xff404040), juce::DocumentWindow::allButtons, false);
    window.setSize (300, 200);

    // The title space runs from x 40 for 150 units, that is x 40–189. The untitled render is the
    // reference, and every difference must stay inside those columns.
    const auto image = render (300, 24, [&] (juce::Graphics& g) {
        lf.drawDocumentWindowTitleBar (window, g, 300, 24, 40, 150, nullptr, false);
    });
    const auto plain = render (300, 24, [&] (juce::Graphics& g) {
        juce::DocumentWindow untitled ({}, juce::Colour (0xff404040), juce::DocumentWindow::allButtons, false);
        untitled.setSize (300, 200);
        lf.drawDocumentWindowTitleBar (untitled, g, 300, 24, 40, 150, nullptr, false);
    });

    auto differsInColumns = [&] (int from, int to) {
        for (int x = from; x < to; ++x)
            for (int y = 0; y < 24; ++y)
                if (image.getPixelAt (x, y) != plain.getPixelAt (x, y))
                    return true;
        return false;
    };

    EXPECT_TRUE (differsInColumns (40, 190));
    EXPECT_FALSE (differsInColumns (0, 40));
    EXPECT_FALSE (differsInColumns (190, 300));
}
