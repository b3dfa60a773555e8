/*
 * Checks that createDragBadge draws a blue pill with white text, leaves a 12-unit margin on the
 * left and an 8-unit margin on top, both scaled and both transparent, and returns a one-pixel
 * transparent image for an unusable scale. The expected sizes come from pillHeight, which repeats
 * the badge's own height rule so the tests can measure against it.
 */
#include "toolkit/widgets/DragBadge.h"
#include "storage/packages/FontHolder.h"
#include "tests/toolkit/widgets/WidgetTestSupport.h"

#include <cmath>
#include <limits>

using namespace widgettest;

namespace
{
// Expected pill height: the ceiling of the bold typeface's height at font size 2 times the scale,
// plus 4 units of padding times the scale.
int pillHeight (float scale)
{
    const auto font = FontHolder::getInstance()->getBoldTypeface().withHeight (getFontSize (2) * scale);
    return static_cast<int> (std::ceil (font.getHeight()) + 4.0f * scale);
}

const juce::Colour blue (0xff1e88e5);
} // namespace

TEST (DragBadge, AnEmptyTextGivesABlueCircle)
{
    const auto image = createDragBadge ({}, 1.0f);
    const auto h = pillHeight (1.0f);
    // With no text the pill is a circle of diameter h, so the width is the 12-unit left margin
    // plus h, and the height is the 8-unit top margin plus h.
    EXPECT_EQ (image.getWidth(), h + 12);
    EXPECT_EQ (image.getHeight(), h + 8);

    // The circle's centre is offset by both margins; the corner of its bounding box at (12, 8)
    // lies outside the circle and stays transparent.
    EXPECT_EQ (pixel (image, 12 + h / 2, 8 + h / 2), blue);
    EXPECT_EQ (pixel (image, 12, 8).getAlpha(), 0);
    EXPECT_EQ (pixel (image, 5, 3).getAlpha(), 0);
}

TEST (DragBadge, DrawsItsCountInWhiteOnThePill)
{
    for (const auto scale : { 1.0f, 2.0f })
    {
        SCOPED_TRACE (scale);
        const auto image = createDragBadge ("12 presets", scale);
        const auto h = pillHeight (scale);
        // The 8-unit top margin grows with the scale: at scale 2 the height is h + 16.
        EXPECT_EQ (image.getHeight(), static_cast<int> (static_cast<float> (h) + 8.0f * scale));

        // The margins above and left of the pill stay clear.
        for (int y = 0; y < static_cast<int> (8.0f * scale); ++y)
            ASSERT_EQ (pixel (image, image.getWidth() / 2, y).getAlpha(), 0);

        // The row 4 pixels below the middle crosses the left margin of 12 units times the scale.
        for (int x = 0; x < static_cast<int> (12.0f * scale); ++x)
            ASSERT_EQ (pixel (image, x, image.getHeight() / 2 + 4).getAlpha(), 0);

        int white = 0, pill = 0;

        for (int y = 0; y < image.getHeight(); ++y)
        {
            for (int x = 0; x < image.getWidth(); ++x)
            {
                const auto c = pixel (image, x, y);
                white += c == juce::Colours::white ? 1 : 0;
                pill += c == blue ? 1 : 0;
            }
        }

        // The text's area grows with the square of the scale, so scale 2 needs more than 160 white
        // pixels and scale 1 more than 40.
        EXPECT_GT (white, static_cast<int> (40 * scale * scale));
        // The blue fill must outnumber the white glyph pixels.
        EXPECT_GT (pill, white);
    }
}

TEST (DragBadge, ABrokenScaleGivesAnEmptyImage)
{
    // Zero, negative and NaN scales each give a 1-pixel-wide image whose only checked pixel is
    // transparent.
    for (const auto scale : { 0.0f, -1.0f, std::numeric_limits<float>::quiet_NaN() })
    {
        const auto image = createDragBadge ("3", scale);
        EXPECT_EQ (image.getWidth(), 1);
        EXPECT_EQ (pixel (image, 0, 0).getAlpha(), 0);
    }
}
