/*
 * Tests the numeric helpers: an absolute tolerance compare, normalising over a range without
 * clamping, snapping to a grid that starts at the minimum, integer rounding to multiples, and
 * clamping with the bounds given in either order.
 */
#include "core/util/NumberMath.h"

#include <gtest/gtest.h>

TEST (ApproximatelyEqual, ThresholdIsOneMillionth)
{
    // The differences here are 9e-7 and 1.1e-6 around a fixed threshold of 1e-6, even at zero. A
    // difference of exactly 1e-6, as in the last check, counts as unequal.
    EXPECT_TRUE (approximatelyEqual (0.5f, 0.5000009f));
    EXPECT_FALSE (approximatelyEqual (0.5f, 0.5000011f));
    EXPECT_TRUE (approximatelyEqual (0.0f, 0.0f));
    EXPECT_FALSE (approximatelyEqual (0.0f, 0.000002f));

    EXPECT_TRUE (approximatelyEqual (0.5, 0.5000009));
    EXPECT_FALSE (approximatelyEqual (0.5, 0.5000011));
    EXPECT_FALSE (approximatelyEqual (0.0, 1e-6));
}

TEST (Normalise, EmptyRangeGivesZeroAndNothingIsClamped)
{
    // A range of zero width gives 0 instead of dividing by zero.
    EXPECT_EQ (normalise (5.0, 3.0, 3.0), 0.0);
    EXPECT_DOUBLE_EQ (normalise (15.0, 10.0, 20.0), 0.5);
    EXPECT_DOUBLE_EQ (normalise (30.0, 10.0, 20.0), 2.0);
    EXPECT_DOUBLE_EQ (denormalise (1.5, 10.0, 20.0), 25.0);
    EXPECT_DOUBLE_EQ (denormaliseClamped (1.5, 10.0, 20.0), 20.0);
    EXPECT_DOUBLE_EQ (denormaliseClamped (-0.5, 10.0, 20.0), 10.0);
}

struct SnapCase
{
    double value, min, max, interval, expected;
};

class SnapToIntervalTest : public ::testing::TestWithParam<SnapCase>
{};

TEST_P (SnapToIntervalTest, SnapsAndKeepsTheMaximumReachable)
{
    const auto& c = GetParam();
    // Worked example: 4.5 on a step of 3 from 0 is 1.5 steps, rounded up to 2, giving 6. 9.5 lies
    // in the last step, from 9 to 10; it is past that step's half of 0.5, so it goes to 10.
    EXPECT_DOUBLE_EQ (snapToInterval (c.value, c.min, c.max, c.interval), c.expected);
}

INSTANTIATE_TEST_SUITE_P (
    Cases, SnapToIntervalTest,
    ::testing::Values (SnapCase { 4.4, 0, 10, 3, 3 }, SnapCase { 4.5, 0, 10, 3, 6 }, // half a step rounds up
                       SnapCase { 9.4, 0, 10, 3, 9 },
                       SnapCase { 9.5, 0, 10, 3, 10 }, // upper half of the short last step goes to the maximum
                       SnapCase { -1, 0, 10, 3, 0 }, SnapCase { 11, 0, 10, 3, 10 },
                       SnapCase { 4.4, 0, 10, 0, 4.4 }, // no interval: unchanged
                       SnapCase { 4.4, 10, 0, 3, 4 },   // bounds in either order; the grid still starts at min
                       SnapCase { 11, 10, 0, 3, 10 },
                       SnapCase { -1.4, -10, 10, 2, -2 }, // halves away from zero below the origin too
                       SnapCase { 250, 0, 2000, 125, 250 }));

TEST (SnapNormalised, ClampsThenSnaps)
{
    // 0.45 of 0..10 is 4.5, which snaps to 6; 1.7 is first clamped to 1, giving 10.
    EXPECT_DOUBLE_EQ (snapNormalised (0.45, 0, 10, 3), 6.0);
    EXPECT_DOUBLE_EQ (snapNormalised (1.7, 0, 10, 3), 10.0);
    EXPECT_DOUBLE_EQ (snapNormalised (-0.2, 0, 10, 3), 0.0);
}

TEST (IntegerRounding, HalvesAwayFromZero)
{
    EXPECT_EQ (roundToMultiple (5, 10), 10);
    EXPECT_EQ (roundToMultiple (-5, 10), -10);
    EXPECT_EQ (roundToMultiple (14, 10), 10);
    EXPECT_EQ (roundToMultiple (7, 0), 7);
    EXPECT_EQ (snapToGrid (13, 3, 5), 13);
    EXPECT_EQ (snapToGrid (11, 3, 5), 13); // 8 from the origin rounds to 10
    // 10 is 7 from the origin 3, which rounds to 5, giving 8.
    EXPECT_EQ (snapToGrid (10, 3, 5), 8);
}

TEST (ClampToRange, BoundsInEitherOrder)
{
    EXPECT_EQ (clampToRange (5.0, 10.0, 0.0), 5.0);
    EXPECT_EQ (clampToRange (-5.0, 10.0, 0.0), 0.0);
    EXPECT_EQ (clampToRange (15.0, 0.0, 10.0), 10.0);
}
