/*
 * Numeric helpers for parameter values: comparison within a tolerance, linear mapping between a
 * range and 0 to 1, clamping, and snapping to integer grids or value intervals, with every
 * rounding taking halves away from zero through roundHalfAway.
 */
#include "core/util/NumberMath.h"

#include <algorithm>
#include <cmath>

namespace
{
// For example, 2.5 gives 3 and -2.5 gives -3.
double roundHalfAway (double v) noexcept { return v >= 0.0 ? std::floor (v + 0.5) : std::ceil (v - 0.5); }
} // namespace

bool approximatelyEqual (float a, float b) noexcept
{
    // The difference is taken in double so that it is exact for any two floats; the threshold is
    // the float nearest to 1e-6, which is what a stored parameter value can be compared against.
    return std::abs (static_cast<double> (a) - static_cast<double> (b)) < static_cast<double> (1e-6f);
}

bool approximatelyEqual (double a, double b) noexcept { return std::abs (a - b) < 1e-6; }

double normalise (double value, double min, double max) noexcept
{
    if (max == min)
        return 0.0;
    return (value - min) / (max - min);
}

double denormalise (double t, double min, double max) noexcept { return min + (max - min) * t; }

double denormaliseClamped (double t, double min, double max) noexcept
{
    if (t < 0.0)
        return min;
    if (t > 1.0)
        return max;
    return denormalise (t, min, max);
}

double clampToRange (double value, double boundA, double boundB) noexcept
{
    const auto lo = std::min (boundA, boundB);
    const auto hi = std::max (boundA, boundB);
    return std::min (std::max (value, lo), hi);
}

int roundToMultiple (int a, int b) noexcept
{
    if (b == 0)
        return a;
    // Example with a = 7 and b = 2: 3.5 rounds to 4, giving 8; a = -7 gives -8.
    const auto k = roundHalfAway (static_cast<double> (a) / static_cast<double> (b));
    return static_cast<int> (k * static_cast<double> (b));
}

int snapToGrid (int value, int origin, int interval) noexcept
{
    return origin + roundToMultiple (value - origin, interval);
}

double snapToInterval (double value, double min, double max, double interval) noexcept
{
    const auto lo = std::min (min, max);
    const auto hi = std::max (min, max);
    if (value <= lo)
        return lo;
    if (value >= hi)
        return hi;
    if (interval == 0.0)
        return value;

    // The highest grid point not above hi: with lo 0, hi 10 and interval 3 it is 9, so values from
    // 9.5 up go to 10.
    const auto lastStep = lo + interval * std::trunc ((hi - lo) / interval);
    if (value >= hi - (hi - lastStep) * 0.5)
        return hi;

    // k is counted from min as given, so when min is above max the grid runs down from min: min 10
    // with interval 3 snaps 2 to 1.
    const auto k = roundHalfAway ((value - min) / interval);
    return std::min (std::max (min + k * interval, lo), hi);
}

double snapNormalised (double t, double min, double max, double interval) noexcept
{
    const auto clamped = std::min (std::max (t, 0.0), 1.0);
    return snapToInterval (denormalise (clamped, min, max), min, max, interval);
}
