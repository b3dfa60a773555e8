/*
 * Tests for the gfx drawing helpers fillScaledRectangles, drawDashedRectangle and fitCentred. The
 * fill and dash tests draw into a cleared 40 by 40 ARGB image and count or sample pixels, so
 * results are judged by what ends up painted. The fitCentred tests compare returned rectangles
 * directly.
 */
#include "toolkit/svg/Drawing.h"

#include <gtest/gtest.h>

#include <limits>

namespace
{
// The image starts cleared, so only pixels that were drawn have nonzero alpha.
int countPainted (const juce::Image& image)
{
    int n = 0;

    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            n += image.getPixelAt (x, y).getAlpha() > 0 ? 1 : 0;

    return n;
}
} // namespace

TEST (FillScaledRectangles, ScalesRoundsAndNeverFailsOnBrokenScales)
{
    struct Case
    {
        const char* name;
        juce::Rectangle<float> rect;
        float sx, sy;
        int expectedPixels;
        juce::Point<int> painted; // -1 when nothing is expected
    };

    const auto inf = std::numeric_limits<float>::infinity();
    const auto nan = std::numeric_limits<float>::quiet_NaN();

    // The offset (5, 3) is added after scaling. In the first case, (1, 1, 3, 2) times 2 gives (2,
    // 2, 6, 4), which fills 24 pixels starting at (7, 5). In the second case, x 0.25 * 2 = 0.5
    // rounds to 1 and the width 2.5 rounds to 3, so 3 pixels start at (6, 3).
    const std::vector<Case> cases {
        { "scale 2 doubles position and size", { 1.0f, 1.0f, 3.0f, 2.0f }, 2.0f, 2.0f, 6 * 4, { 2 + 5, 2 + 3 } },
        { "halves round away from zero", { 0.25f, 0.0f, 1.25f, 1.0f }, 2.0f, 1.0f, 3 * 1, { 6, 3 } },
        { "a width that rounds to 0 still fills a column", { 2.0f, 0.0f, 0.3f, 4.0f }, 1.0f, 1.0f, 4, { 7, 4 } },
        { "zero scale draws nothing", { 1.0f, 1.0f, 3.0f, 3.0f }, 0.0f, 1.0f, 0, { -1, -1 } },
        { "infinite scale draws nothing", { 1.0f, 1.0f, 3.0f, 3.0f }, inf, 1.0f, 0, { -1, -1 } },
        { "NaN scale draws nothing", { 1.0f, 1.0f, 3.0f, 3.0f }, 1.0f, nan, 0, { -1, -1 } },
        { "a rectangle beyond the integer range is skipped", { 3.0e9f, 0.0f, 1.0f, 1.0f }, 1.0f, 1.0f, 0, { -1, -1 } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        juce::Image image (juce::Image::ARGB, 40, 40, true);
        juce::Graphics g (image);
        g.setColour (juce::Colours::red);

        juce::RectangleList<float> list;
        list.addWithoutMerging (c.rect);
        // Zero, infinite or NaN scales and coordinates beyond int must neither throw nor paint.
        EXPECT_NO_THROW (gfx::fillScaledRectangles (g, list, { 5, 3 }, c.sx, c.sy));

        EXPECT_EQ (countPainted (image), c.expectedPixels);

        if (c.painted.x >= 0)
        {
            EXPECT_EQ (image.getPixelAt (c.painted.x, c.painted.y), juce::Colours::red);
        }
    }
}

TEST (DrawDashedRectangle, DarkOutlineWithLightDashesAndAnUntouchedInside)
{
    juce::Image image (juce::Image::ARGB, 40, 40, true);
    juce::Graphics g (image);
    gfx::drawDashedRectangle (g, { 5, 5, 30, 20 });

    int dark = 0, light = 0;

    // The top edge should mix dark and light pixels, which is what distinguishes a dashed outline
    // from a solid one.
    for (int x = 5; x < 35; ++x)
    {
        const auto c = image.getPixelAt (x, 5);
        dark += c.getBrightness() < 0.3f ? 1 : 0;
        light += c.getBrightness() > 0.7f ? 1 : 0;
    }

    EXPECT_GT (dark, 5);
    EXPECT_GT (light, 5);
    // The interior pixel stays fully transparent, so the rectangle is outlined and not filled.
    EXPECT_EQ (image.getPixelAt (20, 15).getAlpha(), 0);
}

TEST (FitCentred, KeepsTheAspectRatioAndCentres)
{
    // A square fitted into 40 by 20 becomes 20 by 20 centred at x 10; a 20 by 10 fitted into 20 by
    // 40 is centred at y 15.
    EXPECT_EQ (gfx::fitCentred ({ 0, 0, 10, 10 }, { 0, 0, 40, 20 }), juce::Rectangle<float> (10, 0, 20, 20));
    EXPECT_EQ (gfx::fitCentred ({ 0, 0, 20, 10 }, { 0, 0, 20, 40 }), juce::Rectangle<float> (0, 15, 20, 10));
    // A zero-width source or target gives an empty result.
    EXPECT_TRUE (gfx::fitCentred ({ 0, 0, 0, 10 }, { 0, 0, 20, 40 }).isEmpty());
    EXPECT_TRUE (gfx::fitCentred ({ 0, 0, 10, 10 }, { 0, 0, 0, 40 }).isEmpty());
}
