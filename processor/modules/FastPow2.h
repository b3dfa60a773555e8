#pragma once

#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
# include <emmintrin.h>
#endif

// The steps of fastPow2(). Adding 1.5 * 2^23 to x - 0.5 leaves round(x - 0.5) (ties to even) in
// the sum's low mantissa bits; the difference of the bit patterns is that integer, negative values
// included.
constexpr float fastPow2Magic = 12582912.0f;

inline float fastPow2RoundingSum (float x) noexcept { return (x - 0.5f) + fastPow2Magic; }

inline int32_t fastPow2Integer (float roundingSum) noexcept
{
    const float magic = fastPow2Magic;
    int32_t sumBits, magicBits;
    std::memcpy (&sumBits, &roundingSum, sizeof sumBits);
    std::memcpy (&magicBits, &magic, sizeof magicBits);
    return sumBits - magicBits;
}

// 2 to the power f for the fraction f in [-0.5, 0.5].
inline float fastPow2Fraction (float f) noexcept
{
    return 1.0f + f * (0.696065664f + f * (0.224494338f + f * 0.0794402361f));
}

/**
    2 to the power x in single precision: a cubic polynomial on the fraction, scaled by writing
    the integer part into the exponent field. Accurate to about 0.01 % for |x| below 126; the
    modules call it per sample to turn cents into ratios, where a library call would cost more
    than the rest of the sample's work.
*/
inline float fastPow2 (float x) noexcept
{
    const int32_t n = fastPow2Integer (fastPow2RoundingSum (x));
    const float p = fastPow2Fraction (x - static_cast<float> (n));

    uint32_t bits;
    std::memcpy (&bits, &p, sizeof bits);
    bits += static_cast<uint32_t> (n) << 23;
    float result;
    std::memcpy (&result, &bits, sizeof result);
    return result;
}

/**
    [audio thread] fastPow2() for -126 <= x <= 126, where 2 to the integer part is a normal float: the same
    result to the bit with a shorter chain of dependent steps. The integer part comes back as a
    float from the rounding sum itself, and the power of two multiplies instead of being added
    into the exponent field (exact for normal results).
*/
inline float fastPow2Normal (float x) noexcept
{
    const float rounded = fastPow2RoundingSum (x);
    const int32_t n = fastPow2Integer (rounded);
    const float p = fastPow2Fraction (x - (rounded - fastPow2Magic));

    const auto scaleBits = static_cast<uint32_t> (n + 127) << 23;
    float scale;
    std::memcpy (&scale, &scaleBits, sizeof scale);
    return p * scale;
}

/** The playback ratio of a shift in cents, kept within one octave either way ([0.5, 2]). */
inline float ratioOf (float cents) noexcept
{
    // Two octaves either way is already past both clamps; limiting the exponent first keeps
    // huge shifts from overflowing the exponent field, and a NaN from reaching a read position.
    float octaves = cents / 1200.0f;
    if (! (octaves >= -2.0f))
        octaves = -2.0f;
    else if (octaves > 2.0f)
        octaves = 2.0f;

    const float r = fastPow2 (octaves);
    if (r <= 0.5f)
        return 0.5f;
    return r > 2.0f ? 2.0f : r;
}

#if defined(__SSE2__)
/** [audio thread] ratioOf() of four shifts at once, each lane the same operations in the same
    order, so each is ratioOf() of its own to the bit. */
inline __m128 ratioOfLanes (__m128 cents) noexcept
{
    __m128 octaves = _mm_div_ps (cents, _mm_set1_ps (1200.0f));
    const __m128 lowest = _mm_set1_ps (-2.0f), highest = _mm_set1_ps (2.0f);
    // A NaN fails the comparison and takes the lower limit, as in ratioOf().
    const __m128 aboveLowest = _mm_cmpge_ps (octaves, lowest);
    octaves = _mm_or_ps (_mm_and_ps (aboveLowest, octaves), _mm_andnot_ps (aboveLowest, lowest));
    const __m128 aboveHighest = _mm_cmpgt_ps (octaves, highest);
    octaves = _mm_or_ps (_mm_and_ps (aboveHighest, highest), _mm_andnot_ps (aboveHighest, octaves));

    // fastPow2() lane by lane.
    const __m128 magic = _mm_set1_ps (fastPow2Magic);
    const __m128 rounded = _mm_add_ps (_mm_sub_ps (octaves, _mm_set1_ps (0.5f)), magic);
    const __m128i n = _mm_sub_epi32 (_mm_castps_si128 (rounded), _mm_castps_si128 (magic));
    const __m128 f = _mm_sub_ps (octaves, _mm_cvtepi32_ps (n));
    const __m128 cubic = _mm_mul_ps (f, _mm_set1_ps (0.0794402361f));
    const __m128 quadratic = _mm_mul_ps (f, _mm_add_ps (_mm_set1_ps (0.224494338f), cubic));
    const __m128 linear = _mm_mul_ps (f, _mm_add_ps (_mm_set1_ps (0.696065664f), quadratic));
    const __m128 p = _mm_add_ps (_mm_set1_ps (1.0f), linear);
    const __m128 r = _mm_castsi128_ps (_mm_add_epi32 (_mm_castps_si128 (p), _mm_slli_epi32 (n, 23)));

    const __m128 half = _mm_set1_ps (0.5f), two = _mm_set1_ps (2.0f);
    const __m128 atMostHalf = _mm_cmple_ps (r, half);
    const __m128 low = _mm_or_ps (_mm_and_ps (atMostHalf, half), _mm_andnot_ps (atMostHalf, r));
    const __m128 aboveTwo = _mm_cmpgt_ps (low, two);
    return _mm_or_ps (_mm_and_ps (aboveTwo, two), _mm_andnot_ps (aboveTwo, low));
}
#endif
