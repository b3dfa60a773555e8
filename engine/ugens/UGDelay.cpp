#include "engine/ugens/UGDelay.h"

#include "engine/dsp/Hermite.h"
#include "engine/simd/SimdLevel.h"

#include <algorithm>

#if defined(__SSE2__)
# include <emmintrin.h>
#endif
#if defined(__x86_64__) || defined(__i386__)
# include <immintrin.h>
#endif

namespace
{
// What the reads of a held delay need: the ring (its slot count as an int and as a float), the
// delay in samples and the wrapped reader of that ring.
struct HeldRing
{
    const float* buffer;
    int size;
    float length;
    float delay;
    const Interpolator4& interpolator;
};

// Enters n inputs (every stride-th sample of x) into the ring from start on and returns the
// position after the last. From a whole slot with a unit or zero stride the block is one or two
// copies (or fills), as it wraps at most once: n is less than the ring.
float writeBlock (float* buffer, int ringSize, float ringLength, float start, bool wholeStart, const float* x,
                  int stride, int n) noexcept
{
    if (wholeStart && (stride == 1 || stride == 0))
    {
        const int first = static_cast<int> (start);
        const int before = std::min (n, ringSize - first);
        if (stride == 1)
        {
            std::copy (x, x + before, buffer + first);
            std::copy (x + before, x + n, buffer);
        }
        else
        {
            std::fill (buffer + first, buffer + first + before, *x);
            std::fill (buffer, buffer + (n - before), *x);
        }
        const int end = first + n;
        return static_cast<float> (end >= ringSize ? end - ringSize : end);
    }
    float position = start;
    for (int i = 0; i < n; ++i, x += stride)
    {
        buffer[static_cast<int> (position)] = *x;
        position = DelayLineModule::nextPosition (position, ringLength);
    }
    return position;
}

// Reads count positions with the wrapped reader, one by one.
void readEachWrapped (const Interpolator4& interpolator, const float* positions, float* out, int count) noexcept
{
    for (int k = 0; k < count; ++k)
        out[k] = interpolator.readWrapped (positions[k]);
}

#if defined(__SSE2__)
// Whether every tap has its four samples inside the ring, not across its ends.
bool tapsInside (const int* taps, int ringSize) noexcept
{
    bool inside = true;
    for (int k = 0; k < 4; ++k)
        inside = inside && taps[k] > 0 && taps[k] < ringSize - 2;
    return inside;
}

// The Hermite read of four lanes, t past their taps, whose taps lie anywhere inside the ring: a
// load of four samples per lane, transposed into the four tap vectors.
__m128 readScattered (const float* buffer, const int* taps, __m128 t) noexcept
{
    __m128 ym1 = _mm_loadu_ps (buffer + taps[0] - 1), y0 = _mm_loadu_ps (buffer + taps[1] - 1);
    __m128 y1 = _mm_loadu_ps (buffer + taps[2] - 1), y2 = _mm_loadu_ps (buffer + taps[3] - 1);
    _MM_TRANSPOSE4_PS (ym1, y0, y1, y2);
    __m128 result;
    hermiteInto (result, t, ym1, y0, y1, y2);
    return result;
}

// The Hermite read of four lanes, t past their taps tap0, tap0 + 1, ..., which lie inside the
// ring: each tap vector is one unaligned load.
__m128 readConsecutive (const float* buffer, int tap0, __m128 t) noexcept
{
    const __m128 ym1 = _mm_loadu_ps (buffer + tap0 - 1), y0 = _mm_loadu_ps (buffer + tap0);
    const __m128 y1 = _mm_loadu_ps (buffer + tap0 + 1), y2 = _mm_loadu_ps (buffer + tap0 + 2);
    __m128 result;
    hermiteInto (result, t, ym1, y0, y1, y2);
    return result;
}

__m128 select (__m128 mask, __m128 ifSet, __m128 ifClear) noexcept
{
    return _mm_or_ps (_mm_and_ps (mask, ifSet), _mm_andnot_ps (mask, ifClear));
}

// The read positions of slots slot0 .. slot0 + 3 (below twice the ring) as wrapReadPosition()
// gives them for the held delay: the delay is less than the ring, so a negative difference needs
// just one turn added.
__m128 readPositions4 (const HeldRing& ring, int slot0) noexcept
{
    const __m128i size = _mm_set1_epi32 (ring.size);
    const __m128 length = _mm_set1_ps (ring.length), zero = _mm_setzero_ps();
    __m128i slot = _mm_add_epi32 (_mm_set1_epi32 (slot0), _mm_setr_epi32 (0, 1, 2, 3));
    slot = _mm_sub_epi32 (slot, _mm_and_si128 (_mm_cmpgt_epi32 (slot, _mm_set1_epi32 (ring.size - 1)), size));
    __m128 r = _mm_sub_ps (_mm_cvtepi32_ps (slot), _mm_set1_ps (ring.delay));
    r = select (_mm_cmplt_ps (r, zero), _mm_add_ps (r, length), r);
    r = select (_mm_cmplt_ps (r, length), r, _mm_sub_ps (r, length));
    return _mm_and_ps (r, _mm_and_ps (_mm_cmpge_ps (r, zero), _mm_cmplt_ps (r, length)));
}

// Reads out[from ..] four at a time for a block written from the whole slot first; returns
// where it stopped (fewer than four left).
int readWholeSlots (const HeldRing& ring, int first, int from, float* out, int n) noexcept
{
    int i = from;
    for (; i + 4 <= n; i += 4)
    {
        const __m128 r = readPositions4 (ring, first + i);
        const __m128i tap = _mm_cvttps_epi32 (r);
        const __m128 t = _mm_sub_ps (r, _mm_cvtepi32_ps (tap));
        const int tap0 = _mm_cvtsi128_si32 (tap);
        const bool consecutive =
            _mm_movemask_epi8 (
                _mm_cmpeq_epi32 (tap, _mm_add_epi32 (_mm_set1_epi32 (tap0), _mm_setr_epi32 (0, 1, 2, 3)))) == 0xffff;
        if (consecutive && tap0 > 0 && tap0 + 3 < ring.size - 2)
        {
            _mm_storeu_ps (out + i, readConsecutive (ring.buffer, tap0, t));
            continue;
        }
        alignas (16) int taps[4];
        _mm_store_si128 (reinterpret_cast<__m128i*> (taps), tap);
        if (tapsInside (taps, ring.size))
        {
            _mm_storeu_ps (out + i, readScattered (ring.buffer, taps, t));
            continue;
        }
        alignas (16) float lanes[4];
        _mm_store_ps (lanes, r);
        readEachWrapped (ring.interpolator, lanes, out + i, 4);
    }
    return i;
}

// Reads out[0 ..] four at a time from a position that is not a whole slot, stepping it as the
// per-sample loop does; returns where it stopped (fewer than four left) and leaves position at
// the next sample's.
int readSteppedPositions (const HeldRing& ring, float& position, float* out, int n) noexcept
{
    int i = 0;
    for (; i + 4 <= n; i += 4)
    {
        alignas (16) float r[4];
        alignas (16) int taps[4];
        for (int k = 0; k < 4; ++k)
        {
            r[k] = DelayLineModule::wrapReadPosition (position - ring.delay, ring.length);
            taps[k] = static_cast<int> (r[k]);
            position = DelayLineModule::nextPosition (position, ring.length);
        }
        if (tapsInside (taps, ring.size))
        {
            const __m128 t = _mm_sub_ps (_mm_load_ps (r),
                                         _mm_cvtepi32_ps (_mm_load_si128 (reinterpret_cast<const __m128i*> (taps))));
            _mm_storeu_ps (out + i, readScattered (ring.buffer, taps, t));
        }
        else
            readEachWrapped (ring.interpolator, r, out + i, 4);
    }
    return i;
}
#endif

#if defined(__SSE2__) && (defined(__x86_64__) || defined(__i386__))
# define UGDELAY_WIDE_READS 1
// GCC 12 reports the deliberately undefined pass-through operand of some AVX-512 intrinsics.
# pragma GCC diagnostic push
# pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
# pragma GCC diagnostic ignored "-Wuninitialized"
// readWholeSlots() sixteen at a time, each lane as its four-lane loop computes it; a tile whose
// taps are not consecutive inside the ring is read position by position. Returns how many
// samples it read (whole tiles only).
__attribute__ ((target ("avx512f"))) int readWholeSlotsAvx512 (const HeldRing& ring, int first, float* out,
                                                               int n) noexcept
{
    const __m512i steps = _mm512_setr_epi32 (0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
    const __m512i size = _mm512_set1_epi32 (ring.size);
    const __m512 length = _mm512_set1_ps (ring.length), delay = _mm512_set1_ps (ring.delay), zero = _mm512_setzero_ps();
    int i = 0;
    for (; i + 16 <= n; i += 16)
    {
        __m512i slot = _mm512_add_epi32 (_mm512_set1_epi32 (first + i), steps);
        slot = _mm512_mask_sub_epi32 (slot, _mm512_cmpge_epi32_mask (slot, size), slot, size);
        __m512 r = _mm512_sub_ps (_mm512_cvtepi32_ps (slot), delay);
        r = _mm512_mask_add_ps (r, _mm512_cmp_ps_mask (r, zero, _CMP_LT_OQ), r, length);
        r = _mm512_mask_sub_ps (r, _mm512_cmp_ps_mask (r, length, _CMP_NLT_UQ), r, length);
        r = _mm512_maskz_mov_ps (static_cast<__mmask16> (_mm512_cmp_ps_mask (r, zero, _CMP_GE_OQ) &
                                                         _mm512_cmp_ps_mask (r, length, _CMP_LT_OQ)),
                                 r);
        const __m512i tap = _mm512_cvttps_epi32 (r);
        const int tap0 = _mm_cvtsi128_si32 (_mm512_castsi512_si128 (tap));
        const bool consecutive =
            _mm512_cmpeq_epi32_mask (tap, _mm512_add_epi32 (_mm512_set1_epi32 (tap0), steps)) == 0xffff;
        if (! (consecutive && tap0 > 0 && tap0 + 15 < ring.size - 2))
        {
            alignas (64) float lanes[16];
            _mm512_store_ps (lanes, r);
            readEachWrapped (ring.interpolator, lanes, out + i, 16);
            continue;
        }

        const __m512 ym1 = _mm512_loadu_ps (ring.buffer + tap0 - 1), y0 = _mm512_loadu_ps (ring.buffer + tap0);
        const __m512 y1 = _mm512_loadu_ps (ring.buffer + tap0 + 1), y2 = _mm512_loadu_ps (ring.buffer + tap0 + 2);
        const __m512 t = _mm512_sub_ps (r, _mm512_cvtepi32_ps (tap));
        __m512 result;
        hermiteInto (result, t, ym1, y0, y1, y2);
        _mm512_storeu_ps (out + i, result);
    }
    return i;
}
# pragma GCC diagnostic pop
#endif
} // namespace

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
            position = nextPosition (position, ringLength);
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
            position = nextPosition (position, ringLength);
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
    // can be written first and read afterwards, the reads four (or sixteen) at a time.
    const HeldRing ring { buffer, static_cast<int> (length), length, delaySamples (*in1), interpolator };
    if (! (ring.delay >= 2.0f && ring.delay + static_cast<float> (n) + 3.0f <= ring.length))
        return false;

