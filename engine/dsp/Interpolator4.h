#pragma once

#include "engine/dsp/Hermite.h"

#if defined(__SSE2__)
# include <emmintrin.h>
#endif

/**
    Reads one or two float tables (mono or stereo) at fractional positions with a 4-point,
    third-order Hermite polynomial.

    Two edge rules: read() and readStereo() take samples outside the table as 0; the wrapped
    reads treat the table as a ring. Valid positions are 0 <= x < length (a wrapped read also
    accepts x up to length + 1); owners keep their positions there. The object owns nothing and
    is used by one thread at a time.
*/
class Interpolator4
{
public:
    Interpolator4() noexcept = default;

    /** Stores the tables; right may be null for mono use. */
    void setTable (int numSamples, const float* leftTable, const float* rightTable) noexcept
    {
        length = numSamples;
        lengthMinus2 = numSamples - 2;
        left = leftTable;
        right = rightTable;
    }

    int getLength() const noexcept { return length; }

    /** [audio thread] The left table at x; samples outside the table count as 0. */
    float read (float x) const noexcept
    {
        const int i = static_cast<int> (x);
        return readOne (left, i, x - static_cast<float> (i));
    }

    /** [audio thread] The left table at x, indices wrapping around the ring. */
    float readWrapped (float x) const noexcept
    {
        const int i = static_cast<int> (x);
        return readOneWrapped (left, i, x - static_cast<float> (i));
    }

    /** [audio thread] Both tables at x; samples outside the tables count as 0. */
    void readStereo (float x, float& leftOut, float& rightOut) const noexcept
    {
        const int i = static_cast<int> (x);
        const float t = x - static_cast<float> (i);
        if (i > 0 && i < lengthMinus2)
            return readInsideStereo (i, t, leftOut, rightOut);
        leftOut = readOne (left, i, t);
        rightOut = readOne (right, i, t);
    }

    /** [audio thread] Both tables at x, indices wrapping around the ring. Always inlined: per
        sample loops read several positions, and a call would keep its outputs in memory. */
#if defined(__GNUC__)
    __attribute__ ((always_inline))
#endif
    void
    readStereoWrapped (float x, float& leftOut, float& rightOut) const noexcept
    {
        const int i = static_cast<int> (x);
        const float t = x - static_cast<float> (i);
        if (i > 0 && i < lengthMinus2)
            return readInsideStereo (i, t, leftOut, rightOut);
        leftOut = readOneWrapped (left, i, t);
        rightOut = readOneWrapped (right, i, t);
    }

private:
    // Both channels of a position whose four samples lie inside the tables, as hermite() would
    // give them: the two channels ride in two lanes through the same operations in the same
    // order, so each lane is the scalar result to the bit.
#if defined(__GNUC__)
    __attribute__ ((always_inline))
#endif
    void
    readInsideStereo (int i, float t, float& leftOut, float& rightOut) const noexcept
    {
#if defined(__SSE2__)
        const __m128 l4 = _mm_loadu_ps (left + i - 1);
        const __m128 r4 = _mm_loadu_ps (right + i - 1);
        const __m128 ym1 = _mm_unpacklo_ps (l4, r4); // ym1 left, ym1 right, y0 left, y0 right
        const __m128 y1 = _mm_unpackhi_ps (l4, r4);  // y1 left, y1 right, y2 left, y2 right
        const __m128 y0 = _mm_movehl_ps (ym1, ym1);
        const __m128 y2 = _mm_movehl_ps (y1, y1);
        const __m128 tt = _mm_set1_ps (t);
        __m128 result;
        hermiteInto (result, tt, ym1, y0, y1, y2);
        leftOut = _mm_cvtss_f32 (result);
        rightOut = _mm_cvtss_f32 (_mm_shuffle_ps (result, result, _MM_SHUFFLE (1, 1, 1, 1)));
#else
        leftOut = hermite (t, left[i - 1], left[i], left[i + 1], left[i + 2]);
        rightOut = hermite (t, right[i - 1], right[i], right[i + 1], right[i + 2]);
#endif
    }

    // Positions below length - 2 take y0..y2 straight from the table; only the last two
    // positions of the table pay for index tests.
    float readOne (const float* table, int i, float t) const noexcept
    {
        const float ym1 = i > 0 ? table[i - 1] : 0.0f;
        if (i < lengthMinus2)
            return hermite (t, ym1, table[i], table[i + 1], table[i + 2]);
        return hermite (t, ym1, i < length ? table[i] : 0.0f, i + 1 < length ? table[i + 1] : 0.0f,
                        i + 2 < length ? table[i + 2] : 0.0f);
    }

    // Valid positions are not negative, so the only index before the table is -1, the ring's
    // last sample (sample 0 again for a table of one sample).
    float readOneWrapped (const float* table, int i, float t) const noexcept
    {
        const float ym1 = i > 0 ? table[i - 1] : table[length - 1];
        if (i < lengthMinus2)
            return hermite (t, ym1, table[i], table[i + 1], table[i + 2]);
        return hermite (t, ym1, wrapped (table, i), wrapped (table, i + 1), wrapped (table, i + 2));
    }

    float wrapped (const float* table, int k) const noexcept { return k < length ? table[k] : table[k % length]; }

    static float hermite (float t, float ym1, float y0, float y1, float y2) noexcept
    {
        float result;
        hermiteInto (result, t, ym1, y0, y1, y2);
        return result;
    }

    int length = 0;
    int lengthMinus2 = -2;
    const float* left = nullptr;
    const float* right = nullptr;
};
