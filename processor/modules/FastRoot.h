#pragma once

#include "processor/modules/FastPow2.h"
#include "processor/modules/HalfLog2.h"

#include <cstdint>
#include <cstring>

/**
    The square root the voice filter takes of its discriminant: the power of two of half the
    logarithm, fastPow2Normal (halfLog2 (q)), whose cubic gives it a ripple of about 1e-4 that
    is part of the filter's sound.

    fastRootReference() is that composition. fastRoot() gives it within a relative 1e-6 without
    the logarithm: for q = 2^k m, m in [1, 2), the composition is 2^floor(k/2) times a smooth
    function of m (one for even k, one for odd), which a table of quadratics over 64 intervals
    of m follows to about 3e-8. The rest of the allowance is the reference's own rounding of
    the exponent to a float. Outside 2^-32 <= q < 2^32, where that rounding grows, and for values
    that are not normal positive floats, fastRoot() is the reference itself.
*/
/** [audio thread] fastPow2Normal (halfLog2 (q)) with the exponent kept at or below 120. */
inline float fastRootReference (float q) noexcept
{
    float exponent = halfLog2 (q);
    exponent = exponent > 120.0f ? 120.0f : exponent;
    return fastPow2Normal (exponent);
}

namespace fast_root_detail
{
constexpr int intervalBits = 6;
constexpr int intervals = 1 << intervalBits;
constexpr int intervalShift = 23 - intervalBits;

/** Row (odd k) x intervals + interval: c0 + c1 t + c2 t^2 over t = m - interval start. */
struct Table
{
    float coefficients[2 * intervals][4];

    Table() noexcept;
};

extern const Table table;
} // namespace fast_root_detail

/** [audio thread] fastRootReference (q) within a relative 1e-6, for q > 0. */
inline float fastRoot (float q) noexcept
{
    using namespace fast_root_detail;
    uint32_t bits;
    std::memcpy (&bits, &q, sizeof bits);
    // Biased exponents 95 to 158: 2^-32 <= q < 2^32 (and no sign, infinity or NaN).
    if (bits - 0x2f800000u >= 0x20000000u)
        return fastRootReference (q);

    const auto biased = static_cast<int32_t> (bits >> 23);
    const auto oddPower = static_cast<uint32_t> ((biased & 1) ^ 1); // k = biased - 127
    const float* c = table.coefficients[(oddPower << intervalBits) | ((bits >> intervalShift) & (intervals - 1))];

    const uint32_t mBits = (bits & 0x007fffffu) | 0x3f800000u;
    const uint32_t startBits = mBits & ~((1u << intervalShift) - 1u);
    float m, start;
    std::memcpy (&m, &mBits, sizeof m);
    std::memcpy (&start, &startBits, sizeof start);
    const float t = m - start; // exact

    // 2^floor(k/2) as a float, formed beside the polynomial rather than after it.
    const int32_t half = (biased - 127) >> 1;
    const auto scaleBits = static_cast<uint32_t> (half + 127) << 23;
    float scale;
    std::memcpy (&scale, &scaleBits, sizeof scale);

    const float g = (c[0] + t * c[1]) + (t * t) * c[2];
    return g * scale;
}
