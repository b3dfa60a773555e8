/*
 * Places a run's echo read positions sixteen at a time, giving the same floats as
 * echoPositionsPlain() for each sample it places. Each group clamps its delays, steps each write
 * slot back by k times the delay, and takes a lane only if that position is already in the line or
 * lies one line length before it. A group is refused whole if any lane fails that test or reads a
 * slot the run writes earlier. The returned count is where the plain form goes on.
 */
#include "processor/modules/shift/EchoPositions.h"

namespace shiftKernels
{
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
        // With stride 0 the single delay value is broadcast; otherwise the stride is 1 and sixteen
        // delays are contiguous.
        const __m512 x = delayStride == 0 ? _mm512_set1_ps (delay[0]) : _mm512_loadu_ps (delay + j);
        const __mmask16 below = _mm512_cmp_ps_mask (x, longest, _CMP_LT_OQ);
        const __mmask16 atLeastZero = _mm512_cmp_ps_mask (x, zero, _CMP_GE_OQ);
        // Delays below longestDelayMs stay as they are, and the rest become longestDelayMs; lanes
        // that are not at least zero, NaN included, become 0.
        const __m512 depth = _mm512_maskz_mov_ps (atLeastZero, _mm512_mask_mov_ps (longest, below, x));
        __m512i wj = _mm512_add_epi32 (_mm512_set1_epi32 (w0 + j), lanes);
        // The write slots wrap once, for example with length 8, w0 6 and j 0, lane 3 gives 9 - 8 =
        // 1.
        wj = _mm512_mask_sub_epi32 (wj, _mm512_cmpgt_epi32_mask (wj, _mm512_set1_epi32 (length - 1)), wj, lengthV);
        const __m512 back = _mm512_sub_ps (_mm512_cvtepi32_ps (wj), _mm512_mul_ps (kV, depth));
        const __mmask16 behind =
            _mm512_cmp_ps_mask (back, zero, _CMP_LT_OQ) & _mm512_cmp_ps_mask (back, negativeEndV, _CMP_GT_OQ);
        const __mmask16 inside =
            _mm512_cmp_ps_mask (back, zero, _CMP_GE_OQ) & _mm512_cmp_ps_mask (back, endV, _CMP_LT_OQ);
        // The plain form takes a group with any other lane, since only it calls wrapIntoLine().
        if (static_cast<__mmask16> (behind | inside) != 0xffff)
            break;
        const __m512 q = _mm512_mask_add_ps (back, behind, back, endV);
        __m512i offset = _mm512_sub_epi32 (_mm512_cvttps_epi32 (q), _mm512_set1_epi32 (w0 + 1));
        offset =
            _mm512_mask_add_epi32 (offset, _mm512_cmplt_epi32_mask (offset, _mm512_setzero_si512()), offset, lengthV);
        const __m512i jj = _mm512_add_epi32 (_mm512_set1_epi32 (j), lanes);
        // This is reachesWritten() lane by lane, as one unsigned comparison.
        __mmask16 reaching = _mm512_cmpgt_epu32_mask (_mm512_sub_epi32 (offset, jj),
                                                      _mm512_sub_epi32 (_mm512_set1_epi32 (length - 4), jj));
        // Sample 0 is exempt, as in the plain form, since nothing has been written before it.
        if (j == 0)
            reaching = static_cast<__mmask16> (reaching & ~1u);
        if (reaching != 0)
            break;
        // Positions are stored only for groups that pass both tests.
        _mm512_storeu_ps (positions + j, q);
    }
    return j;
}
# pragma GCC diagnostic pop
#endif
} // namespace shiftKernels
