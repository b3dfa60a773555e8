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
    for (int row = 0; row < 2 * intervals; ++row)
    {
        const bool oddPower = row >= intervals;
        const double start = 1.0 + width * (row % intervals);

        // The quadratic through the three Chebyshev nodes of the interval, in powers of t.
        double t[3], y[3];
        for (int j = 0; j < 3; ++j)
        {
            t[j] = 0.5 * width * (1.0 - std::cos (pi * (2 * j + 1) / 6.0));
            y[j] = factor (start + t[j], oddPower);
        }
        const double d01 = (y[1] - y[0]) / (t[1] - t[0]);
        const double d12 = (y[2] - y[1]) / (t[2] - t[1]);
        const double c2 = (d12 - d01) / (t[2] - t[0]);
        const double c1 = d01 - c2 * (t[0] + t[1]);
        const double c0 = y[0] - t[0] * (c1 + c2 * t[0]);

        coefficients[row][0] = static_cast<float> (c0);
        coefficients[row][1] = static_cast<float> (c1);
        coefficients[row][2] = static_cast<float> (c2);
        coefficients[row][3] = 0.0f;
        for (int k = 0; k < 3; ++k)
            terms[k][row] = coefficients[row][k];
    }
}

const Table table;
} // namespace fast_root_detail
