#pragma once

#include "processor/modules/shift/Lanes.h"
#include "processor/modules/shift/LinePositions.h"
#include "processor/modules/shift/LineReads.h"

#include <limits>

/**
    Where a run's echo reads: at sample j of a run whose first write goes to slot w0, the position
    w0 + j - k x delay (delay clamped by clampDelayMs()) brought into the line, for as long as no
    read reaches a slot that the run writes before j (the run reads the lines before it writes
    any). Each form returns how many positions it placed from its first; the plain form is the
    reference, and each vector form gives its positions to the bit, stopping (for the plain form
    to go on from) at the first group with a lane outside the two common cases: in the line as
    it is, or one line length before it.
*/
namespace shiftKernels
{
/** [audio thread] Positions from sample from to r, one by one; returns the sample it stopped at
    (r when all were placed), where a read would reach what the run writes. */
inline int echoPositionsPlain (const float* delay, int delayStride, int from, int r, int w0, int length, float k,
                               float longestDelayMs, float* positions) noexcept
{
    const auto lineEnd = static_cast<float> (length);
    int w = w0 + from < length ? w0 + from : w0 + from - length;
    for (int j = from; j < r; ++j)
    {
        // wrapIntoLine() with its two common cases inlined.
        float q = static_cast<float> (w) - k * clampDelayMs (delay[j * delayStride], longestDelayMs);
        if (! (q >= 0.0f && q < lineEnd))
            q = q < 0.0f && q > -lineEnd ? q + lineEnd : wrapIntoLine (q, length);
        if (j > 0 && reachesWritten (q, j, w0, length))
            return j;
        positions[j] = q;
        if (++w >= length)
            w -= length;
    }
    return r;
}

#if defined(__SSE2__)
/** [audio thread] Four at a time (SSE2) from sample from; returns where it stopped, a multiple
    of four past from. The line must be at least twice as long as the run. */
inline int echoPositionsLanes (const float* delay, int delayStride, int from, int r, int w0, int length, float k,
                               float longestDelayMs, float* positions) noexcept
{
    const auto lineEnd = static_cast<float> (length);
    const Lanes4 kV (k), endV (lineEnd), zero (0.0f), negativeEndV (-lineEnd), longest (longestDelayMs);
    const __m128i lengthV = _mm_set1_epi32 (length), flip = _mm_set1_epi32 (std::numeric_limits<int>::min());
    const __m128i lanes = _mm_setr_epi32 (0, 1, 2, 3);
    const int s = delayStride;
    int j = from;
    for (; j + 4 <= r; j += 4)
    {
        const Lanes4 x = _mm_setr_ps (delay[j * s], delay[(j + 1) * s], delay[(j + 2) * s], delay[(j + 3) * s]);
        __m128i wj = _mm_add_epi32 (_mm_set1_epi32 (w0 + j), lanes);
        wj = _mm_sub_epi32 (wj, _mm_and_si128 (_mm_cmpgt_epi32 (wj, _mm_set1_epi32 (length - 1)), lengthV));
        const Lanes4 back = Lanes4 (_mm_cvtepi32_ps (wj)) - kV * clampDelayMs (x, longest);
        const __m128 behind = _mm_and_ps ((back < zero).m, _mm_cmpgt_ps (back, negativeEndV));
        if (_mm_movemask_ps (_mm_or_ps (behind, _mm_and_ps ((back >= zero).m, (back < endV).m))) != 15)
            break;
        const Lanes4 q = select (Mask4 { behind }, back + endV, back);
        // reachesWritten() lane by lane, its unsigned comparison made signed.
        __m128i offset = _mm_sub_epi32 (_mm_cvttps_epi32 (q), _mm_set1_epi32 (w0 + 1));
        offset = _mm_add_epi32 (offset, _mm_and_si128 (_mm_cmplt_epi32 (offset, _mm_setzero_si128()), lengthV));
        const __m128i jj = _mm_add_epi32 (_mm_set1_epi32 (j), lanes);
        const __m128i reaches = _mm_cmpgt_epi32 (_mm_xor_si128 (_mm_sub_epi32 (offset, jj), flip),
                                                 _mm_xor_si128 (_mm_sub_epi32 (_mm_set1_epi32 (length - 4), jj), flip));
        int reaching = _mm_movemask_ps (_mm_castsi128_ps (reaches));
        if (j == 0)
            reaching &= ~1;
        if (reaching != 0)
            break;
        _mm_storeu_ps (positions + j, q);
    }
    return j;
}
#endif

#if defined(SHIFT_MODULE_WIDE_READS)
/** [audio thread] Sixteen at a time (AVX-512F) from the run's start, the delay input's stride 0
    or 1; returns where it stopped, a multiple of sixteen. The line must be at least twice as long
    as the run. */
int echoPositionsWide (const float* delay, int delayStride, int r, int w0, int length, float k, float longestDelayMs,
                       float* positions) noexcept;
#endif
} // namespace shiftKernels