    // Positions are whole numbers below twice the ring, exact in a float while the ring stays
    // under 2^23 slots: the block's positions follow from the first without a running sum.
    const float start = writePosition;
    const int first = static_cast<int> (start);
    const bool wholePositions =
        ring.size <= (1 << 23) && static_cast<float> (first) == start && first >= 0 && first < ring.size;
    const float endPosition = writeBlock (buffer, ring.size, ring.length, start, wholePositions, in0, stride0, n);

    float* out = out0;
    float position = start;
    int i = 0;
#if defined(__SSE2__)
    if (wholePositions)
    {
# if UGDELAY_WIDE_READS
        if (activeSimdLevel() >= SimdLevel::avx512)
            i = readWholeSlotsAvx512 (ring, first, out, n);
# endif
        i = readWholeSlots (ring, first, i, out, n);
        const int slot = first + i;
        position = static_cast<float> (slot >= ring.size ? slot - ring.size : slot);
    }
    else
    {
        i = readSteppedPositions (ring, position, out, n);
    }
#endif
    for (; i < n; ++i)
    {
        out[i] = interpolator.readWrapped (wrapReadPosition (position - ring.delay, ring.length));
        position = nextPosition (position, ring.length);
    }

    writePosition = endPosition;
    in0 += stride0 * n;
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
