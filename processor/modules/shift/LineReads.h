#pragma once

#include "engine/dsp/Hermite.h"
#include "processor/modules/ShiftModule.h"

#if defined(__SSE2__)
# include <immintrin.h>
#endif

#include <cstdint>
#include <initializer_list>

#if defined(__SSE2__)
namespace shiftKernels
{
// The polynomial in four lanes, each the one-position read to the bit.
# if defined(__GNUC__)
__attribute__ ((always_inline))
# endif
inline __m128
hermiteLanes (__m128 t, __m128 ym1, __m128 y0, __m128 y1, __m128 y2) noexcept
{
    __m128 result;
    hermiteInto (result, t, ym1, y0, y1, y2);
    return result;
}

// One table at four positions whose four samples all lie inside it (index i - 1 to i + 2).
# if defined(__GNUC__)
__attribute__ ((always_inline))
# endif
inline __m128
readInsideLanes (const float* table, const int* index, __m128 t) noexcept
{
    __m128 r0 = _mm_loadu_ps (table + index[0] - 1);
    __m128 r1 = _mm_loadu_ps (table + index[1] - 1);
    __m128 r2 = _mm_loadu_ps (table + index[2] - 1);
    __m128 r3 = _mm_loadu_ps (table + index[3] - 1);
    _MM_TRANSPOSE4_PS (r0, r1, r2, r3);
    return hermiteLanes (t, r0, r1, r2, r3);
}

// Where a group of four samples reads one line.
struct LaneReads
{
    float position[4];

