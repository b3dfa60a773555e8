/*
 * Backs a wrapping float table: allocate() sizes and zeroes it, and both lookups record their
 * position and return 0 while the table is empty.
 */
#include "engine/dsp/CircularTable.h"

void CircularTable::allocate (int n)
{
    size = n > 0 ? n : 0;
    table.reset (size > 0 ? new float[static_cast<size_t> (size)]() : nullptr);
    lastPosition = 0.0f;
}

float CircularTable::lookupNearest (float x) noexcept
{
    lastPosition = x;
    if (size <= 0)
        return 0.0f;
    int i = static_cast<int> (x);
    // Rounds halves up; with size 4, x = 3.6 rounds to 4, which wraps to entry 0.
    if (x - static_cast<float> (i) >= 0.5f)
        ++i;
    return table[static_cast<size_t> (i % size)];
}

float CircularTable::lookupInterpolated (float x) noexcept
{
    lastPosition = x;
    if (size <= 0)
        return 0.0f;
    const int i = static_cast<int> (x);
    const float f = x - static_cast<float> (i);
    // The index i + 1 wraps, so x past the last entry blends it with entry 0.
    return f * table[static_cast<size_t> ((i + 1) % size)] + (1.0f - f) * table[static_cast<size_t> (i % size)];
}
