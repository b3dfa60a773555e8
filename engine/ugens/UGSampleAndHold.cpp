#include "engine/ugens/UGSampleAndHold.h"

#include "engine/simd/SimdLevel.h"
#include "engine/ugens/UGHelpers.h"

#include <cmath>

#if defined(__SSE2__)
# include <xmmintrin.h>
#endif
#if defined(__x86_64__) || defined(__i386__)
# include <immintrin.h>
# define UGSAMPLEANDHOLD_WIDE_SCAN 1
// GCC 12 reports the deliberately undefined pass-through operand of some AVX-512 intrinsics.
# pragma GCC diagnostic push
# pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
# pragma GCC diagnostic ignored "-Wuninitialized"
namespace
{
// The rises of sixteen trigger samples at a time, each compared with the one before it (the
// first with before), for the groups of whole sixteens from i on: each group without a rise is
// written as held; the scan stops at the first group with one and returns its index, with before
// then holding the trigger sample ahead of it. All of a group's trigger samples are read before
// its output is written, as the four-sample loop reads them.
__attribute__ ((target ("avx512f"))) int holdUntilRiseAvx512 (const float* trigger, float* o, int i, int n,
                                                              float threshold, float held, float& before) noexcept
{
    const __m512 level = _mm512_set1_ps (threshold);
    const __m512 value = _mm512_set1_ps (held);
    __m512 last = _mm512_set1_ps (before);
    for (; i + 16 <= n; i += 16)
    {
        const __m512 g = _mm512_loadu_ps (trigger + i);
        // Lane 0 the sample before the group, lanes 1 to 15 the group's first fifteen.
        const __m512 previous =
            _mm512_castsi512_ps (_mm512_alignr_epi32 (_mm512_castps_si512 (g), _mm512_castps_si512 (last), 15));
        const __mmask16 rises =
            _mm512_cmp_ps_mask (previous, level, _CMP_LE_OS) & _mm512_cmp_ps_mask (g, level, _CMP_GT_OS);
        if (rises != 0)
            break;
        last = g;
        _mm512_storeu_ps (o + i, value);
    }
    before = _mm_cvtss_f32 (_mm512_castps512_ps128 (_mm512_permutexvar_ps (_mm512_set1_epi32 (15), last)));
    return i;
}
} // namespace
# pragma GCC diagnostic pop
#endif

UGSampleAndHold::UGSampleAndHold() noexcept
{
    numInputs = 2;
    numOutputs = 1;
}

void UGSampleAndHold::bindPorts()
{
    inputs.bind (0, signal);
    inputs.bind (1, trigger);
    outputs.bind (0, out);
}

bool UGSampleAndHold::configure() noexcept
{
    signalStride = inputs.stride (0);
    triggerStride = inputs.stride (1);
    const bool heldIsZero = std::fabs (held) <= silenceThreshold;

    kernel = Kernel::block;
    if (inputs.isConstant (1))
    {
        outputs.setConstant (0);
        kernel = Kernel::once;
        if (heldIsZero)
        {
            outputs.setZero (0);
            kernel = Kernel::skip;
        }
    }
    else if (inputs.isZero (0) && heldIsZero)
    {
        outputs.setZero (0);
        kernel = Kernel::skip;
    }

    if (inputs.isChanging (1) && ! inputs.isConstant (0))
        outputs.setChanging (0);
    return true;
}

void UGSampleAndHold::process (int n) noexcept
{
    if (kernel == Kernel::skip)
    {
        outputs.skip (0);
    }
    else if (kernel == Kernel::once)
    {
        // A constant trigger cannot cross: no sampling, and the previous trigger stays as it was.
        outputs.writeConstant (0, held);
    }
    else
    {
        float* o = out;
        int i = 0;
#if defined(__SSE2__)
        // Rises are looked for four samples at a time from SSE2 on, and stretches without one
        // sixteen at a time at AVX-512; all ways write the same floats.
        const auto simdLevel = activeSimdLevel();
        if (triggerStride == 1 && simdLevel >= SimdLevel::sse2)
        {
            // The rises of four trigger samples at once: each compared with the one before it,
            // kept in a register, since the output may share the trigger's buffer.
            const __m128 level = _mm_set1_ps (threshold);
            __m128 before = _mm_set1_ps (previousTrigger);
# if UGSAMPLEANDHOLD_WIDE_SCAN
            const bool wide = simdLevel >= SimdLevel::avx512;
# endif
            for (; i + 4 <= n; i += 4)
            {
# if UGSAMPLEANDHOLD_WIDE_SCAN
                // Stretches without a rise sixteen samples at a time, up to the group with one.
                if (wide && (i & 15) == 0 && i + 16 <= n)
                {
                    float last = _mm_cvtss_f32 (before);
                    const int next = holdUntilRiseAvx512 (trigger, o, i, n, threshold, held, last);
                    before = _mm_set1_ps (last);
                    i = next;
                    if (i + 4 > n)
                        break;
                }
# endif
                const __m128 g = _mm_loadu_ps (trigger + i);
                const __m128 previous = _mm_move_ss (_mm_shuffle_ps (g, g, _MM_SHUFFLE (2, 1, 0, 3)), before);
                const int rises =
                    _mm_movemask_ps (_mm_and_ps (_mm_cmple_ps (previous, level), _mm_cmpgt_ps (g, level)));
                before = _mm_shuffle_ps (g, g, _MM_SHUFFLE (3, 3, 3, 3));
                if (rises == 0)
                {
                    _mm_storeu_ps (o + i, _mm_set1_ps (held));
                    continue;
                }
                for (int k = 0; k < 4; ++k)
                {
                    if (((rises >> k) & 1) != 0)
                        held = signal[(i + k) * signalStride];
                    o[i + k] = held;
                }
            }
            previousTrigger = _mm_cvtss_f32 (before);
            trigger += i;
            signal += i * signalStride;
        }
#endif
        for (; i < n; ++i)
            o[i] = step();
        out = o + n;
    }
}

void UGSampleAndHold::handleEvent (const EngineEvent& event) noexcept
{
    if (event.type == EngineEvent::value)
        threshold = event.floatValue;
}

void UGSampleAndHold::deactivate() noexcept
{
    held = 0.0f;
    previousTrigger = 0.0f;
}
