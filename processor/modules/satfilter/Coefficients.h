#pragma once

#include "engine/graph/Pitch.h"
#include "processor/modules/satfilter/LaneTransposes.h"
#include "processor/modules/satfilter/Lanes.h"

#include <cmath>

/**
    The filter's integrator coefficient from its cutoff input: the pitch value converted to Hz,
    clamped to [10 Hz, 0.499 of the rate], and the first terms of tan (f pi / rate). A cutoff
    within the tolerance of the one converted last keeps the last coefficient.
*/
namespace satfilter
{
using ::pitchToFrequency;

/** How far the cutoff input may move from the one converted last before it converts again. */
constexpr float cutoffTolerance = 0.00004f;

/** [audio thread] The coefficient of a frequency in Hz: the frequency clamped to 10 below and
    to highest above, y = f piOverRate, and y + y^3 / 3 + 2 y^5 / 15 (the first terms of tan y:
    close enough below the clamp at 0.499 of the rate, and far cheaper than the library call
    when the cutoff is modulated). */
template <typename V>
inline V tangentOf (V frequency, V highest, V piOverRate) noexcept
{
    const V ten (10.0f);
    V f = select (less (frequency, ten), ten, frequency);
    f = select (greater (f, highest), highest, f);
    const V y = f * piOverRate;
    const V y2 = y * y;
    const V y3 = y2 * y;
    const V y5 = y3 * y2;
    return y + y3 * V (0.333333343f) + y5 * V (0.13333334f);
}
} // namespace satfilter

#if defined(__GNUC__) && defined(__x86_64__)
namespace satfilter
{
/** pitchToFrequency() of four values, lane for lane the same floats. */
inline Lanes4 pitchToFrequency (Lanes4 lanes) noexcept
{
    const __m128 a = _mm_sub_ps (_mm_mul_ps (lanes.v, _mm_set1_ps (5.3333335f)), _mm_set1_ps (0.41666666f));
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
PELLIN_LANES16 Lanes16 pitchToFrequency (Lanes16 lanes) noexcept
{
    const __m512 a = _mm512_sub_ps (_mm512_mul_ps (lanes.v, _mm512_set1_ps (5.3333335f)), _mm512_set1_ps (0.41666666f));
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

/** Whether each of the first n cutoffs lies within the tolerance of the cached one. */
template <typename V>
inline bool allWithinTolerance (const float* cut, int n, float cachedCutoff) noexcept
{
    const V cached (cachedCutoff), tolerance (cutoffTolerance);
    for (int i = 0; i < n; i += V::width)
    {
        const unsigned valid = validBits<V> (n - i);
        if ((bitsOf (lessOrEqual (abs (V::load (cut + i) - cached), tolerance)) & valid) != valid)
            return false;
    }
    return true;
}

/** Whether each of the n cutoffs moves beyond the tolerance from the one before (the first
    from the cached one), so that every sample converts. */
template <typename V>
inline bool changesEverySample (const float* cut, int n, float cachedCutoff) noexcept
{
    const V tolerance (cutoffTolerance);
    V before (cachedCutoff);
    for (int i = 0; i < n; i += V::width)
    {
        const V now = V::load (cut + i);
        if ((bitsOf (lessOrEqual (abs (now - shiftedIn (now, before)), tolerance)) & validBits<V> (n - i)) != 0)
            return false;
        before = now;
    }
    return true;
}

/** n copies of value from out, in whole vectors (the row has room for them). */
template <typename V>
inline void fillRow (float* out, int n, float value) noexcept
{
    for (int i = 0; i < n; i += V::width)
        V (value).store (out + i);
}

/** [audio thread] The coefficients of n samples of one filter with the engine's pitch function
    (cutoff read with the given stride, 0 for a constant), as n calls of the scalar coefficient
    with its cache give them: the tangents of all samples at once, then the cache's choice of
    which samples take theirs. A chunk whose cutoff stays within the tolerance of the cached one
    computes no tangent, and one whose cutoff moves beyond it every sample skips the choice. */
template <typename V>
inline void chunkCoefficients (const float* cutoff, int stride, int n, float highest, float piOverRate,
                               float& cachedCutoff, float& previous, float* out) noexcept
{
    alignas (64) float cut[wideChunk], tangents[wideChunk];
    if constexpr (V::width == 16)
        gatherPort (cutoff, stride, cut, n);
    else
        gatherPortSse (cutoff, stride, cut, n);
    const int converted = stride == 0 ? 1 : n;
    if (allWithinTolerance<V> (cut, converted, cachedCutoff))
    {
        fillRow<V> (out, n, previous);
        return;
    }
    for (int i = 0; i < converted; i += V::width)
        tangentOf (pitchToFrequency (V::load (cut + i)), V (highest), V (piOverRate)).store (tangents + i);

    if (stride == 0)
    {
        cachedCutoff = cut[0];
        previous = tangents[0];
        fillRow<V> (out, n, previous);
        return;
    }
    if (changesEverySample<V> (cut, n, cachedCutoff))
    {
        for (int i = 0; i < n; i += V::width)
            V::load (tangents + i).store (out + i);
        cachedCutoff = cut[n - 1];
        previous = tangents[n - 1];
        return;
    }
    for (int i = 0; i < n; ++i)
    {
        if (! (std::fabs (cut[i] - cachedCutoff) <= cutoffTolerance))
        {
            cachedCutoff = cut[i];
            previous = tangents[i];
        }
        out[i] = previous;
    }
}
} // namespace satfilter
#endif
