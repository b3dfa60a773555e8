#include "processor/modules/shift/EchoPositions.h"

#include "processor/modules/shift/Lanes.h"
#include "processor/modules/shift/LinePositions.h"

#include <limits>

namespace shiftKernels
{
int echoPositionsPlain (const float* delay, int delayStride, int from, int r, int w0, int length, float k,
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
int echoPositionsLanes (const float* delay, int delayStride, int from, int r, int w0, int length, float k,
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
        const __m128 behind = _mm_and_ps ((back < zero).bits, _mm_cmpgt_ps (back, negativeEndV));
        if (_mm_movemask_ps (_mm_or_ps (behind, _mm_and_ps ((back >= zero).bits, (back < endV).bits))) != 15)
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
// GCC 12 reports the deliberately undefined pass-through operand of some AVX-512 intrinsics.
# pragma GCC diagnostic push
# pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
# pragma GCC diagnostic ignored "-Wuninitialized"
__attribute__ ((target ("avx512f"))) int echoPositionsWide (const float* delay, int delayStride, int r, int w0,
                                                            int length, float k, float longestDelayMs,
                                                            float* positions) noexcept
{
    const auto lineEnd = static_cast<float> (length);
    const __m512 kV = _mm512_set1_ps (k), endV = _mm512_set1_ps (lineEnd), zero = _mm512_setzero_ps();
    const __m512 negativeEndV = _mm512_set1_ps (-lineEnd), longest = _mm512_set1_ps (longestDelayMs);
    const __m512i lengthV = _mm512_set1_epi32 (length);
    const __m512i lanes = _mm512_setr_epi32 (0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
    int j = 0;
    for (; j + 16 <= r; j += 16)
    {
        const __m512 x = delayStride == 0 ? _mm512_set1_ps (delay[0]) : _mm512_loadu_ps (delay + j);
        const __mmask16 below = _mm512_cmp_ps_mask (x, longest, _CMP_LT_OQ);
        const __mmask16 atLeastZero = _mm512_cmp_ps_mask (x, zero, _CMP_GE_OQ);
        const __m512 depth = _mm512_maskz_mov_ps (atLeastZero, _mm512_mask_mov_ps (longest, below, x));
        __m512i wj = _mm512_add_epi32 (_mm512_set1_epi32 (w0 + j), lanes);
        wj = _mm512_mask_sub_epi32 (wj, _mm512_cmpgt_epi32_mask (wj, _mm512_set1_epi32 (length - 1)), wj, lengthV);
        const __m512 back = _mm512_sub_ps (_mm512_cvtepi32_ps (wj), _mm512_mul_ps (kV, depth));
        const __mmask16 behind =
            _mm512_cmp_ps_mask (back, zero, _CMP_LT_OQ) & _mm512_cmp_ps_mask (back, negativeEndV, _CMP_GT_OQ);
        const __mmask16 inside =
            _mm512_cmp_ps_mask (back, zero, _CMP_GE_OQ) & _mm512_cmp_ps_mask (back, endV, _CMP_LT_OQ);
        if (static_cast<__mmask16> (behind | inside) != 0xffff)
            break;
        const __m512 q = _mm512_mask_add_ps (back, behind, back, endV);
        __m512i offset = _mm512_sub_epi32 (_mm512_cvttps_epi32 (q), _mm512_set1_epi32 (w0 + 1));
        offset =
            _mm512_mask_add_epi32 (offset, _mm512_cmplt_epi32_mask (offset, _mm512_setzero_si512()), offset, lengthV);
        const __m512i jj = _mm512_add_epi32 (_mm512_set1_epi32 (j), lanes);
        __mmask16 reaching = _mm512_cmpgt_epu32_mask (_mm512_sub_epi32 (offset, jj),
                                                      _mm512_sub_epi32 (_mm512_set1_epi32 (length - 4), jj));
        if (j == 0)
            reaching = static_cast<__mmask16> (reaching & ~1u);
        if (reaching != 0)
            break;
        _mm512_storeu_ps (positions + j, q);
    }
    return j;
}
# pragma GCC diagnostic pop
#endif
} // namespace shiftKernels
