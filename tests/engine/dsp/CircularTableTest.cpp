/*
 * Tests a ring of floats whose entries start at zero. Nearest lookup rounds halves up and wraps
 * the position by the table size. Interpolated lookup blends neighbouring entries across the end.
 * Each lookup records its position for getLastPosition.
 */
#include "engine/dsp/CircularTable.h"

#include <gtest/gtest.h>

TEST (CircularTable, NearestLookupRoundsHalvesUpAndWraps)
{
    CircularTable t;
    t.allocate (12);
    EXPECT_EQ (t.getLastPosition(), 0.0f);
    for (int i = 0; i < 12; ++i)
        EXPECT_EQ (t.get (i), 0.0f);
    for (int i = 0; i < 12; ++i)
        t.set (i, static_cast<float> (i * 100));

    EXPECT_EQ (t.lookupNearest (11.6f), 0.0f); // 12 wraps to entry 0
    EXPECT_EQ (t.lookupNearest (3.49f), 300.0f);
    EXPECT_EQ (t.getLastPosition(), 3.49f);
    EXPECT_EQ (t.lookupNearest (3.5f), 400.0f);
    // 26.2 wraps by two turns of 12 to 2.2, whose nearest entry is 2.
    EXPECT_EQ (t.lookupNearest (26.2f), 200.0f);
}

TEST (CircularTable, InterpolatedLookupBlendsNeighboursAcrossTheEnd)
{
    CircularTable t;
    t.allocate (4);
    t.set (0, 10.0f);
    t.set (3, 50.0f);
    EXPECT_FLOAT_EQ (t.lookupInterpolated (3.25f), 0.25f * 10.0f + 0.75f * 50.0f);
    EXPECT_EQ (t.getLastPosition(), 3.25f);
    // Entry 1 was never set and stays 0, so halfway between 10 and 0 gives 5.
    EXPECT_FLOAT_EQ (t.lookupInterpolated (0.5f), 5.0f);
}