    void set (int lane, float x) noexcept { position[lane] = x; }
};

// Both channels of a filled line at the four positions, plus the tiny offset, as
// Interpolator4::readStereoWrapped() and the grain give them one by one.
# if defined(__GNUC__)
__attribute__ ((always_inline))
# endif
inline void
readLanes (const ShiftModule::Line& line, const float* left, const float* right, const LaneReads& reads,
           __m128& outLeft, __m128& outRight) noexcept
{
    const __m128 tiny = _mm_set1_ps (1.0e-8f);
    // Built from the lanes rather than loaded: the values were stored one by one just before,
    // and a wide load of narrow stores stalls.
    const __m128 x = _mm_setr_ps (reads.position[0], reads.position[1], reads.position[2], reads.position[3]);
    const __m128i i = _mm_cvttps_epi32 (x);
    // Indices from 1 to length - 3 read inside the tables; the others wrap, one by one.
    const __m128i edge = _mm_or_si128 (_mm_cmplt_epi32 (i, _mm_set1_epi32 (1)),
                                       _mm_cmpgt_epi32 (i, _mm_set1_epi32 (line.getCapacity() - 3)));
    if (_mm_movemask_epi8 (edge) == 0)
    {
        alignas (16) int index[4];
        _mm_store_si128 (reinterpret_cast<__m128i*> (index), i);
        const __m128 t = _mm_sub_ps (x, _mm_cvtepi32_ps (i));
        outLeft = _mm_add_ps (readInsideLanes (left, index, t), tiny);
        outRight = _mm_add_ps (readInsideLanes (right, index, t), tiny);
        return;
    }
    float l[4], r[4];
    for (int lane = 0; lane < 4; ++lane)
        line.readStereoWrappedFilled (reads.position[lane], l[lane], r[lane]);
    outLeft = _mm_add_ps (_mm_setr_ps (l[0], l[1], l[2], l[3]), tiny);
    outRight = _mm_add_ps (_mm_setr_ps (r[0], r[1], r[2], r[3]), tiny);
}

// Both channels of a filled line at the four positions x, plus the tiny offset.
# if defined(__GNUC__)
__attribute__ ((always_inline))
# endif
inline void
readFour (const ShiftModule::Line& line, const float* left, const float* right, __m128 x, __m128& outLeft,
          __m128& outRight) noexcept
{
    LaneReads reads;
    _mm_storeu_ps (reads.position, x);
    readLanes (line, left, right, reads, outLeft, outRight);
}

# if defined(__GNUC__) && defined(__x86_64__)
#  define SHIFT_MODULE_WIDE_READS 1
// The polynomial in eight lanes (both channels of four positions).
__attribute__ ((target ("avx2"), always_inline)) inline __m256 hermiteWide (__m256 t, __m256 ym1, __m256 y0, __m256 y1,
                                                                            __m256 y2) noexcept
{
    __m256 result;
    hermiteInto (result, t, ym1, y0, y1, y2);
    return result;
}

// The four samples around index k of both channels, left in the low lanes.
__attribute__ ((target ("avx2"), always_inline)) inline __m256 pairWide (const float* left, const float* right,
                                                                         int k) noexcept
{
    return _mm256_insertf128_ps (_mm256_castps128_ps256 (_mm_loadu_ps (left + k - 1)), _mm_loadu_ps (right + k - 1), 1);
}

// Inside says that the positions are known to lie inside the tables (see PairCourse::wraps).
template <bool Inside = false>
__attribute__ ((target ("avx2"), always_inline)) inline __m256
readFourWide (const ShiftModule::Line& line, const float* left, const float* right, __m128 x) noexcept
{
    const __m256 tiny = _mm256_set1_ps (1.0e-8f);
    const __m128i i = _mm_cvttps_epi32 (x);
    if (Inside ||
        _mm_movemask_epi8 (_mm_or_si128 (_mm_cmplt_epi32 (i, _mm_set1_epi32 (1)),
                                         _mm_cmpgt_epi32 (i, _mm_set1_epi32 (line.getCapacity() - 3)))) == 0)
    {
        alignas (16) int index[4];
        _mm_store_si128 (reinterpret_cast<__m128i*> (index), i);
        const __m128 t = _mm_sub_ps (x, _mm_cvtepi32_ps (i));
        // The reads move on through the tables by up to two samples a sample, and the lines are
        // far larger than the caches: what the reads reach a few runs later is fetched now. A
        // prefetch never faults, so past the tables' ends it does no harm.
        constexpr std::uintptr_t ahead = 2048;
        _mm_prefetch (reinterpret_cast<const char*> (reinterpret_cast<std::uintptr_t> (left + index[0]) + ahead),
                      _MM_HINT_T0);
        _mm_prefetch (reinterpret_cast<const char*> (reinterpret_cast<std::uintptr_t> (right + index[0]) + ahead),
                      _MM_HINT_T0);
        const __m256 r0 = pairWide (left, right, index[0]), r1 = pairWide (left, right, index[1]);
        const __m256 r2 = pairWide (left, right, index[2]), r3 = pairWide (left, right, index[3]);
        const __m256 t0 = _mm256_unpacklo_ps (r0, r1), t1 = _mm256_unpackhi_ps (r0, r1);
        const __m256 t2 = _mm256_unpacklo_ps (r2, r3), t3 = _mm256_unpackhi_ps (r2, r3);
        const __m256 ym1 = _mm256_shuffle_ps (t0, t2, _MM_SHUFFLE (1, 0, 1, 0));
        const __m256 y0 = _mm256_shuffle_ps (t0, t2, _MM_SHUFFLE (3, 2, 3, 2));
        const __m256 y1 = _mm256_shuffle_ps (t1, t3, _MM_SHUFFLE (1, 0, 1, 0));
        const __m256 y2 = _mm256_shuffle_ps (t1, t3, _MM_SHUFFLE (3, 2, 3, 2));
        const __m256 tt = _mm256_insertf128_ps (_mm256_castps128_ps256 (t), t, 1);
        return _mm256_add_ps (hermiteWide (tt, ym1, y0, y1, y2), tiny);
    }
    float pos[4], l[4], r[4];
    _mm_storeu_ps (pos, x);
    for (int lane = 0; lane < 4; ++lane)
        line.readStereoWrappedFilled (pos[lane], l[lane], r[lane]);
    return _mm256_add_ps (_mm256_setr_ps (l[0], l[1], l[2], l[3], r[0], r[1], r[2], r[3]), tiny);
}

// GCC 12 reports the deliberately undefined pass-through operand of some AVX-512 intrinsics.
#  pragma GCC diagnostic push
#  pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#  pragma GCC diagnostic ignored "-Wuninitialized"
// The samples of both windows at the offsets plus step (left for the low four lanes, right for
// the next four).
__attribute__ ((target ("avx512f,avx512vl"), always_inline)) inline __m256
windowTap (__m512 windowLeft, __m512 windowRight, __m256i offsets, __m256i step) noexcept
{
    const __m512i taps = _mm512_castsi256_si512 (_mm256_add_epi32 (offsets, step));
    return _mm512_castps512_ps256 (_mm512_permutex2var_ps (windowLeft, taps, windowRight));
}

// Inside says that the positions are known to lie in the window (see PairCourse::wraps), so
// that they need no checks.
template <bool Inside = false>
__attribute__ ((target ("avx512f,avx512vl"), always_inline)) inline __m256
readFourWindow (const ShiftModule::Line& line, const float* left, const float* right, __m128 x) noexcept
{
    const __m128i i = _mm_cvttps_epi32 (x);
    const int first = _mm_cvtsi128_si32 (i);
    const __m128i offset = _mm_sub_epi32 (i, _mm_set1_epi32 (first));
    // Each position's four samples, from window slot offset to offset + 3, must lie in the
    // window's 16; a position behind the first (it wrapped) gives a huge unsigned offset.
    if (Inside ||
        (first >= 1 && first <= line.getCapacity() - 15 && _mm_cmpgt_epu32_mask (offset, _mm_set1_epi32 (12)) == 0))
    {
        const __m512 windowLeft = _mm512_loadu_ps (left + first - 1);
        const __m512 windowRight = _mm512_loadu_ps (right + first - 1);
        constexpr std::uintptr_t ahead = 2048;
        _mm_prefetch (reinterpret_cast<const char*> (reinterpret_cast<std::uintptr_t> (left + first) + ahead),
                      _MM_HINT_T0);
        _mm_prefetch (reinterpret_cast<const char*> (reinterpret_cast<std::uintptr_t> (right + first) + ahead),
                      _MM_HINT_T0);
        // Left in the low four lanes (indices 0 to 15 pick from the left window), right in the
        // next four (16 to 31 from the right one); the upper eight indices pick lanes that are
        // not used. The steps to each tap are constants of their own, which the additions take
        // from memory, rather than splats built anew for every read.
        const __m256i offsets = _mm256_broadcastsi128_si256 (offset);
        const __m256 ym1 = windowTap (windowLeft, windowRight, offsets, _mm256_setr_epi32 (0, 0, 0, 0, 16, 16, 16, 16));
        const __m256 y0 = windowTap (windowLeft, windowRight, offsets, _mm256_setr_epi32 (1, 1, 1, 1, 17, 17, 17, 17));
        const __m256 y1 = windowTap (windowLeft, windowRight, offsets, _mm256_setr_epi32 (2, 2, 2, 2, 18, 18, 18, 18));
        const __m256 y2 = windowTap (windowLeft, windowRight, offsets, _mm256_setr_epi32 (3, 3, 3, 3, 19, 19, 19, 19));
        const __m128 t = _mm_sub_ps (x, _mm_cvtepi32_ps (i));
        const __m256 tt = _mm256_insertf128_ps (_mm256_castps128_ps256 (t), t, 1);
        return _mm256_add_ps (hermiteWide (tt, ym1, y0, y1, y2), _mm256_set1_ps (1.0e-8f));
    }
    return readFourWide (line, left, right, x);
}

__attribute__ ((target ("avx512f,avx512vl"), always_inline)) inline __m512
hermiteWindows (__m512 t, __m512 ym1, __m512 y0, __m512 y1, __m512 y2) noexcept
{
    __m512 result;
    hermiteInto (result, t, ym1, y0, y1, y2);
    return result;
}

// Both grains' reads of a group, when both sound and neither reaches the lines' ends in the run
// (PairCourse::wraps false), times their gains: each grain's taps come from its own windows as
// in readFourWindow(), and the interpolation and the gains of both go in the two halves of
// AVX-512 vectors, lane by lane the same operations. Each permute picks two taps of one grain
// (both channels), so that four permutes and four block shuffles give the four taps of both.
__attribute__ ((target ("avx512f,avx512vl"), always_inline)) inline void
readPairWindows (const float* left, const float* right, __m128 xA, __m128 xB, __m128 hA, __m128 hB, __m256& a,
                 __m256& b) noexcept
{
    const __m256 x = _mm256_insertf128_ps (_mm256_castps128_ps256 (xA), xB, 1);
    const __m256i i = _mm256_cvttps_epi32 (x);
    const int firstA = _mm_cvtsi128_si32 (_mm256_castsi256_si128 (i));
    const int firstB = _mm_cvtsi128_si32 (_mm256_extracti128_si256 (i, 1));
    // Each grain's offsets from its first position, A's in the low four lanes, B's in the next.
    const __m512i offsets = _mm512_castsi256_si512 (_mm256_sub_epi32 (i, _mm256_shuffle_epi32 (i, 0)));
    const __m512i offsetsA = _mm512_shuffle_i32x4 (offsets, offsets, _MM_SHUFFLE (0, 0, 0, 0));
    const __m512i offsetsB = _mm512_shuffle_i32x4 (offsets, offsets, _MM_SHUFFLE (1, 1, 1, 1));
    const __m512 leftA = _mm512_loadu_ps (left + firstA - 1), rightA = _mm512_loadu_ps (right + firstA - 1);
    const __m512 leftB = _mm512_loadu_ps (left + firstB - 1), rightB = _mm512_loadu_ps (right + firstB - 1);
    constexpr std::uintptr_t ahead = 2048;
    for (const float* table : { left + firstA, right + firstA, left + firstB, right + firstB })
        _mm_prefetch (reinterpret_cast<const char*> (reinterpret_cast<std::uintptr_t> (table) + ahead), _MM_HINT_T0);
    // Taps 0 and 1 (left, right, left, right), then taps 2 and 3.
    const __m512i first = _mm512_setr_epi32 (0, 0, 0, 0, 16, 16, 16, 16, 1, 1, 1, 1, 17, 17, 17, 17);
    const __m512i second = _mm512_setr_epi32 (2, 2, 2, 2, 18, 18, 18, 18, 3, 3, 3, 3, 19, 19, 19, 19);
    const __m512 firstA01 = _mm512_permutex2var_ps (leftA, _mm512_add_epi32 (offsetsA, first), rightA);
    const __m512 firstA23 = _mm512_permutex2var_ps (leftA, _mm512_add_epi32 (offsetsA, second), rightA);
    const __m512 firstB01 = _mm512_permutex2var_ps (leftB, _mm512_add_epi32 (offsetsB, first), rightB);
    const __m512 firstB23 = _mm512_permutex2var_ps (leftB, _mm512_add_epi32 (offsetsB, second), rightB);
    // Each tap of A in the lower eight lanes and of B in the upper eight.
    const __m512 ym1 = _mm512_shuffle_f32x4 (firstA01, firstB01, _MM_SHUFFLE (1, 0, 1, 0));
    const __m512 y0 = _mm512_shuffle_f32x4 (firstA01, firstB01, _MM_SHUFFLE (3, 2, 3, 2));
    const __m512 y1 = _mm512_shuffle_f32x4 (firstA23, firstB23, _MM_SHUFFLE (1, 0, 1, 0));
    const __m512 y2 = _mm512_shuffle_f32x4 (firstA23, firstB23, _MM_SHUFFLE (3, 2, 3, 2));
    const __m512 fractions = _mm512_castps256_ps512 (_mm256_sub_ps (x, _mm256_cvtepi32_ps (i)));
    const __m512 t = _mm512_shuffle_f32x4 (fractions, fractions, _MM_SHUFFLE (1, 1, 0, 0));
    const __m512 h = _mm512_castps256_ps512 (_mm256_insertf128_ps (_mm256_castps128_ps256 (hA), hB, 1));
    const __m512 gains = _mm512_shuffle_f32x4 (h, h, _MM_SHUFFLE (1, 1, 0, 0));
    const __m512 both =
        _mm512_mul_ps (_mm512_add_ps (hermiteWindows (t, ym1, y0, y1, y2), _mm512_set1_ps (1.0e-8f)), gains);
    a = _mm512_castps512_ps256 (both);
    b = _mm256_castpd_ps (_mm512_extractf64x4_pd (_mm512_castps_pd (both), 1));
}
#  pragma GCC diagnostic pop
# endif
} // namespace shiftKernels
#endif
