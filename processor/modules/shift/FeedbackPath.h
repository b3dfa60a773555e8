#pragma once

#include "processor/modules/shift/LineReads.h"

#include <algorithm>

#if defined(__SSE2__)
namespace shiftKernels
{
// What a previous mode-1 run left for the grain line, taken up beside a run's reads: the
// feedback filters' input terms are summed already (OnePole::premix()), so the steps left here
// are the filters' chains of dependent steps, which the reads' work hides. Both channels step
// side by side in the low two lanes of one vector, each lane the steps of OnePole::runPremixed().
struct ReadsFeed
{
    __m128 b1, y1; // left in lane 0, right in lane 1; lanes 2 and 3 carry nothing of use
    const float* premixedLeft;
    const float* premixedRight;
    float* lineLeft;
    float* lineRight;
    int start, wrap, count;
    int perGroup; // samples taken up beside each group of four reads

# if defined(__GNUC__)
    __attribute__ ((always_inline))
# endif
    void
    take (int from, int to) noexcept
    {
        // The rule: four samples a group, all before the lines' end, in straight-line code whose
        // loads and stores take four samples of a channel at once; other counts before the
        // lines' end need no choice of slot either.
        if (to <= wrap)
        {
            float* const left = lineLeft + start;
            float* const right = lineRight + start;
            if (to - from == 4)
            {
                const __m128 inLeft = _mm_loadu_ps (premixedLeft + from);
                const __m128 inRight = _mm_loadu_ps (premixedRight + from);
                const __m128 in01 = _mm_unpacklo_ps (inLeft, inRight); // left 0, right 0, left 1, right 1
                const __m128 in23 = _mm_unpackhi_ps (inLeft, inRight);
                const __m128 y0 = step (in01);
                const __m128 y1s = step (_mm_movehl_ps (in01, in01));
                const __m128 y2 = step (in23);
                const __m128 y3 = step (_mm_movehl_ps (in23, in23));
                const __m128 y01 = _mm_unpacklo_ps (y0, y1s); // left 0, left 1, right 0, right 1
                const __m128 y23 = _mm_unpacklo_ps (y2, y3);
                _mm_storeu_ps (left + from, _mm_movelh_ps (y01, y23));
                _mm_storeu_ps (right + from, _mm_movehl_ps (y23, y01));
                return;
            }
            for (int j = from; j < to; ++j)
                one (j, left[j], right[j]);
            return;
        }
        to = std::min (to, count);
        for (int j = from; j < to; ++j)
        {
            const int slot = j < wrap ? start + j : j - wrap;
            one (j, lineLeft[slot], lineRight[slot]);
        }
    }

    // One step of both filters from their premixed inputs in the low two lanes; returns the
    // outputs there.
# if defined(__GNUC__)
    __attribute__ ((always_inline))
# endif
    __m128
    step (__m128 premixed) noexcept
    {
        const __m128 y = _mm_add_ps (premixed, _mm_mul_ps (b1, y1));
        y1 = _mm_add_ps (y, _mm_set1_ps (1.0e-8f));
        return y;
    }

# if defined(__GNUC__)
    __attribute__ ((always_inline))
# endif
    void
    one (int j, float& toLeft, float& toRight) noexcept
    {
        const __m128 y = step (_mm_unpacklo_ps (_mm_load_ss (premixedLeft + j), _mm_load_ss (premixedRight + j)));
        _mm_store_ss (&toLeft, y);
        _mm_store_ss (&toRight, _mm_shuffle_ps (y, y, _MM_SHUFFLE (1, 1, 1, 1)));
    }
};

// Lane-wise loops of a run, plain and, where the processor has it, through AVX-512: each element
// is the same operations in the same order either way, so both give the same bits.
# if defined(__GNUC__)
__attribute__ ((always_inline))
# endif
inline void
feedbackSums (const float* in, const float* gains, const float* sum, float* to, int r) noexcept
{
    for (int j = 0; j < r; ++j)
        to[j] = in[j] + gains[j] * sum[j];
}

# if defined(__GNUC__)
__attribute__ ((always_inline))
# endif
inline void
products (const float* gains, const float* sum, float* to, int r) noexcept
{
    for (int j = 0; j < r; ++j)
        to[j] = gains[j] * sum[j];
}

// OnePole::premix() of each of the feedbackSums() of in, gains and sum with the one before it
// (previous before the first), without keeping the sums: each is formed again where it is the
// one before, the same operations, so the same bits. Returns the last sum.
# if defined(__GNUC__)
__attribute__ ((always_inline))
# endif
inline float
premixedSums (float a0, float a1, float previous, const float* in, const float* gains, const float* sum, float* to,
              int r) noexcept
{
    to[0] = a0 * (in[0] + gains[0] * sum[0]) + a1 * previous;
    for (int j = 1; j < r; ++j)
        to[j] = a0 * (in[j] + gains[j] * sum[j]) + a1 * (in[j - 1] + gains[j - 1] * sum[j - 1]);
    return in[r - 1] + gains[r - 1] * sum[r - 1];
}

# if defined(SHIFT_MODULE_WIDE_READS)
float premixedSumsWide (float a0, float a1, float previous, const float* in, const float* gains, const float* sum,
                        float* to, int r) noexcept;
void feedbackSumsWide (const float* in, const float* gains, const float* sum, float* to, int r) noexcept;
void productsWide (const float* gains, const float* sum, float* to, int r) noexcept;
# endif
} // namespace shiftKernels
#endif
