#include "engine/ugens/UGPhasorHz.h"

#include "engine/ugens/UGHelpers.h"

UGPhasorHz::UGPhasorHz() noexcept
{
    numInputs = 1;
    numOutputs = 2;
    wantsSampleRate = true;
}

void UGPhasorHz::bindPorts()
{
    inputs.bind (0, in);
    outputs.bind (0, out0);
    outputs.bind (1, out1);
}

void UGPhasorHz::setSampleRate (float rate)
{
    inverseSampleRate = 1.0f / rate;
    lastFrequency = -100.0f;
}

bool UGPhasorHz::configure() noexcept
{
    stride = inputs.stride (0);
    if (inputs.isConstant (0))
        outputs.setConstant (1);
    outputs.setChanging (0);
    // Inside a feedback cycle a constant frequency is read by the first tick only.
    tickReadsInput = true;
    return true;
}

void UGPhasorHz::process (int n) noexcept
{
    if (stride != 0)
    {
        float p = phase;
        const float* x = in;
        float* o0 = out0;
        float* o1 = out1;
        for (int i = 0; i < n; ++i, x += stride)
        {
            updateIncrement (*x);
            o0[i] = p;
            o1[i] = increment;
            p += increment;
            if (p >= 1.0f)
                p -= 1.0f;
        }
        phase = p;
        in = x;
        out0 = o0 + n;
        out1 = o1 + n;
        return;
    }

    updateIncrement (*in);
    outputs.writeConstant (1, increment);

    const float inc = increment;
    float* o = out0;
    if (phase + static_cast<float> (n) * inc < 1.0f)
    {
        float p = phase;
        for (int i = 0; i < n; ++i)
        {
            o[i] = p;
            p += inc;
        }
        phase = p;
        out0 = o + n;
        return;
    }

    // Runs up to each wrap, every sample computed from the run's starting phase so that rounding
    // does not accumulate across the run.
    int written = 0;
    while (written < n)
    {
        const float start = phase;
        int k = truncateSaturating ((1.0f - start) / inc);
        if (start + static_cast<float> (k) * inc < 1.0f)
            ++k;
        if (k < 1)
            k = 1; // only a non-finite phase gets here; it must not stall the loop
        if (k > n - written)
            k = n - written;
        for (int i = 0; i < k; ++i)
            o[written + i] = start + static_cast<float> (i) * inc;
        float p = start + static_cast<float> (k) * inc;
        if (p >= 1.0f)
            p -= 1.0f;
        phase = p;
        written += k;
    }
    out0 = o + n;
}

void UGPhasorHz::tick() noexcept
{
    if (tickReadsInput)
    {
        updateIncrement (*in);
        tickReadsInput = stride != 0;
    }
    in += stride;
    *out0++ = phase;
    *out1++ = increment;
    phase += increment;
    if (phase >= 1.0f)
        phase -= 1.0f;
}
