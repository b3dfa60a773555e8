/*
 * Advances a phase by a pitch-derived increment each sample, wrapping at 1 and restarting at the
 * sync value whenever the sync input drops. configure picks one of four template kernels by which
 * inputs are constant; process calls it through a member pointer, and tick handles one sample. The
 * pitch function is refreshed from the engine at binding and every block.
 */
#include "engine/ugens/UGPhasorTuned.h"

#include "engine/graph/AudioEngine.h"

UGPhasorTuned::UGPhasorTuned() noexcept
{
    numInputs = 2;
    numOutputs = 2;
    wantsBlockHooks = true;
    wantsSampleRate = true;
    // Gives processKernel a callable target from construction on; configure replaces it.
    processKernel = &UGPhasorTuned::processKernelFor<false, false>;
}

void UGPhasorTuned::bindPorts()
{
    inputs.bind (0, in0);
    inputs.bind (1, in1);
    outputs.bind (0, out0);
    outputs.bind (1, out1);
    pitchFunction = engine->getPitchFunction();
}

int UGPhasorTuned::beginBlock() noexcept
{
    pitchFunction = engine->getPitchFunction();
    return 1;
}

void UGPhasorTuned::setSampleRate (float rate)
{
    inverseSampleRate = 1.0f / rate;
    // The next updateIncrement then recomputes with the new rate, unless the pitch is within
    // 0.00004 of -100.
    lastPitch = -100.0f;
}

bool UGPhasorTuned::configure() noexcept
{
    stride0 = inputs.stride (0);
    stride1 = inputs.stride (1);
    const bool pitchConstant = inputs.isConstant (0);
    const bool syncConstant = inputs.isConstant (1);
    if (pitchConstant)
        outputs.setConstant (1);
    outputs.setChanging (0);

    if (pitchConstant)
        processKernel =
            syncConstant ? &UGPhasorTuned::processKernelFor<true, true> : &UGPhasorTuned::processKernelFor<true, false>;
    else
        processKernel = syncConstant ? &UGPhasorTuned::processKernelFor<false, true>
                                     : &UGPhasorTuned::processKernelFor<false, false>;
    // The next tick reads the pitch even if it is constant; after that, tick keeps reading only
    // when stride0 is nonzero.
    tickReadsPitch = true;
    return true;
}

template <bool pitchConstant, bool syncConstant>
void UGPhasorTuned::processKernelFor (int n) noexcept
{
    if constexpr (pitchConstant)
    {
        updateIncrement (*in0);
        outputs.writeConstant (1, increment);
    }

    float p = phase;
    const float* pitch = in0;
    const float* sync = in1;
    float* o0 = out0;
    float* o1 = out1;
    float previousSync = lastSync;

    for (int i = 0; i < n; ++i)
    {
        if constexpr (! pitchConstant)
        {
            updateIncrement (*pitch);
            pitch += stride0;
            o1[i] = increment;
        }

        if constexpr (! syncConstant)
        {
            const float s = *sync;
            // A fall such as 0.98 then 0.01 restarts the phase at 0.01 before this sample is
            // written.
            if (previousSync > s)
                p = s;
            previousSync = s;
            sync += stride1;
        }

        o0[i] = p;
        p += increment;
        if (p >= 1.0f)
            p -= 1.0f;
    }

    // A constant sync signal cannot fall, but its value is where the next fall is measured from.
    lastSync = syncConstant ? *in1 : previousSync;
    phase = p;
    in0 = pitch;
    in1 = sync;
    out0 = o0 + n;
    if constexpr (! pitchConstant)
        out1 = o1 + n;
}

void UGPhasorTuned::tick() noexcept
{
    if (tickReadsPitch)
    {
        updateIncrement (*in0);
        tickReadsPitch = stride0 != 0;
    }
    in0 += stride0;

    const float s = *in1;
    // A sync input with stride 0 is never tested for a fall, as in the constant-sync kernels.
    if (stride1 != 0 && lastSync > s)
        phase = s;
    lastSync = s;
    in1 += stride1;

    *out0++ = phase;
    *out1++ = increment;
    phase += increment;
    if (phase >= 1.0f)
        phase -= 1.0f;
}
