#include "engine/ugens/UGSmoother.h"

#include "engine/ugens/UGHelpers.h"

#include <algorithm>
#include <cmath>
#include <cstring>

UGSmoother::UGSmoother() noexcept
{
    numInputs = 1;
    numOutputs = 1;
}

void UGSmoother::bindPorts()
{
    inputs.bind (0, in);
    outputs.bind (0, out);
}

bool UGSmoother::configure() noexcept
{
    stride = inputs.stride (0);
    if (inputs.isZero (0) && std::fabs (lastOutput) <= 0.00004f)
        outputs.setZero (0);
    else if (inputs.isChanging (0))
        outputs.setChanging (0);
    return true;
}

void UGSmoother::process (int n) noexcept
{
    // A zero output keeps the state: the filter resumes from it when the input returns.
    if (outputs[0].zero)
    {
        outputs.skip (0);
        return;
    }

    float s = state;
    const float c = coefficient;
    const float* x = in;
    float* o = out;
    if (stride == 0)
    {
        // A constant input: once a step leaves the state as it was (to the bit, so that the
        // two zeros and NaNs count as different), every later step does too, so the rest of
        // the block is that value.
        const float v = *x;
        int i = 0;
        while (i < n)
        {
            const float next = s + (v - s) * c + tickOffset;
            o[i++] = next;
            const bool settled = std::memcmp (&next, &s, sizeof next) == 0;
            s = next;
            if (settled)
                break;
        }
        std::fill (o + i, o + n, s);
    }
    else
    {
        for (int i = 0; i < n; ++i, x += stride)
        {
            s = s + (*x - s) * c + tickOffset;
            o[i] = s;
        }
    }
    state = s;
    lastOutput = s;
    in = x;
    out = o + n;
}

void UGSmoother::tick() noexcept
{
    state = state + (*in - state) * coefficient + tickOffset;
    lastOutput = state;
    *out++ = state;
    in += stride;
}

void UGSmoother::handleEvent (const EngineEvent& event) noexcept
{
    if (event.type == EngineEvent::smoothing)
        coefficient = event.getSmoothing();
}

void UGSmoother::reset() noexcept
{
    state = 0.0f;
    lastOutput = 0.0f;
}
