/*
 * Holds the nineteen LFO note values ordered by period from shortest to longest. get clamps a row
 * into range, and forChoice reads the same rows in reverse.
 */
#include "processor/tables/LfoSyncRateTable.h"

#include <array>
#include <cstddef>

namespace
{
const std::array<LfoSyncRate, LfoSyncRateTable::numRows> rows { {
    { 1, 64, "1/64" },  { 1, 48, "1/32t" }, { 3, 128, "1/64." }, { 1, 32, "1/32" },  { 1, 24, "1/16t" },
    { 3, 64, "1/32." }, { 1, 16, "1/16" },  { 1, 12, "1/8t" },   { 3, 32, "1/16." }, { 1, 8, "1/8" },
    { 1, 6, "1/4t" },   { 3, 16, "1/8." },  { 1, 4, "1/4" },     { 1, 3, "1/2t" },   { 3, 8, "1/4." },
    { 1, 2, "1/2" },    { 3, 4, "1/2." },   { 1, 1, "1/1" },     { 2, 1, "2/1" },
} };

int clampRow (int row) noexcept
{
    return row < 0 ? 0 : (row >= LfoSyncRateTable::numRows ? LfoSyncRateTable::numRows - 1 : row);
}
} // namespace

const LfoSyncRate& LfoSyncRateTable::get (int row) noexcept { return rows[static_cast<size_t> (clampRow (row))]; }

// Example: choice 0 gives row 18 ("2/1"), choice 18 gives row 0 ("1/64"), and choice 25 clamps to
// 18 and so also gives "1/64".
const LfoSyncRate& LfoSyncRateTable::forChoice (int choice) noexcept { return get (numRows - 1 - clampRow (choice)); }
