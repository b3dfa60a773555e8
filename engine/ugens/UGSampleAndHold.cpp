#include "engine/ugens/UGSampleAndHold.h"

#include "engine/ugens/UGHelpers.h"

#include <cmath>

#if defined(__SSE2__)
# include <xmmintrin.h>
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
        if (triggerStride == 1)
        {
            // The rises of four trigger samples at once: each compared with the one before it,
            // kept in a register, since the output may share the trigger's buffer.
            const __m128 level = _mm_set1_ps (threshold);
            __m128 before = _mm_set1_ps (previousTrigger);
            for (; i + 4 <= n; i += 4)
            {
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
