#pragma once

#include "processor/modules/FastRoot.h"
#include "processor/modules/satfilter/Lanes.h"

/**
    The signed root of the filter's solve, m sqrt(q) for m = -1 where negative holds and +1
    elsewhere, and 0 where q is not above 1e-30 (a root that does not exist is replaced by the
    vertex of the parabola). The root is fastRoot(); the vector forms give its floats lane for
    lane, from the table where q lies in it and from fastRoot() itself elsewhere.
*/
namespace satfilter
{
/** [audio thread] The reference. */
inline float signedRoot (float q, bool negative) noexcept
{
    return q > 1.0e-30f ? negatedWhere (negative, fastRoot (q)) : 0.0f;
}
} // namespace satfilter

#if defined(__GNUC__) && defined(__x86_64__)
namespace satfilter
{
/** [audio thread] roots[k] = fastRoot (q[k]), negated where bit k of negative is set, for the
    lanes k of lanes: the rare values outside the table, out of the vector code's way. */
__attribute__ ((noinline)) void rootsOutsideTable (const float* q, float* roots, unsigned lanes, unsigned negative,
                                                   int width) noexcept;

/** fastRoot() of four values, lane for lane the same floats, for lanes whose value lies in the
    tabulated range; the others are left to the caller (the result there is meaningless). */
inline __m128 fastRootLanes (__m128 q, __m128i& inRange) noexcept
{
    using namespace fast_root_detail;
    const __m128i bits = _mm_castps_si128 (q);
    const __m128i biased = _mm_srli_epi32 (bits, 23);
    inRange =
        _mm_and_si128 (_mm_cmpgt_epi32 (biased, _mm_set1_epi32 (94)), _mm_cmplt_epi32 (biased, _mm_set1_epi32 (159)));

    const __m128i row = _mm_and_si128 (_mm_srli_epi32 (bits, intervalShift), _mm_set1_epi32 (rows - 1));
    alignas (16) int32_t rows[4];
    _mm_store_si128 (reinterpret_cast<__m128i*> (rows), _mm_and_si128 (row, inRange));
    __m128 c0 = _mm_loadu_ps (table.coefficients[rows[0]]);
    __m128 c1 = _mm_loadu_ps (table.coefficients[rows[1]]);
    __m128 c2 = _mm_loadu_ps (table.coefficients[rows[2]]);
    __m128 c3 = _mm_loadu_ps (table.coefficients[rows[3]]);
    _MM_TRANSPOSE4_PS (c0, c1, c2, c3);

    const __m128i mBits = _mm_or_si128 (_mm_and_si128 (bits, _mm_set1_epi32 (0x007fffff)), _mm_set1_epi32 (0x3f800000));
    const __m128i startBits = _mm_and_si128 (mBits, _mm_set1_epi32 (~((1 << intervalShift) - 1)));
    const __m128 t = _mm_sub_ps (_mm_castsi128_ps (mBits), _mm_castsi128_ps (startBits));

    const __m128i half = _mm_srai_epi32 (_mm_sub_epi32 (biased, _mm_set1_epi32 (127)), 1);
    const __m128 scale = _mm_castsi128_ps (_mm_slli_epi32 (_mm_add_epi32 (half, _mm_set1_epi32 (127)), 23));

    const __m128 g = _mm_add_ps (_mm_add_ps (c0, _mm_mul_ps (t, c1)),
                                 _mm_mul_ps (_mm_mul_ps (t, t), _mm_add_ps (c2, _mm_mul_ps (t, c3))));
    return _mm_mul_ps (g, scale);
}

/** [audio thread] signedRoot() of four lanes. */
inline Lanes4 signedRoot (Lanes4 q, Mask4 negative) noexcept
{
    const __m128 positive = _mm_cmpgt_ps (q.v, _mm_set1_ps (1.0e-30f));
    __m128i inRange;
    __m128 root = fastRootLanes (q.v, inRange);
    const int outside = _mm_movemask_ps (_mm_andnot_ps (_mm_castsi128_ps (inRange), positive));
    if (outside != 0)
    {
        alignas (16) float qs[4], roots[4];
        _mm_store_ps (qs, q.v);
        _mm_store_ps (roots, root);
        rootsOutsideTable (qs, roots, static_cast<unsigned> (outside), 0, 4);
        root = _mm_load_ps (roots);
    }
    return _mm_and_ps (positive, negatedWhere (negative, root).v);
}

/** [audio thread] signedRoot() of eight lanes: fastRootLanes() with the rows gathered. */
PELLIN_LANES8 Lanes8 signedRoot (Lanes8 q, Mask8 negative) noexcept
{
    using namespace fast_root_detail;
    const __m256i bits = _mm256_castps_si256 (q.v);
    const __m256i biased = _mm256_srli_epi32 (bits, 23);
    const __m256i inRange = _mm256_and_si256 (_mm256_cmpgt_epi32 (biased, _mm256_set1_epi32 (94)),
                                              _mm256_cmpgt_epi32 (_mm256_set1_epi32 (159), biased));
    const __m256i row = _mm256_and_si256 (
        _mm256_and_si256 (_mm256_srli_epi32 (bits, intervalShift), _mm256_set1_epi32 (rows - 1)), inRange);
    const __m256 c0 = _mm256_i32gather_ps (table.terms[0], row, 4);
    const __m256 c1 = _mm256_i32gather_ps (table.terms[1], row, 4);
    const __m256 c2 = _mm256_i32gather_ps (table.terms[2], row, 4);
    const __m256 c3 = _mm256_i32gather_ps (table.terms[3], row, 4);

    const __m256i mBits =
        _mm256_or_si256 (_mm256_and_si256 (bits, _mm256_set1_epi32 (0x007fffff)), _mm256_set1_epi32 (0x3f800000));
    const __m256i startBits = _mm256_and_si256 (mBits, _mm256_set1_epi32 (~((1 << intervalShift) - 1)));
    const __m256 t = _mm256_sub_ps (_mm256_castsi256_ps (mBits), _mm256_castsi256_ps (startBits));

    const __m256i half = _mm256_srai_epi32 (_mm256_sub_epi32 (biased, _mm256_set1_epi32 (127)), 1);
    const __m256 scale = _mm256_castsi256_ps (_mm256_slli_epi32 (_mm256_add_epi32 (half, _mm256_set1_epi32 (127)), 23));

    const __m256 g = _mm256_add_ps (_mm256_add_ps (c0, _mm256_mul_ps (t, c1)),
                                    _mm256_mul_ps (_mm256_mul_ps (t, t), _mm256_add_ps (c2, _mm256_mul_ps (t, c3))));
    __m256 root = _mm256_mul_ps (g, scale);

    const __m256 positive = _mm256_cmp_ps (q.v, _mm256_set1_ps (1.0e-30f), _CMP_GT_OQ);
    const int outside = _mm256_movemask_ps (_mm256_andnot_ps (_mm256_castsi256_ps (inRange), positive));
    if (outside != 0)
    {
        alignas (32) float qs[8], roots[8];
        _mm256_store_ps (qs, q.v);
        _mm256_store_ps (roots, root);
        rootsOutsideTable (qs, roots, static_cast<unsigned> (outside), 0, 8);
        root = _mm256_load_ps (roots);
    }
    return _mm256_and_ps (positive, negatedWhere (negative, root).v);
}

/** [audio thread] signedRoot() of sixteen lanes; the sign and the clearing come with the
    table's terms (see fastRootLanes16()). */
PELLIN_LANES16 Lanes16 signedRoot (Lanes16 q, Mask16 negative) noexcept
{
    const __mmask16 positive = _mm512_cmp_ps_mask (q.v, _mm512_set1_ps (1.0e-30f), _CMP_GT_OQ);
    __mmask16 inTable;
    __m512 r = fastRootLanes16 (q.v, negative.m, positive, inTable);
    const auto outside = static_cast<unsigned> (positive & _mm512_knot (inTable));
    if (outside != 0)
    {
        alignas (64) float qs[16], roots[16];
        _mm512_store_ps (qs, q.v);
        _mm512_store_ps (roots, r);
        rootsOutsideTable (qs, roots, outside, negative.m, 16);
        r = _mm512_load_ps (roots);
    }
    return r;
}
} // namespace satfilter
#endif
