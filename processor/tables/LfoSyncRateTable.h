#pragma once

/** One note value of the LFOs' synchronised rate: the period as numerator / denominator of a
    whole note. */
struct LfoSyncRate
{
    int numerator;
    int denominator;
    const char* name;
};

/**
    The nineteen LFO note values, from "1/64" (row 0) to "2/1" (row 18), dotted and triplet
    values included. The "SyncRate" choice runs the other way: choice c selects row 18 - c, so
    choice 0 is the longest period.

    Constant data: any thread may read it at any time.
*/
class LfoSyncRateTable
{
public:
    static constexpr int numRows = 19;

    /** The row; indices outside 0 to 18 are clamped. */
    static const LfoSyncRate& get (int row) noexcept;

    /** The row a "SyncRate" choice selects (choices outside 0 to 18 are clamped). */
    static const LfoSyncRate& forChoice (int choice) noexcept;
};
