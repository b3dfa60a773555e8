/*
 * Checks quantiseToGrid and gridIndex: a value moves to the nearest multiple of the step, an exact
 * half step goes towards positive, and the index counts steps from zero. For example, 0.1 / 0.0625
 * = 1.6 rounds to 2, giving 0.125. The Off entry of SyncTimeTable is also used as a very fine grid
 * that barely moves values.
 */
#include "processor/tables/GridQuantise.h"
#include "processor/tables/SyncTimeTable.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
struct GridCase
{
    float value;
    float step;
    float expected;
    int index;
};

class GridQuantiseTest : public ::testing::TestWithParam<GridCase>
{};

TEST_P (GridQuantiseTest, SnapsToTheNearestStepWithHalvesUpwards)
{
    const auto c = GetParam();
    EXPECT_FLOAT_EQ (quantiseToGrid (c.value, c.step), c.expected);
    EXPECT_EQ (gridIndex (c.value, c.step), c.index);
}

// For -0.03125 with step 0.0625 the ratio is -0.5, and the half rounds upwards to 0. For -0.04 the
// ratio -0.64 goes to -1, giving -0.0625.
INSTANTIATE_TEST_SUITE_P (
    Examples, GridQuantiseTest,
    ::testing::Values (GridCase { 0.1f, 0.0625f, 0.125f, 2 }, GridCase { 0.09f, 0.0625f, 0.0625f, 1 },
                       GridCase { 0.1f, 1.0f / 24.0f, 0.083333336f, 2 }, // triplet grid: 24 steps per whole note
                       GridCase { 0.03125f, 0.0625f, 0.0625f, 1 },       // a half step rounds up
                       GridCase { 0.0f, 0.0625f, 0.0f, 0 },
                       GridCase { -0.03125f, 0.0625f, 0.0f, 0 }, // negative values round towards the nearer point
                       GridCase { -0.04f, 0.0625f, -0.0625f, -1 }, GridCase { 0.52f, 0.0625f, 0.5f, 8 },
                       GridCase { 0.55f, 0.0625f, 0.5625f, 9 }, GridCase { 0.49f, 1.0f, 0.0f, 0 },
                       GridCase { 0.5f, 1.0f, 1.0f, 1 }));

TEST (GridQuantiseOffTest, TheOffGridMovesValuesByAtMostHalfAStep)
{
    // The Off fraction gives 2048 steps per whole note, so no value may move by more than half a
    // step, 1/4096, plus float slack.
    const float off = SyncTimeTable::get (0).fraction;
    // Sweeps 0 to 2.0 in steps of 0.001, 2001 values.
    for (int i = 0; i <= 2000; ++i)
    {
        const float value = static_cast<float> (i) * 0.001f;
        EXPECT_LE (std::fabs (quantiseToGrid (value, off) - value), 1.0f / 4096.0f + 1e-7f) << value;
    }
}
} // namespace
