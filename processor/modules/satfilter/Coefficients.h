#pragma once

#include "processor/modules/satfilter/LaneTransposes.h"

#include <cmath>

#if defined(__GNUC__) && defined(__x86_64__)
namespace satfilter
{
inline __m128 selectLanes (__m128 mask, __m128 a, __m128 b) noexcept
{
    return _mm_or_ps (_mm_and_ps (mask, a), _mm_andnot_ps (mask, b));
}

/** pitchToFrequency() of four values, lane for lane the same floats. */
inline __m128 pitchToFrequencyLanes (__m128 x) noexcept
{
    const __m128 a = _mm_sub_ps (_mm_mul_ps (x, _mm_set1_ps (5.3333335f)), _mm_set1_ps (0.41666666f));
    const __m128 rounded = _mm_add_ps (_mm_sub_ps (a, _mm_set1_ps (0.5f)), _mm_set1_ps (12582912.0f));
    const __m128i n = _mm_sub_epi32 (_mm_and_si128 (_mm_castps_si128 (rounded), _mm_set1_epi32 (0x7fffff)),
                                     _mm_set1_epi32 (0x400000));
    const __m128 f = _mm_sub_ps (a, _mm_cvtepi32_ps (n));
    const __m128 p = _mm_add_ps (
        _mm_set1_ps (1.0f),
        _mm_mul_ps (
            f,
            _mm_add_ps (
                _mm_set1_ps (0.69606566f),
                _mm_mul_ps (f, _mm_add_ps (_mm_set1_ps (0.22449434f), _mm_mul_ps (f, _mm_set1_ps (0.079440236f)))))));
    const __m128i scaled = _mm_add_epi32 (_mm_castps_si128 (p), _mm_slli_epi32 (n, 23));
    return _mm_mul_ps (_mm_set1_ps (440.0f), _mm_castsi128_ps (scaled));
}

/** pitchToFrequency() of sixteen values, lane for lane the same floats. */
__attribute__ ((target ("avx512f"))) inline __m512 pitchToFrequencyLanes16 (__m512 x) noexcept
{
    const __m512 a = _mm512_sub_ps (_mm512_mul_ps (x, _mm512_set1_ps (5.3333335f)), _mm512_set1_ps (0.41666666f));
    const __m512 rounded = _mm512_add_ps (_mm512_sub_ps (a, _mm512_set1_ps (0.5f)), _mm512_set1_ps (12582912.0f));
    const __m512i n = _mm512_sub_epi32 (_mm512_and_si512 (_mm512_castps_si512 (rounded), _mm512_set1_epi32 (0x7fffff)),
                                        _mm512_set1_epi32 (0x400000));
    const __m512 f = _mm512_sub_ps (a, _mm512_cvtepi32_ps (n));
    const __m512 p = _mm512_add_ps (
        _mm512_set1_ps (1.0f),
        _mm512_mul_ps (
            f,
            _mm512_add_ps (_mm512_set1_ps (0.69606566f),
                           _mm512_mul_ps (f,
                                          _mm512_add_ps (_mm512_set1_ps (0.22449434f),
                                                         _mm512_mul_ps (f, _mm512_set1_ps (0.079440236f)))))));
    const __m512i scaled = _mm512_add_epi32 (_mm512_castps_si512 (p), _mm512_slli_epi32 (n, 23));
    return _mm512_mul_ps (_mm512_set1_ps (440.0f), _mm512_castsi512_ps (scaled));
}

/** coefficientFor() of n samples of one filter with the engine's pitch function: the tangents
    of all samples at once, then the cache's choice of which samples take theirs. */
__attribute__ ((target ("avx512f"))) inline void coefficientsWide (const float* cutoff, int stride, int n,
                                                                   float highest, float piOverRate, float& cachedCutoff,
                                                                   float& previous, float* out) noexcept
{
    alignas (64) float cut[wideChunk], tangents[wideChunk];
    gatherPort (cutoff, stride, cut, n);

    // A cutoff that stays within the cache's tolerance of the cached one keeps the previous
    // coefficient throughout, with no tangent to compute.
    const __m512 tolerance = _mm512_set1_ps (0.00004f);
    const __m512i absolute = _mm512_set1_epi32 (0x7fffffff);
    const __m512 cached = _mm512_set1_ps (cachedCutoff);
    bool allKept = true;
    for (int i = 0; i < (stride == 0 ? 1 : n) && allKept; i += 16)
    {
        const auto valid = static_cast<__mmask16> (n - i >= 16 ? 0xffff : (1u << (n - i)) - 1u);
        const __mmask16 kept =
            _mm512_cmp_ps_mask (_mm512_castsi512_ps (_mm512_and_si512 (
                                    _mm512_castps_si512 (_mm512_sub_ps (_mm512_load_ps (cut + i), cached)), absolute)),
                                tolerance, _CMP_LE_OQ);
        allKept = (kept & valid) == valid;
    }
    if (allKept)
    {
        const __m512 value = _mm512_set1_ps (previous);
        for (int i = 0; i < n; i += 16)
            _mm512_store_ps (out + i, value);
        return;
    }

    const int blocks = stride == 0 ? 1 : n;
    for (int i = 0; i < blocks; i += 16)
    {
        __m512 f = pitchToFrequencyLanes16 (_mm512_load_ps (cut + i));
        const __m512 ten = _mm512_set1_ps (10.0f);
        f = _mm512_mask_blend_ps (_mm512_cmp_ps_mask (f, ten, _CMP_LT_OS), f, ten);
        const __m512 fMax = _mm512_set1_ps (highest);
        f = _mm512_mask_blend_ps (_mm512_cmp_ps_mask (f, fMax, _CMP_GT_OS), f, fMax);
        const __m512 y = _mm512_mul_ps (f, _mm512_set1_ps (piOverRate));
        const __m512 y2 = _mm512_mul_ps (y, y);
        const __m512 y3 = _mm512_mul_ps (y2, y);
        const __m512 y5 = _mm512_mul_ps (y3, y2);
        _mm512_store_ps (tangents + i,
                         _mm512_add_ps (_mm512_add_ps (y, _mm512_mul_ps (y3, _mm512_set1_ps (0.333333343f))),
                                        _mm512_mul_ps (y5, _mm512_set1_ps (0.13333334f))));
    }

    if (stride == 0)
    {
        // After the first sample the cached cutoff is the constant's (or was already close to it).
        if (! (std::fabs (cut[0] - cachedCutoff) <= 0.00004f))
        {
            cachedCutoff = cut[0];
            previous = tangents[0];
        }
        const __m512 value = _mm512_set1_ps (previous);
        for (int i = 0; i < n; i += 16)
            _mm512_store_ps (out + i, value);
        return;
    }

    // A cutoff that moves by more than the cache's tolerance from sample to sample converts every
    // sample; otherwise the cache is followed sample by sample.
    __m512 before = _mm512_set1_ps (cachedCutoff);
    bool everySample = true;
    for (int i = 0; i < n && everySample; i += 16)
    {
        const __m512 now = _mm512_load_ps (cut + i);
        const __m512 earlier =
            _mm512_castsi512_ps (_mm512_alignr_epi32 (_mm512_castps_si512 (now), _mm512_castps_si512 (before), 15));
        const __mmask16 kept = _mm512_cmp_ps_mask (
            _mm512_castsi512_ps (_mm512_and_si512 (_mm512_castps_si512 (_mm512_sub_ps (now, earlier)), absolute)),
            tolerance, _CMP_LE_OQ);
        const auto valid = static_cast<__mmask16> (n - i >= 16 ? 0xffff : (1u << (n - i)) - 1u);
        everySample = (kept & valid) == 0;
        before = now;
    }
    if (everySample)
    {
        for (int i = 0; i < n; i += 16)
            _mm512_store_ps (out + i, _mm512_load_ps (tangents + i));
        cachedCutoff = cut[n - 1];
        previous = tangents[n - 1];
        return;
    }
    for (int i = 0; i < n; ++i)
    {
        if (! (std::fabs (cut[i] - cachedCutoff) <= 0.00004f))
        {
            cachedCutoff = cut[i];
            previous = tangents[i];
        }
        out[i] = previous;
    }
}

/** coefficientsWide() without AVX-512: the tangents four samples at a time, then the cache. */
inline void coefficientsSse (const float* cutoff, int stride, int n, float highest, float piOverRate,
                             float& cachedCutoff, float& previous, float* out) noexcept
{
    alignas (16) float cut[wideChunk], tangents[wideChunk];
    gatherPortSse (cutoff, stride, cut, n);
    const int converted = stride == 0 ? 1 : n;
    for (int i = 0; i < converted; i += 4)
    {
        __m128 f = pitchToFrequencyLanes (_mm_load_ps (cut + i));
        const __m128 ten = _mm_set1_ps (10.0f);
        f = selectLanes (_mm_cmplt_ps (f, ten), ten, f);
        const __m128 fMax = _mm_set1_ps (highest);
        f = selectLanes (_mm_cmpgt_ps (f, fMax), fMax, f);
        const __m128 y = _mm_mul_ps (f, _mm_set1_ps (piOverRate));
        const __m128 y2 = _mm_mul_ps (y, y);
        const __m128 y3 = _mm_mul_ps (y2, y);
        const __m128 y5 = _mm_mul_ps (y3, y2);
        _mm_store_ps (tangents + i,
                      _mm_add_ps (_mm_add_ps (y, _mm_mul_ps (y3, _mm_set1_ps (0.333333343f))),
                                  _mm_mul_ps (y5, _mm_set1_ps (0.13333334f))));
    }
    for (int i = 0; i < n; ++i)
    {
        const int k = stride == 0 ? 0 : i;
        if (! (std::fabs (cut[k] - cachedCutoff) <= 0.00004f))
        {
            cachedCutoff = cut[k];
            previous = tangents[k];
        }
        out[i] = previous;
    }
}
} // namespace satfilter
#endif
