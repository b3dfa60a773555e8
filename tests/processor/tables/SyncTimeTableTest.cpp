#include "processor/tables/SyncTimeTable.h"

#include <gtest/gtest.h>

#include <cmath>

TEST (SyncTimeTableTest, EveryGridIsAWholeNumberOfStepsPerWholeNote)
{
    // The texts and the quantisers take trunc(1 / fraction) in single precision as the step
    // count; the float roundings of the triplet fractions must still land on the whole number.
    const int expected[] = { 2048, 64, 48, 32, 24, 16, 12, 8 };
    for (int i = 0; i < SyncTimeTable::numEntries; ++i)
    {
        SCOPED_TRACE (i);
        const float steps = std::trunc (1.0f / SyncTimeTable::get (i).fraction);
        EXPECT_EQ (static_cast<int> (steps), expected[i]);
    }
}

TEST (SyncTimeTableTest, GridLinesCoverTwoWholeNotes)
{
    EXPECT_FALSE (SyncTimeTable::get (0).gridLines.has_value());
    EXPECT_STREQ (SyncTimeTable::get (0).name, "Off");

    for (int i = 1; i < SyncTimeTable::numEntries; ++i)
    {
        SCOPED_TRACE (i);
        const auto& entry = SyncTimeTable::get (i);
        ASSERT_TRUE (entry.gridLines.has_value());
        EXPECT_EQ (*entry.gridLines, std::lround (2.0 / entry.fraction) + 1);
    }
}

TEST (SyncTimeTableTest, GridsGrowCoarserWithTheChoice)
{
    for (int i = 1; i < SyncTimeTable::numEntries; ++i)
        EXPECT_GT (SyncTimeTable::get (i).fraction, SyncTimeTable::get (i - 1).fraction) << i;
}

TEST (SyncTimeTableTest, IndicesOutsideTheTableAreClamped)
{
    EXPECT_EQ (&SyncTimeTable::get (-1), &SyncTimeTable::get (0));
    EXPECT_EQ (&SyncTimeTable::get (8), &SyncTimeTable::get (7));
}
