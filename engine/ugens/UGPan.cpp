/*
 * Pans the signal on input 0 between two outputs. The position is input 1 plus an offset set by
 * value events, clamped to 0..1 and smoothed per sample. When the signal is zero, configure marks
 * both outputs zero and process only skips them. Otherwise process writes both gains from the
 * smoothed position, and switches to fixed gains once a constant pan has settled.
 */
#include "engine/ugens/UGPan.h"

#include <cmath>

UGPan::UGPan() noexcept
{
    numInputs = 2;
    numOutputs = 2;
}

void UGPan::bindPorts()
{
    inputs.bind (0, in0);
    inputs.bind (1, in1);
    outputs.bind (0, out0);
    outputs.bind (1, out1);
}

bool UGPan::configure() noexcept
{
    stride0 = inputs.stride (0);
    stride1 = inputs.stride (1);
    if (inputs.isZero (0))
    {
        outputs.setZero (0);
        outputs.setZero (1);
    }
    if ((inputs.isChanging (0) || inputs.isChanging (1)) && ! outputs[0].zero)
    {
        outputs.setChanging (0);
        outputs.setChanging (1);
    }
    return true;
}

void UGPan::process (int n) noexcept
{
    if (outputs[0].zero)
    {
        outputs.skip (0);
        outputs.skip (1);
        return;
    }

    const float* x = in0;
    float* left = out0;
    float* right = out1;
    int i = 0;

    if (! inputs.isConstant (1))
    {
        const float* pan = in1;
        for (; i < n; ++i)
        {
            // Each sample moves smoothedPan 0.005 of the way toward the clamped target. At p = 0
            // the gains are 1 and 0; at p = 0.5 both are 0.75.
            const float p = smoothingStep (target (*pan));
            pan += stride1;
            const float q = 1.0f - p;
            *left++ = *x * (1.0f - p * p);
            *right++ = *x * (1.0f - q * q);
            x += stride0;
        }
        in1 = pan;
    }
    else
    {
        const float c = target (*in1);
        float p = smoothingStep (c);
        // Glide until a step lands within 0.00004 of the target, then hold two fixed gains.
        for (; i < n && std::fabs (p - c) > 0.00004f; ++i)
        {
            const float q = 1.0f - p;
            *left++ = *x * (1.0f - p * p);
            *right++ = *x * (1.0f - q * q);
            x += stride0;
            p = smoothingStep (c);
        }
        // The fixed gains use the target c itself, not the last smoothed step, so the held output
        // sits exactly on the pan law for c.
        const float q = 1.0f - c;
        const float leftGain = 1.0f - c * c;
        const float rightGain = 1.0f - q * q;
        for (; i < n; ++i)
        {
            *left++ = *x * leftGain;
            *right++ = *x * rightGain;
            x += stride0;
        }
    }

    in0 = x;
    out0 = left;
    out1 = right;
}

void UGPan::handleEvent (const EngineEvent& event) noexcept
{
    if (event.type == EngineEvent::value)
        panOffset = event.floatValue;
}
