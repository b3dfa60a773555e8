/*
 * Checks LfoSyncRateTable: forChoice numbers the choices from the longest value, and the rows read
 * through get grow strictly in length. Selected dotted and triplet rows have their exact lengths
 * in whole notes.
 */
#include "processor/tables/LfoSyncRateTable.h"

#include <gtest/gtest.h>

TEST (LfoSyncRateTableTest, ChoicesRunFromTheLongestValue)
{
    // forChoice counts from the longest value while get rows grow in length, so the two indexings
    // run in opposite orders.
    const auto& byDefault = LfoSyncRateTable::forChoice (9);
    EXPECT_STREQ (byDefault.name, "1/8");
    EXPECT_EQ (byDefault.numerator, 1);
    EXPECT_EQ (byDefault.denominator, 8);

    const auto& longest = LfoSyncRateTable::forChoice (0);
    EXPECT_STREQ (longest.name, "2/1");
    EXPECT_EQ (longest.numerator, 2);
    EXPECT_EQ (longest.denominator, 1);

    EXPECT_STREQ (LfoSyncRateTable::forChoice (18).name, "1/64");
}

TEST (LfoSyncRateTableTest, PeriodsGrowStrictlyWithTheRow)
{
    for (int row = 1; row < LfoSyncRateTable::numRows; ++row)
    {
        SCOPED_TRACE (row);
        const auto& a = LfoSyncRateTable::get (row - 1);
        const auto& b = LfoSyncRateTable::get (row);
        // Compares a.numerator / a.denominator < b.numerator / b.denominator by cross-multiplying,
        // with no floating-point division.
        EXPECT_LT (a.numerator * b.denominator, b.numerator * a.denominator);
    }
}

TEST (LfoSyncRateTableTest, DottedAndTripletValuesHaveTheirLengths)
{
    struct Case
    {
        int row;
        double wholeNotes;
    };
    // Row 2 is a dotted 1/64 (1.5 × 1/64 = 3/128) and row 1 a 1/32 triplet (2/3 × 1/32 = 1/48).
    // Row 11 is a dotted 1/8, row 13 a half-note triplet and row 16 a dotted half.
    const Case cases[] = { { 2, 3.0 / 128.0 }, { 1, 1.0 / 48.0 }, { 11, 3.0 / 16.0 }, { 13, 1.0 / 3.0 }, { 16, 0.75 } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.row);
        const auto& r = LfoSyncRateTable::get (c.row);
        EXPECT_DOUBLE_EQ (static_cast<double> (r.numerator) / r.denominator, c.wholeNotes);
    }
}
