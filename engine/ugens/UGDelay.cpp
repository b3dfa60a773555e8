#include "engine/ugens/UGDelay.h"

#include "engine/simd/SimdLevel.h"

#include <algorithm>

#if defined(__SSE2__)
# include <emmintrin.h>
#endif
#if defined(__x86_64__) || defined(__i386__)
# include <immintrin.h>
#endif

#if defined(__SSE2__)
namespace
{
__m128 select (__m128 mask, __m128 ifSet, __m128 ifClear) noexcept
{
    return _mm_or_ps (_mm_and_ps (mask, ifSet), _mm_andnot_ps (mask, ifClear));
}

# if defined(__x86_64__) || defined(__i386__)
#  define UGDELAY_WIDE_READS 1
// GCC 12 reports the deliberately undefined pass-through operand of some AVX-512 intrinsics.
#  pragma GCC diagnostic push
#  pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#  pragma GCC diagnostic ignored "-Wuninitialized"
// The reads of processHeld() sixteen at a time, each lane as its four-lane loop computes it;
// a tile whose taps are not consecutive inside the ring is read position by position. Returns
// how many samples it read (whole tiles only).
__attribute__ ((target ("avx512f"))) int readHeldAvx512 (const float* buffer, int ringSize, float ringLength, float d,
                                                         int first, const Interpolator4& interpolator, float* out,
                                                         int n) noexcept
{
    const __m512i steps = _mm512_setr_epi32 (0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
    const __m512i ring = _mm512_set1_epi32 (ringSize);
    const __m512 lengthV = _mm512_set1_ps (ringLength), delay = _mm512_set1_ps (d), zero = _mm512_setzero_ps();
    const __m512 half = _mm512_set1_ps (0.5f), oneAndHalf = _mm512_set1_ps (1.5f);
    int i = 0;
    for (; i + 16 <= n; i += 16)
    {
        __m512i slot = _mm512_add_epi32 (_mm512_set1_epi32 (first + i), steps);
        slot = _mm512_mask_sub_epi32 (slot, _mm512_cmpge_epi32_mask (slot, ring), slot, ring);
        __m512 r = _mm512_sub_ps (_mm512_cvtepi32_ps (slot), delay);
        r = _mm512_mask_add_ps (r, _mm512_cmp_ps_mask (r, zero, _CMP_LT_OQ), r, lengthV);
        r = _mm512_mask_sub_ps (r, _mm512_cmp_ps_mask (r, lengthV, _CMP_NLT_UQ), r, lengthV);
        r = _mm512_maskz_mov_ps (static_cast<__mmask16> (_mm512_cmp_ps_mask (r, zero, _CMP_GE_OQ) &
                                                         _mm512_cmp_ps_mask (r, lengthV, _CMP_LT_OQ)),
                                 r);
        const __m512i tap = _mm512_cvttps_epi32 (r);
        const int i0 = _mm_cvtsi128_si32 (_mm512_castsi512_si128 (tap));
        const bool consecutive =
            _mm512_cmpeq_epi32_mask (tap, _mm512_add_epi32 (_mm512_set1_epi32 (i0), steps)) == 0xffff;
        if (! (consecutive && i0 > 0 && i0 + 15 < ringSize - 2))
        {
            alignas (64) float lanes[16];
            _mm512_store_ps (lanes, r);
            for (int k = 0; k < 16; ++k)
                out[i + k] = interpolator.readWrapped (lanes[k]);
            continue;
        }

        const __m512 ym1 = _mm512_loadu_ps (buffer + i0 - 1), y0 = _mm512_loadu_ps (buffer + i0);
        const __m512 y1 = _mm512_loadu_ps (buffer + i0 + 1), y2 = _mm512_loadu_ps (buffer + i0 + 2);
        const __m512 t = _mm512_sub_ps (r, _mm512_cvtepi32_ps (tap));
        const __m512 c1 = _mm512_mul_ps (half, _mm512_sub_ps (y1, ym1));
        const __m512 c3 = _mm512_add_ps (_mm512_mul_ps (half, _mm512_sub_ps (y2, ym1)),
                                         _mm512_mul_ps (oneAndHalf, _mm512_sub_ps (y0, y1)));
        const __m512 c2 = _mm512_sub_ps (_mm512_add_ps (_mm512_sub_ps (ym1, y0), c1), c3);
        const __m512 result = _mm512_add_ps (
            y0, _mm512_mul_ps (t, _mm512_add_ps (c1, _mm512_mul_ps (t, _mm512_add_ps (c2, _mm512_mul_ps (t, c3))))));
        _mm512_storeu_ps (out + i, result);
    }
    return i;
}
#  pragma GCC diagnostic pop
# endif
} // namespace
#endif

UGDelay::UGDelay() noexcept
{
    numInputs = 2;
    numOutputs = 1;
    wantsSampleRate = true;
}

void UGDelay::bindPorts()
{
    inputs.bind (0, in0);
    inputs.bind (1, in1);
    outputs.bind (0, out0);
}

bool UGDelay::configure() noexcept
{
    stride0 = inputs.stride (0);
    stride1 = inputs.stride (1);
    interpolator.setTable (static_cast<int> (length), buffer, nullptr);
    if (buffer == nullptr)
        outputs.setZero (0);
    else
        outputs.setChanging (0);
    bufferClear = false;
    return true;
}

void UGDelay::process (int n) noexcept
{
    if (buffer == nullptr)
    {
        outputs.skip (0);
        return;
    }

    const float ringLength = length;
    float position = writePosition;
    const float* x = in0;
    const float* time = in1;
    float* out = out0;

    if (inputs.isConstant (1) && processHeld (n))
        return;

    if (inputs.isConstant (1))
    {
        const float d = delaySamples (*time);
        for (int i = 0; i < n; ++i)
        {
            buffer[static_cast<int> (position)] = *x;
            x += stride0;
            *out++ = interpolator.readWrapped (wrapReadPosition (position - d, ringLength));
            position += 1.0f;
            if (position >= ringLength)
                position -= ringLength;
        }
    }
    else
    {
        for (int i = 0; i < n; ++i)
        {
            buffer[static_cast<int> (position)] = *x;
            x += stride0;
            const float d = delaySamples (*time);
            time += stride1;
            *out++ = interpolator.readWrapped (wrapReadPosition (position - d, ringLength));
            position += 1.0f;
            if (position >= ringLength)
                position -= ringLength;
        }
    }

    writePosition = position;
    in0 = x;
    in1 = time;
    out0 = out;
}

bool UGDelay::processHeld (int n) noexcept
{
    // With a held delay of at least two samples, no read of the block touches a slot written
    // later in the block (the four taps lie behind the write position, and the ring is long
    // enough that they never reach round to the slots still to be written): the whole block
    // can be written first and read afterwards, the reads four at a time.
    const float ringLength = length;
    const float d = delaySamples (*in1);
    if (! (d >= 2.0f && d + static_cast<float> (n) + 3.0f <= ringLength))
        return false;

    // Positions are whole numbers below twice the ring, exact in a float while the ring stays
    // under 2^23 slots: the block's positions follow from the first without a running sum.
    const int ringSize = static_cast<int> (length);
    const float start = writePosition;
    const int first = static_cast<int> (start);
    const bool wholePositions =
        ringSize <= (1 << 23) && static_cast<float> (first) == start && first >= 0 && first < ringSize;
    const float* x = in0;
    float position = start;
    if (wholePositions && (stride0 == 1 || stride0 == 0))
    {
        const int before = std::min (n, ringSize - first);
        if (stride0 == 1)
        {
            std::copy (x, x + before, buffer + first);
            std::copy (x + before, x + n, buffer);
        }
        else
        {
            std::fill (buffer + first, buffer + first + before, *x);
            std::fill (buffer, buffer + (n - before), *x);
        }
        x += stride0 * n;
        const int end = first + n;
        position = static_cast<float> (end >= ringSize ? end - ringSize : end);
    }
    else
    {
        for (int i = 0; i < n; ++i, x += stride0)
        {
            buffer[static_cast<int> (position)] = *x;
            position += 1.0f;
            if (position >= ringLength)
                position -= ringLength;
        }
    }
    const float endPosition = position;

    float* out = out0;
    position = start;
    int i = 0;
#if defined(__SSE2__)
    if (wholePositions)
    {
        // The read positions as wrapReadPosition() gives them, four lanes at a time: the delay
        // is less than the ring, so a negative difference needs just one turn added.
        const __m128i ring = _mm_set1_epi32 (ringSize);
        const __m128i ringMinusOne = _mm_set1_epi32 (ringSize - 1);
        const __m128 lengthV = _mm_set1_ps (ringLength), delay = _mm_set1_ps (d), zero = _mm_setzero_ps();
        const __m128 half = _mm_set1_ps (0.5f), oneAndHalf = _mm_set1_ps (1.5f);
        const __m128i steps = _mm_setr_epi32 (0, 1, 2, 3);
# if UGDELAY_WIDE_READS
        if (activeSimdLevel() >= SimdLevel::avx512)
            i = readHeldAvx512 (buffer, ringSize, ringLength, d, first, interpolator, out, n);
# endif
        for (; i + 4 <= n; i += 4)
        {
            __m128i slot = _mm_add_epi32 (_mm_set1_epi32 (first + i), steps);
            slot = _mm_sub_epi32 (slot, _mm_and_si128 (_mm_cmpgt_epi32 (slot, ringMinusOne), ring));
            __m128 r = _mm_sub_ps (_mm_cvtepi32_ps (slot), delay);
            r = select (_mm_cmplt_ps (r, zero), _mm_add_ps (r, lengthV), r);
            r = select (_mm_cmplt_ps (r, lengthV), r, _mm_sub_ps (r, lengthV));
            r = _mm_and_ps (r, _mm_and_ps (_mm_cmpge_ps (r, zero), _mm_cmplt_ps (r, lengthV)));
            const __m128i tap = _mm_cvttps_epi32 (r);
            const int i0 = _mm_cvtsi128_si32 (tap);
            const bool consecutive =
                _mm_movemask_epi8 (_mm_cmpeq_epi32 (tap, _mm_add_epi32 (_mm_set1_epi32 (i0), steps))) == 0xffff;

            __m128 ym1, y0, y1, y2;
            if (consecutive && i0 > 0 && i0 + 3 < ringSize - 2)
            {
                // Consecutive taps: each tap of the four lanes is one unaligned load.
                ym1 = _mm_loadu_ps (buffer + i0 - 1);
                y0 = _mm_loadu_ps (buffer + i0);
                y1 = _mm_loadu_ps (buffer + i0 + 1);
                y2 = _mm_loadu_ps (buffer + i0 + 2);
            }
            else
            {
                alignas (16) float lanes[4];
                alignas (16) int taps[4];
                _mm_store_ps (lanes, r);
                _mm_store_si128 (reinterpret_cast<__m128i*> (taps), tap);
                bool inside = true;
                for (int k = 0; k < 4; ++k)
                    inside = inside && taps[k] > 0 && taps[k] < ringSize - 2;
                if (! inside)
                {
                    for (int k = 0; k < 4; ++k)
                        out[i + k] = interpolator.readWrapped (lanes[k]);
                    continue;
                }
                ym1 = _mm_loadu_ps (buffer + taps[0] - 1);
                y0 = _mm_loadu_ps (buffer + taps[1] - 1);
                y1 = _mm_loadu_ps (buffer + taps[2] - 1);
                y2 = _mm_loadu_ps (buffer + taps[3] - 1);
                _MM_TRANSPOSE4_PS (ym1, y0, y1, y2);
            }

            // Each lane computes Interpolator4's Hermite polynomial in its order of operations.
            const __m128 t = _mm_sub_ps (r, _mm_cvtepi32_ps (tap));
            const __m128 c1 = _mm_mul_ps (half, _mm_sub_ps (y1, ym1));
            const __m128 c3 =
                _mm_add_ps (_mm_mul_ps (half, _mm_sub_ps (y2, ym1)), _mm_mul_ps (oneAndHalf, _mm_sub_ps (y0, y1)));
            const __m128 c2 = _mm_sub_ps (_mm_add_ps (_mm_sub_ps (ym1, y0), c1), c3);
            const __m128 result =
                _mm_add_ps (y0, _mm_mul_ps (t, _mm_add_ps (c1, _mm_mul_ps (t, _mm_add_ps (c2, _mm_mul_ps (t, c3))))));
            _mm_storeu_ps (out + i, result);
        }
        if (i < n)
        {
            const int slot = first + i;
            position = static_cast<float> (slot >= ringSize ? slot - ringSize : slot);
        }
    }
    else
    {
        for (; i + 4 <= n; i += 4)
        {
            float r[4];
            int taps[4];
            bool inside = true;
            float p = position;
            for (int k = 0; k < 4; ++k)
            {
                r[k] = wrapReadPosition (p - d, ringLength);
                taps[k] = static_cast<int> (r[k]);
                inside = inside && taps[k] > 0 && taps[k] < ringSize - 2;
                p += 1.0f;
                if (p >= ringLength)
                    p -= ringLength;
            }
            position = p;
            if (! inside)
            {
                for (int k = 0; k < 4; ++k)
                    out[i + k] = interpolator.readWrapped (r[k]);
                continue;
            }

            __m128 ym1 = _mm_loadu_ps (buffer + taps[0] - 1), y0 = _mm_loadu_ps (buffer + taps[1] - 1);
            __m128 y1 = _mm_loadu_ps (buffer + taps[2] - 1), y2 = _mm_loadu_ps (buffer + taps[3] - 1);
            _MM_TRANSPOSE4_PS (ym1, y0, y1, y2);
            const __m128 t = _mm_sub_ps (_mm_setr_ps (r[0], r[1], r[2], r[3]),
                                         _mm_cvtepi32_ps (_mm_setr_epi32 (taps[0], taps[1], taps[2], taps[3])));
            const __m128 half = _mm_set1_ps (0.5f);
            const __m128 c1 = _mm_mul_ps (half, _mm_sub_ps (y1, ym1));
            const __m128 c3 = _mm_add_ps (_mm_mul_ps (half, _mm_sub_ps (y2, ym1)),
                                          _mm_mul_ps (_mm_set1_ps (1.5f), _mm_sub_ps (y0, y1)));
            const __m128 c2 = _mm_sub_ps (_mm_add_ps (_mm_sub_ps (ym1, y0), c1), c3);
            const __m128 result =
                _mm_add_ps (y0, _mm_mul_ps (t, _mm_add_ps (c1, _mm_mul_ps (t, _mm_add_ps (c2, _mm_mul_ps (t, c3))))));
            _mm_storeu_ps (out + i, result);
        }
    }
#endif
    for (; i < n; ++i)
    {
        out[i] = interpolator.readWrapped (wrapReadPosition (position - d, ringLength));
        position += 1.0f;
        if (position >= ringLength)
            position -= ringLength;
    }

    writePosition = endPosition;
    in0 = x;
    out0 = out + n;
    return true;
}

void UGDelay::tick() noexcept
{
    if (buffer == nullptr)
    {
        *out0++ = 0.0f;
        return;
    }

    buffer[static_cast<int> (writePosition)] = *in0;
    in0 += stride0;
    const float d = delaySamples (*in1);
    in1 += stride1;
    *out0++ = interpolator.readWrapped (wrapReadPosition (writePosition - d, length)) + 1e-8f;
    advanceWritePosition();
}
