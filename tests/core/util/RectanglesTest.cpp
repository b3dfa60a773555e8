/*
 * Checks that fitRectangle scales the source to the largest size that fits the target with the
 * same aspect ratio, then places it by a justification code. In the cases, 0, 4 and 8 put a wide
 * result at the top, middle and bottom. 3, 1 and 2 put a tall result at the left, centre and
 * right.
 */
#include "core/util/Rectangles.h"

#include <gtest/gtest.h>

struct FitCase
{
    juce::Rectangle<float> source, target;
    int justification;
    juce::Rectangle<float> expected;
};

class FitRectangleTest : public ::testing::TestWithParam<FitCase>
{};

TEST_P (FitRectangleTest, KeepsAspectAndPlaces)
{
    const auto& c = GetParam();
    const auto r = fitRectangle (c.source, c.target, c.justification);
    EXPECT_FLOAT_EQ (r.getX(), c.expected.getX());
    EXPECT_FLOAT_EQ (r.getY(), c.expected.getY());
    EXPECT_FLOAT_EQ (r.getWidth(), c.expected.getWidth());
    EXPECT_FLOAT_EQ (r.getHeight(), c.expected.getHeight());
}

// Worked example for the first case: 200 by 100 into 100 by 100 scales by 0.5 to 100 by 50, and
// centring puts y at 20 + (100 - 50) / 2 = 45.
INSTANTIATE_TEST_SUITE_P (Cases, FitRectangleTest,
                          ::testing::Values (
                              // Wide source in a square target: full width, centred vertically.
                              FitCase { { 0, 0, 200, 100 }, { 10, 20, 100, 100 }, 4, { 10, 45, 100, 50 } },
                              FitCase { { 0, 0, 200, 100 }, { 10, 20, 100, 100 }, 0, { 10, 20, 100, 50 } },
                              FitCase { { 0, 0, 200, 100 }, { 10, 20, 100, 100 }, 8, { 10, 70, 100, 50 } },
                              // Tall source: full height, placed horizontally.
                              FitCase { { 0, 0, 50, 100 }, { 0, 0, 100, 100 }, 2, { 50, 0, 50, 100 } },
                              FitCase { { 0, 0, 50, 100 }, { 0, 0, 100, 100 }, 1, { 25, 0, 50, 100 } },
                              FitCase { { 0, 0, 50, 100 }, { 0, 0, 100, 100 }, 3, { 0, 0, 50, 100 } },
                              // Small source is scaled up; beyond 8 the position is the origin.
                              FitCase { { 0, 0, 10, 10 }, { 30, 40, 200, 100 }, 9, { 0, 0, 100, 100 } }));
