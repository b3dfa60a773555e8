#include "processor/modules/HalfLog2.h"

namespace half_log2_detail
{
Table::Table() noexcept
{
    for (uint32_t i = 0; i < static_cast<uint32_t> (tableSize); ++i)
    {
        const uint32_t first = offsetBits + (i << intervalShift);
        const uint32_t middle = first + (1u << (intervalShift - 1));
        float lowest, centre;
        std::memcpy (&lowest, &first, sizeof lowest);
        std::memcpy (&centre, &middle, sizeof centre);
        // The two intervals next to 1 take 1 itself: z - 1 is then exact, and the logarithm
        // keeps its relative precision however close q comes to 1.
        const float next = lowest + (centre - lowest) * 2.0f;
        if (lowest == 1.0f || next == 1.0f)
            centre = 1.0f;
        inverse[i] = 1.0 / static_cast<double> (centre);
        scaledLog[i] = 0.5 * std::log (static_cast<double> (centre)) / 0.693147182;
    }
}

const Table table;
} // namespace half_log2_detail

float halfLog2Reference (float q) noexcept
{
    return static_cast<float> (0.5 * std::log (static_cast<double> (q)) / 0.693147182);
}
