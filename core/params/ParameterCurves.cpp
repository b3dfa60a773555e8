/*
 * Maps normalised values in [0, 1] to real values in [min, max] through power curves, and back.
 * Each forward curve raises x to a power and scales it into the range in double precision. Each
 * inverse undoes the scaling and applies the reciprocal power, so squared and squareRoot, and
 * cubed and cubeRoot, mirror each other. Choice indices have their own pair of functions with
 * truncation and clamping, and normalisedToReal dispatches on the curve code.
 */
#include "core/params/ParameterCurves.h"

#include <algorithm>
#include <cmath>

namespace
{
// The float nearest to one third; cube roots are taken as single-precision powers of it.
constexpr float oneThird = 0.33333334f;

// Taken in double so that the difference of two large floats of opposite sign cannot overflow to
// infinity.
inline double span (float min, float max) noexcept { return static_cast<double> (max) - static_cast<double> (min); }

inline float fromUnit (double unit, float min, float max) noexcept
{
    // Scaled in double and rounded to float only once, at the end.
    return static_cast<float> (static_cast<double> (min) + span (min, max) * unit);
}

inline double toUnit (float v, float min, float max) noexcept
{
    // Example: v = 5 in [0, 10] gives 0.5; a value outside the range gives a unit value outside
    // [0, 1].
    return (static_cast<double> (v) - static_cast<double> (min)) / span (min, max);
}
} // namespace

const char* getCurveName (ParameterCurve curve) noexcept
{
    switch (curve)
    {
        case ParameterCurve::null:
            return "null";
        case ParameterCurve::linear:
            return "linear";
        case ParameterCurve::squared:
            return "squared";
        case ParameterCurve::squareRoot:
            return "squareroot";
        case ParameterCurve::cubed:
            return "cubed";
        case ParameterCurve::cubeRoot:
            return "cuberoot";
        case ParameterCurve::choice:
            return "enum";
    }
    // Reached only for a code outside the enumerators, such as an integer cast to the enum.
    return "";
}

float normalisedToLinear (float x, float min, float max) noexcept
{
    return fromUnit (static_cast<double> (x), min, max);
}

float linearToNormalised (float v, float min, float max) noexcept { return static_cast<float> (toUnit (v, min, max)); }

float normalisedToSquared (float x, float min, float max) noexcept
{
    const auto d = static_cast<double> (x);
    return fromUnit (d * d, min, max);
}

float squaredToNormalised (float v, float min, float max) noexcept
{
    return static_cast<float> (std::sqrt (toUnit (v, min, max)));
}

float normalisedToSquareRoot (float x, float min, float max) noexcept
{
    // The root is taken in single precision and then widened, while the squared curve squares in
    // double.
    return fromUnit (static_cast<double> (std::pow (x, 0.5f)), min, max);
}

float squareRootToNormalised (float v, float min, float max) noexcept
{
    const auto u = toUnit (v, min, max);
    return static_cast<float> (u * u);
}

float normalisedToCubed (float x, float min, float max) noexcept
{
    const auto d = static_cast<double> (x);
    return fromUnit (d * d * d, min, max);
}

float cubedToNormalised (float v, float min, float max) noexcept
{
    // A value below min gives a negative unit value, and its fractional power is NaN, so callers
    // clamp into the range first.
    return std::pow (static_cast<float> (toUnit (v, min, max)), oneThird);
}

float normalisedToCubeRoot (float x, float min, float max) noexcept
{
    return fromUnit (static_cast<double> (std::pow (x, oneThird)), min, max);
}

float cubeRootToNormalised (float v, float min, float max) noexcept
{
    const auto u = toUnit (v, min, max);
    return static_cast<float> (u * u * u);
}

// Example with maxIndex 3: x = 0.5 gives 2.0 and index 2; x = 0.8 gives 3.2, which is not below 3,
// so 3; x = 1 gives 4, also 3. A NaN fails the comparison and also gives maxIndex.
int normalisedToIndex (float x, int maxIndex) noexcept
{
    // The product is rounded to single precision before truncation, as stored values expect.
    const float scaled = static_cast<float> (maxIndex + 1) * x;
    if (! (scaled < static_cast<float> (maxIndex)))
        return maxIndex;
    return static_cast<int> (scaled);
}

float indexToNormalised (int k, int maxIndex) noexcept
{
    // Example: k = 2 of maxIndex 3 gives 0.6667, which normalisedToIndex maps back to
    // truncate(2.6667) = 2.
    return static_cast<float> (k) / static_cast<float> (maxIndex);
}

// With maxIndex 1, x below 0.5 gives false and 0.5 or above gives true, since 2 * 0.5 is not below
// 1.
bool normalisedToBool (float x, int maxIndex) noexcept { return normalisedToIndex (x, maxIndex) > 0; }

float normalisedToReal (ParameterCurve curve, float x, float min, float max) noexcept
{
    switch (curve)
    {
        case ParameterCurve::linear:
            return normalisedToLinear (x, min, max);
        case ParameterCurve::squared:
            return normalisedToSquared (x, min, max);
        case ParameterCurve::squareRoot:
            return normalisedToSquareRoot (x, min, max);
        case ParameterCurve::cubed:
            return normalisedToCubed (x, min, max);
        case ParameterCurve::cubeRoot:
            return normalisedToCubeRoot (x, min, max);
        case ParameterCurve::choice:
            // The maximum is truncated to the highest choice index, and min plays no part.
            return static_cast<float> (normalisedToIndex (x, static_cast<int> (max)));
        case ParameterCurve::null:
            break;
    }
    return 0.0f;
}
