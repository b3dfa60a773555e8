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
    function of m (one for even k, one for odd), which a table of cubics over 16 intervals of m
    follows to about 1e-8. The rest of the allowance is the reference's own rounding of the
    exponent to a float. Outside 2^-32 <= q < 2^32, where that rounding grows, and for values
    that are not normal positive floats, fastRoot() is the reference itself.

    The table has 32 rows, so that vector code finds a row with one two-table permute: the row
    is bits 19 to 23 of q, the interval and then the lowest bit of the biased exponent (set for
    even k).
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
constexpr int intervalBits = 4;
constexpr int intervals = 1 << intervalBits;
constexpr int intervalShift = 23 - intervalBits;
constexpr int rows = 2 * intervals;

/** Row (even k) x intervals + interval: (c0 + t c1) + t^2 (c2 + t c3) over t = m - interval start. */
struct Table
{
    float coefficients[rows][4];
    /** The same numbers term by term (c0 of every row, then c1, ...), for vector code that
        looks up many rows at once. */
    float terms[4][rows];

    Table() noexcept;
};

extern const Table table;

/** The integer constants of fastRootLanes16(), sixteen lanes each. They live in memory that the
    compiler cannot see the contents of, so that an instruction reads one as its operand where
    the compiler would otherwise build it anew in a register (two instructions) on every use. */
struct LaneConstants
{
    alignas (64) uint32_t tableStart[16];    // the bits of 2^-32
    alignas (64) uint32_t tableSpan[16];     // the bits from 2^-32 to 2^32
    alignas (64) uint32_t mantissa[16];      // the mantissa field
    alignas (64) uint32_t intervalStart[16]; // the mantissa field above the interval's own bits
    alignas (64) uint32_t one[16];           // the bits of 1
    alignas (64) uint32_t exponent[16];      // the exponent field

    LaneConstants() noexcept;
};

extern const LaneConstants laneConstants;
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

    const float* c = table.coefficients[(bits >> intervalShift) & (rows - 1)];

    const uint32_t mBits = (bits & 0x007fffffu) | 0x3f800000u;
    const uint32_t startBits = mBits & ~((1u << intervalShift) - 1u);
    float m, start;
    std::memcpy (&m, &mBits, sizeof m);
    std::memcpy (&start, &startBits, sizeof start);
    const float t = m - start; // exact

    // 2^floor(k/2) as a float, formed beside the polynomial rather than after it.
    const auto biased = static_cast<int32_t> (bits >> 23);
    const int32_t half = (biased - 127) >> 1;
    const auto scaleBits = static_cast<uint32_t> (half + 127) << 23;
    float scale;
    std::memcpy (&scale, &scaleBits, sizeof scale);

    const float g = (c[0] + t * c[1]) + (t * t) * (c[2] + t * c[3]);
    return g * scale;
}

#if defined(__GNUC__) && defined(__x86_64__)
// GCC 12 reports the deliberately undefined pass-through operand of some AVX-512 intrinsics.
# pragma GCC diagnostic push
# pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
# pragma GCC diagnostic ignored "-Wuninitialized"
# include <immintrin.h>
# pragma GCC diagnostic pop

namespace fast_root_detail
{
/** One term of the rows of sixteen lanes: row = the low five bits of index. */
__attribute__ ((target ("avx512f"))) inline __m512 termLanes16 (const float* c, __m512i index) noexcept
{
    return _mm512_permutex2var_ps (_mm512_loadu_ps (c), index, _mm512_loadu_ps (c + 16));
}
} // namespace fast_root_detail

/**
    [audio thread] fastRoot() of sixteen values at once on a processor with AVX-512, negated in
    the lanes of negate and 0 outside those of keep: lane for lane the same floats as the scalar
    function gives (and its negation). Lanes whose value lies outside the table's range are
    cleared from inTable; their result is meaningless and the caller takes them from fastRoot().

    The rows come from registers (one two-table permute per term) rather than from memory, and
    the power of two (with the sign) is applied to the terms before the sums instead of to the
    sum: every term stays a normal float, so the scaling is exact either way and saves a step
    of the chain.
*/
__attribute__ ((target ("avx512f"))) inline __m512 fastRootLanes16 (__m512 q, __mmask16 negate, __mmask16 keep,
                                                                    __mmask16& inTable) noexcept
{
    using namespace fast_root_detail;
    const __m512i bits = _mm512_castps_si512 (q);
    const LaneConstants& k = laneConstants;
    inTable = _mm512_cmplt_epu32_mask (_mm512_sub_epi32 (bits, _mm512_load_si512 (k.tableStart)),
                                       _mm512_load_si512 (k.tableSpan));

    // The permutes take the row from the low five bits of the index.
    const __m512i index = _mm512_srli_epi32 (bits, intervalShift);
    const __m512 c0 = termLanes16 (table.terms[0], index);
    const __m512 c1 = termLanes16 (table.terms[1], index);
    const __m512 c2 = termLanes16 (table.terms[2], index);
    const __m512 c3 = termLanes16 (table.terms[3], index);

    // t = m - start from the mantissa bits, (m & mask) | one in one step each.
    constexpr int andOr = 0xea; // (a & b) | c
    const __m512i one = _mm512_load_si512 (k.one);
    const __m512i mBits = _mm512_ternarylogic_epi32 (bits, _mm512_load_si512 (k.mantissa), one, andOr);
    const __m512i startBits = _mm512_ternarylogic_epi32 (bits, _mm512_load_si512 (k.intervalStart), one, andOr);
    const __m512 t = _mm512_sub_ps (_mm512_castsi512_ps (mBits), _mm512_castsi512_ps (startBits));

    // 2^floor(k/2) = 2^(floor((biased + 127) / 2) - 127): the halved sum of the exponent fields
    // lands in the exponent field, whose neighbours the mask clears and the sign joins.
    const __m512i halfSum = _mm512_srli_epi32 (_mm512_add_epi32 (bits, one), 1); // one is 127 << 23
    const __m512i signBits = _mm512_maskz_mov_epi32 (negate, _mm512_set1_epi32 (static_cast<int> (0x80000000u)));
    const __m512 scale =
        _mm512_castsi512_ps (_mm512_ternarylogic_epi32 (halfSum, _mm512_load_si512 (k.exponent), signBits, andOr));

    // ((c0 + t c1) + t^2 (c2 + t c3)) times the scale.
    const __m512 tScaled = _mm512_mul_ps (t, scale);
    const __m512 linear = _mm512_add_ps (_mm512_mul_ps (c0, scale), _mm512_mul_ps (tScaled, c1));
    const __m512 upper = _mm512_add_ps (c2, _mm512_mul_ps (t, c3));
    return _mm512_maskz_add_ps (keep, linear, _mm512_mul_ps (_mm512_mul_ps (t, tScaled), upper));
}
#endif
