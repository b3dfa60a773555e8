#include "engine/ugens/UGLevelMeter.h"

#include "engine/graph/AudioEngine.h"
#include "engine/simd/SimdLevel.h"
#include "engine/ugens/UGHelpers.h"

#if defined(__SSE2__)
# include <emmintrin.h>
#endif

#include <algorithm>
#include <atomic>
#include <cmath>

#if defined(__x86_64__) || defined(__i386__)
# include <immintrin.h>
# define UGLEVELMETER_WIDE 1
namespace
{
// The four-lane recursion of processBatch() for inputs of stride 1: tiles of four samples come
// in through 4 x 4 transposes, and a blend picks each lane's new peak, one step shorter than
// the masks' and-or. Every lane computes what the scalar recursion computes.
__attribute__ ((target ("avx2"))) int meterLanesAvx2 (const float* const* x, float* peaks, int n) noexcept
{
    const __m128 signBit = _mm_set1_ps (-0.0f);
    const __m128 decay = _mm_set1_ps (0.9999f);
    const __m128 one = _mm_set1_ps (1.0f);
    __m128 peak = _mm_load_ps (peaks);
    __m128 clipped = _mm_setzero_ps();
    int i = 0;
    for (; i + 4 <= n; i += 4)
    {
        __m128 r0 = _mm_loadu_ps (x[0] + i), r1 = _mm_loadu_ps (x[1] + i);
        __m128 r2 = _mm_loadu_ps (x[2] + i), r3 = _mm_loadu_ps (x[3] + i);
        _MM_TRANSPOSE4_PS (r0, r1, r2, r3);
        for (const __m128 sample : { r0, r1, r2, r3 })
        {
            const __m128 e = _mm_andnot_ps (signBit, sample);
            peak = _mm_blendv_ps (_mm_mul_ps (peak, decay), e, _mm_cmpge_ps (e, peak));
            clipped = _mm_or_ps (clipped, _mm_cmpgt_ps (e, one));
        }
    }
    for (; i < n; ++i)
    {
        const __m128 e = _mm_andnot_ps (signBit, _mm_setr_ps (x[0][i], x[1][i], x[2][i], x[3][i]));
        peak = _mm_blendv_ps (_mm_mul_ps (peak, decay), e, _mm_cmpge_ps (e, peak));
        clipped = _mm_or_ps (clipped, _mm_cmpgt_ps (e, one));
    }
    _mm_store_ps (peaks, peak);
    return _mm_movemask_ps (clipped);
}
} // namespace
#endif

UGLevelMeter::UGLevelMeter() noexcept
{
    numInputs = 1;
    alwaysActive = true;
}

bool UGLevelMeter::configure() noexcept
{
    stride = inputs.stride (0);
    return true;
}

void UGLevelMeter::process (int n) noexcept
{
    // A silent or constant input still runs the loop so that the peak keeps decaying.
    float peak = meter.peak.load (std::memory_order_relaxed);
    bool clipped = false;
    const float* x = in;
    for (int i = 0; i < n; ++i, x += stride)
    {
        const float e = std::fabs (*x);
        if (e >= peak)
            peak = e;
        else
            peak *= 0.9999f;
        clipped = clipped || e > 1.0f;
    }
    in = x;
    finishBlock (n, peak, clipped);
}

