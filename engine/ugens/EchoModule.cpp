/*
 * Runs a feedback delay over the ring owned by DelayLineModule. configure() caches the strides,
 * points the interpolator at the ring and sets the output's silence flags. process() reads the
 * delayed sample, outputs it, and then stores the input plus that sample times the gain at the
 * write slot.
 */
#include "engine/ugens/EchoModule.h"

EchoModule::EchoModule() noexcept
{
    numInputs = 3;
    numOutputs = 1;
    wantsSampleRate = true;
}

void EchoModule::bindPorts()
{
    inputs.bind (0, in0);
    inputs.bind (1, in1);
    inputs.bind (2, in2);
    outputs.bind (0, out0);
}

bool EchoModule::configure() noexcept
{
    stride0 = inputs.stride (0);
    stride1 = inputs.stride (1);
    stride2 = inputs.stride (2);
    // Reads the ring's current length and pointer, so it must follow any setSampleRate() that
    // reallocated the ring.
    interpolator.setTable (static_cast<int> (length), buffer, nullptr);
    outputs.setChanging (0);
    // Sound on input 0 marks the ring as written, so reset() will clear it. With silent input and
    // a clear ring, the output can be flagged zero.
    if (! inputs.isZero (0))
        bufferClear = false;
    else if (bufferClear)
        outputs.setZero (0);
    if (buffer == nullptr)
        outputs.setZero (0);
    return true;
}

void EchoModule::process (int n) noexcept
{
    // A clear ring fed with silence can only produce zeros, so the whole block is skipped.
    if (buffer == nullptr || bufferClear)
    {
        outputs.skip (0);
        return;
    }

    const float ringLength = length;
    float position = writePosition;
    const float* x = in0;
    const float* time = in1;
    const float* gain = in2;
    float* out = out0;

    if (inputs.isConstant (1) && inputs.isConstant (2))
    {
        // With constant time and gain, the delay in samples is worked out once per block instead
        // of once per sample.
        const float d = delaySamples (*time);
        const float g = *gain;
        for (int i = 0; i < n; ++i)
        {
            const float y = interpolator.readWrapped (wrapReadPosition (position - d, ringLength));
            *out++ = y;
            // Positions are always whole numbers below the ring length, so the cast indexes the
            // ring exactly.
            buffer[static_cast<int> (position)] = y * g + *x;
            x += stride0;
            position = nextPosition (position, ringLength);
        }
    }
    else
    {
        for (int i = 0; i < n; ++i)
        {
            const float d = delaySamples (*time);
            const float g = *gain;
            time += stride1;
            gain += stride2;
            const float y = interpolator.readWrapped (wrapReadPosition (position - d, ringLength));
            *out++ = y;
            buffer[static_cast<int> (position)] = y * g + *x;
            x += stride0;
            position = nextPosition (position, ringLength);
        }
    }

    writePosition = position;
    in0 = x;
    in1 = time;
    in2 = gain;
    out0 = out;
}
