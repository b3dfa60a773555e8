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
/** The integer n that pitchToFrequency() finds in the mantissa of its rounded value, and the
    float of n, and p times 2^n through the exponent field: the integer steps of its vector
    forms. */
struct Integers4
{
    __m128i v;
};
struct Integers8
{
    __m256i v;
};
struct Integers16
{
    __m512i v;
};

inline Integers4 mantissaInteger (Lanes4 rounded) noexcept
{
    return { _mm_sub_epi32 (_mm_and_si128 (_mm_castps_si128 (rounded.v), _mm_set1_epi32 (0x7fffff)),
                            _mm_set1_epi32 (0x400000)) };
}
inline Lanes4 toFloat (Integers4 n) noexcept { return _mm_cvtepi32_ps (n.v); }
inline Lanes4 timesPowerOfTwo (Lanes4 p, Integers4 n) noexcept
{
    return _mm_castsi128_ps (_mm_add_epi32 (_mm_castps_si128 (p.v), _mm_slli_epi32 (n.v, 23)));
}

PELLIN_LANES8 Integers8 mantissaInteger (Lanes8 rounded) noexcept
{
    return { _mm256_sub_epi32 (_mm256_and_si256 (_mm256_castps_si256 (rounded.v), _mm256_set1_epi32 (0x7fffff)),
                               _mm256_set1_epi32 (0x400000)) };
}
PELLIN_LANES8 Lanes8 toFloat (Integers8 n) noexcept { return _mm256_cvtepi32_ps (n.v); }
PELLIN_LANES8 Lanes8 timesPowerOfTwo (Lanes8 p, Integers8 n) noexcept
{
    return _mm256_castsi256_ps (_mm256_add_epi32 (_mm256_castps_si256 (p.v), _mm256_slli_epi32 (n.v, 23)));
}

PELLIN_LANES16 Integers16 mantissaInteger (Lanes16 rounded) noexcept
{
    return { _mm512_sub_epi32 (_mm512_and_si512 (_mm512_castps_si512 (rounded.v), _mm512_set1_epi32 (0x7fffff)),
                               _mm512_set1_epi32 (0x400000)) };
}
PELLIN_LANES16 Lanes16 toFloat (Integers16 n) noexcept { return _mm512_cvtepi32_ps (n.v); }
PELLIN_LANES16 Lanes16 timesPowerOfTwo (Lanes16 p, Integers16 n) noexcept
{
    return _mm512_castsi512_ps (_mm512_add_epi32 (_mm512_castps_si512 (p.v), _mm512_slli_epi32 (n.v, 23)));
}

/** pitchToFrequency() in lanes, lane for lane the same floats: the same operations in the
    same order, 2^(a - 0.5) rounded to an integer power and a cubic for the rest. */
template <typename V>
inline V pitchToFrequency (V x) noexcept
{
    const V a = x * V (5.3333335f) - V (0.41666666f);
    const V rounded = (a - V (0.5f)) + V (12582912.0f);
    const auto n = mantissaInteger (rounded);
    const V f = a - toFloat (n);
    const V p = V (1.0f) + f * (V (0.69606566f) + f * (V (0.22449434f) + f * V (0.079440236f)));
    return V (440.0f) * timesPowerOfTwo (p, n);
}

/** The lanes of now that lie within the tolerance of reference, as bits. */
template <typename V>
inline unsigned keptBits (V now, V reference) noexcept
{
    return bitsOf (lessOrEqual (abs (now - reference), V (cutoffTolerance)));
}

/** Whether each of the first n cutoffs lies within the tolerance of the cached one. */
template <typename V>
inline bool allWithinTolerance (const float* cut, int n, float cachedCutoff) noexcept
{
    for (int i = 0; i < n; i += V::width)
        if ((keptBits (V::load (cut + i), V (cachedCutoff)) | ~validBits<V> (n - i)) != ~0u)
            return false;
    return true;
}

/** Whether each of the n cutoffs moves beyond the tolerance from the one before (the first
    from the cached one), so that every sample converts. */
template <typename V>
inline bool changesEverySample (const float* cut, int n, float cachedCutoff) noexcept
{
    V before (cachedCutoff);
    for (int i = 0; i < n; i += V::width)
    {
        const V now = V::load (cut + i);
        if ((keptBits (now, shiftedIn (now, before)) & validBits<V> (n - i)) != 0)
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
/** [audio thread] chunkCoefficients() in eight lanes, for processors with AVX2. */
void chunkCoefficientsAvx2 (const float* cutoff, int stride, int n, float highest, float piOverRate,
                            float& cachedCutoff, float& previous, float* out) noexcept;
} // namespace satfilter
#endif