void UGLevelMeter::processBatch (Module* const* modules, int count, int n) noexcept
{
#if defined(__SSE2__)
    // Below SSE2 each meter runs on its own; from AVX2 on, inputs of stride 1 come in through
    // transposes and the peaks are blended. Every way gives each meter the scalar peaks.
    const auto level = activeSimdLevel();
    if (level < SimdLevel::sse2)
    {
        Module::processBatch (modules, count, n);
        return;
    }
    for (int first = 0; first < count; first += 4)
    {
        const int size = std::min (4, count - first);
        if (size == 1)
        {
            modules[first]->process (n);
            continue;
        }

        // Unused lanes follow the first meter's input again.
        UGLevelMeter* meters[4];
        const float* x[4];
        int strides[4];
        alignas (16) float peaks[4];
        for (int k = 0; k < 4; ++k)
        {
            meters[k] = static_cast<UGLevelMeter*> (modules[first + (k < size ? k : 0)]);
            x[k] = meters[k]->in;
            strides[k] = meters[k]->stride;
            peaks[k] = meters[k]->meter.peak.load (std::memory_order_relaxed);
        }

# if UGLEVELMETER_WIDE
        if (level >= SimdLevel::avx2 && strides[0] == 1 && strides[1] == 1 && strides[2] == 1 && strides[3] == 1)
        {
            const int clipMask = meterLanesAvx2 (x, peaks, n);
            for (int k = 0; k < size; ++k)
                meters[k]->in = x[k] + n;
            finishBlocks (meters, size, n, peaks, clipMask);
            continue;
        }
# endif

        // The same comparison and product as process(), lane by lane, so each lane's peak is
        // the scalar one to the bit.
        const __m128 signBit = _mm_set1_ps (-0.0f);
        const __m128 decay = _mm_set1_ps (0.9999f);
        const __m128 one = _mm_set1_ps (1.0f);
        __m128 peak = _mm_load_ps (peaks);
        __m128 clipped = _mm_setzero_ps();
        for (int i = 0; i < n; ++i)
        {
            const __m128 e = _mm_andnot_ps (signBit, _mm_set_ps (*x[3], *x[2], *x[1], *x[0]));
            const __m128 rises = _mm_cmpge_ps (e, peak);
            peak = _mm_or_ps (_mm_and_ps (rises, e), _mm_andnot_ps (rises, _mm_mul_ps (peak, decay)));
            clipped = _mm_or_ps (clipped, _mm_cmpgt_ps (e, one));
            for (int k = 0; k < 4; ++k)
                x[k] += strides[k];
        }
        _mm_store_ps (peaks, peak);
        const int clipMask = _mm_movemask_ps (clipped);

        for (int k = 0; k < size; ++k)
            meters[k]->in = x[k];
        finishBlocks (meters, size, n, peaks, clipMask);
    }
#else
    Module::processBatch (modules, count, n);
#endif
}

uint8_t UGLevelMeter::countClipHold (int n, bool clipped) noexcept
{
    if (clipHold > 0)
        clipHold -= n;

    // Starting from the published clip byte keeps an acknowledgement by the reader in force.
    uint8_t clip = meter.clip.load (std::memory_order_relaxed);
    if (clipped)
    {
        clipHold = truncateSaturating (engine->getSampleRate());
        clip = 1;
    }
    return clipHold > 0 ? clip : uint8_t { 0 };
}

void UGLevelMeter::finishBlock (int n, float peak, bool clipped) noexcept
{
    const uint8_t clip = countClipHold (n, clipped);

    // The full fence after each store is what orders it for the reader; the stores themselves
    // need no fence of their own.
    meter.peak.store (peak, std::memory_order_relaxed);
    std::atomic_thread_fence (std::memory_order_seq_cst);
    meter.clip.store (clip, std::memory_order_relaxed);
    std::atomic_thread_fence (std::memory_order_seq_cst);
}

void UGLevelMeter::finishBlocks (UGLevelMeter* const* meters, int count, int n, const float* peaks,
                                 int clipMask) noexcept
{
    // Each meter's peak still reaches the reader before its flag, as finishBlock() orders them;
    // a fence costs about as much as the rest of a meter's work, so the meters share theirs.
    uint8_t clips[4];
    for (int k = 0; k < count; ++k)
        clips[k] = meters[k]->countClipHold (n, ((clipMask >> k) & 1) != 0);
    for (int k = 0; k < count; ++k)
        meters[k]->meter.peak.store (peaks[k], std::memory_order_relaxed);
    std::atomic_thread_fence (std::memory_order_seq_cst);
    for (int k = 0; k < count; ++k)
        meters[k]->meter.clip.store (clips[k], std::memory_order_relaxed);
    std::atomic_thread_fence (std::memory_order_seq_cst);
}

void UGLevelMeter::reset() noexcept
{
    meter.peak.store (0.0f);
    std::atomic_thread_fence (std::memory_order_seq_cst);
    meter.clip.store (0);
    std::atomic_thread_fence (std::memory_order_seq_cst);
    clipHold = 0;
}
