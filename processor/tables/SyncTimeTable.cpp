#include "processor/tables/SyncTimeTable.h"

#include <array>
#include <cstddef>

namespace
{
// The triplet fractions are the float roundings of 1/48, 1/24 and 1/12; each still truncates
// to a whole number of steps per whole note when inverted in single precision.
const std::array<SyncTimeEntry, SyncTimeTable::numEntries> entries { {
    { 0.00048828125f, "Off", "", std::nullopt },
    { 1.0f / 64.0f, "1/64", "64", 129 },
    { 1.0f / 48.0f, "1/32t", "32t", 97 },
    { 1.0f / 32.0f, "1/32", "32", 65 },
    { 1.0f / 24.0f, "1/16t", "16t", 49 },
    { 1.0f / 16.0f, "1/16", "16", 33 },
    { 1.0f / 12.0f, "1/8t", "8t", 25 },
    { 1.0f / 8.0f, "1/8", "8", 17 },
} };
} // namespace

const SyncTimeEntry& SyncTimeTable::get (int index) noexcept
{
    const int i = index < 0 ? 0 : (index >= numEntries ? numEntries - 1 : index);
    return entries[static_cast<size_t> (i)];
}
