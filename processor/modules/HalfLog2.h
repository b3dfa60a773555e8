#pragma once

#include <cmath>
#include <cstdint>
#include <cstring>

/**
    The exponent the voice filter hands to fastPow2() for a square root: 0.5 ln q / 0.693147182,
    the logarithm and the quotient in double precision, rounded to float.

    halfLog2Reference() is that formula through the library logarithm. halfLog2() gives the same
    float to the bit without the library call: a table and a short polynomial give the double
    quotient to within a relative 2^-40, and the float is taken from it whenever both ends of
    that error interval round to the same float. The rare value lying closer than that to a
    rounding boundary goes through the reference.

    Both take q > 0; the filter never asks for smaller values.
*/
/** [audio thread] The formula through the library logarithm. */
float halfLog2Reference (float q) noexcept;

namespace half_log2_detail
{
constexpr uint32_t offsetBits = 0x3f330000u;
constexpr int tableBits = 8;
constexpr int tableSize = 1 << tableBits;
constexpr int intervalShift = 23 - tableBits;

/** Per interval of z: 1 / centre, and 0.5 ln(centre) / 0.693147182. */
struct Table
{
    double inverse[tableSize];
    double scaledLog[tableSize];

    Table() noexcept;
};

extern const Table table;
} // namespace half_log2_detail

/** [audio thread] The reference's result, bit for bit, without the library call. */
inline float halfLog2 (float q) noexcept
{
    using namespace half_log2_detail;
    uint32_t bits;
    std::memcpy (&bits, &q, sizeof bits);
    // Infinities, NaNs and subnormals (whose mantissa the split below would misread).
    if (bits >= 0x7f800000u || bits < 0x00800000u)
        return halfLog2Reference (q);

    // q = 2^k z with z in [0.7, 1.4): the bits of q less those of about 0.7 give k in the
    // exponent field and the table interval of z in the top mantissa bits.
    const uint32_t t = bits - offsetBits;
    const auto i = static_cast<int> ((t >> intervalShift) & (tableSize - 1));
    const int k = static_cast<int32_t> (t) >> 23;
    const uint32_t zBits = bits - (t & 0xff800000u);
    float z;
    std::memcpy (&z, &zBits, sizeof z);

    // s ln(1 + r) for |r| <= 2^-8, s = 0.5 / 0.693147182: the terms to r^6 leave a relative
    // error below 1e-15, and the scale rides on the coefficients.
    constexpr double s = 0.5 / 0.693147182;
    constexpr double kScale = 0.69314718055994530942 * s;
    const double r = static_cast<double> (z) * table.inverse[i] - 1.0;
    const double r2 = r * r;
    const double r4 = r2 * r2;
    const double low = r * s + r2 * (-0.5 * s + r * (s / 3.0));
    const double high = r4 * ((-0.25 * s + r * (0.2 * s)) + r2 * (-s / 6.0));
    const double d = (static_cast<double> (k) * kScale + table.scaledLog[i]) + (low + high);

    const double margin = std::fabs (d) * 0x1p-40;
    const auto below = static_cast<float> (d - margin);
    const auto above = static_cast<float> (d + margin);
    if (below == above)
        return below;
    return halfLog2Reference (q);
}
