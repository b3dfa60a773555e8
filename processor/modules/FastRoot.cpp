#include "processor/modules/FastRoot.h"

#include <cmath>

namespace fast_root_detail
{
namespace
{
/** The cubic of fastPow2() in double precision, without its roundings. */
double cubic (double f) { return 1.0 + f * (0.696065664 + f * (0.224494338 + f * 0.0794402361)); }

/** The composition's factor beside 2^floor(k/2) for mantissa m: the fraction of the
    exponent is half the logarithm of m, plus one half for odd k. */
double factor (double m, bool oddPower) { return cubic (0.5 * std::log (m) / 0.693147182 + (oddPower ? 0.5 : 0.0)); }
} // namespace

Table::Table() noexcept
{
    constexpr double width = 1.0 / intervals;
    constexpr double pi = 3.14159265358979323846;
    constexpr int nodes = 4;
    for (int row = 0; row < rows; ++row)
    {
        const bool oddPower = row < intervals;
        const double start = 1.0 + width * (row % intervals);

        // The cubic through the four Chebyshev nodes of the interval: divided differences,
        // then the Newton form multiplied out into powers of t.
        double t[nodes], d[nodes];
        for (int j = 0; j < nodes; ++j)
        {
            t[j] = 0.5 * width * (1.0 - std::cos (pi * (2 * j + 1) / (2.0 * nodes)));
            d[j] = factor (start + t[j], oddPower);
        }
        for (int level = 1; level < nodes; ++level)
            for (int j = nodes - 1; j >= level; --j)
                d[j] = (d[j] - d[j - 1]) / (t[j] - t[j - level]);
        double c[nodes] = { d[nodes - 1], 0.0, 0.0, 0.0 };
        for (int j = nodes - 2; j >= 0; --j)
        {
            // c (t) := c (t) (t - t[j]) + d[j]
            for (int k = nodes - 1; k > 0; --k)
                c[k] = c[k - 1] - t[j] * c[k];
            c[0] = d[j] - t[j] * c[0];
        }

        for (int k = 0; k < nodes; ++k)
        {
            coefficients[row][k] = static_cast<float> (c[k]);
            terms[k][row] = coefficients[row][k];
        }
    }
}

const Table table;

LaneConstants::LaneConstants() noexcept
{
    for (int lane = 0; lane < 16; ++lane)
    {
        tableStart[lane] = 0x2f800000u;
        tableSpan[lane] = 0x20000000u;
        mantissa[lane] = 0x007fffffu;
        intervalStart[lane] = 0x007fffffu & ~((1u << intervalShift) - 1u);
        one[lane] = 0x3f800000u;
        exponent[lane] = 0x7f800000u;
    }
}

const LaneConstants laneConstants;
} // namespace fast_root_detail
