#include "engine/ugens/UGDelay.h"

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
