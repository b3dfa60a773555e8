#pragma once

#include <optional>

/** One snap grid of the "TimeSnap" choice. */
struct SyncTimeEntry
{
    /** Grid step as a fraction of a whole note. */
    float fraction;
    /** Text shown for the choice. */
    const char* name;
    /** Text that follows the step count in a synchronised time's text. */
    const char* shortName;
    /** Grid lines over the two-whole-note range of a synchronised time (2 / fraction + 1);
        absent for the unquantised "Off" grid. */
    std::optional<int> gridLines;
};

/**
    The eight snap grids, indexed by the "TimeSnap" choice. Entry 0 ("Off") is a grid of 1/2048
    whole note, fine enough to leave synchronised times effectively unquantised while every
    consumer still treats it like any other grid.

    Constant data: any thread may read it at any time.
*/
class SyncTimeTable
{
public:
    static constexpr int numEntries = 8;

    /** The entry for a choice; indices outside 0 to 7 are clamped. */
    static const SyncTimeEntry& get (int index) noexcept;
};
