/*
 * Keeps its input silent until a gate-on, then raises a gain by step per sample up to 1 and passes
 * the input unchanged after that. handleEvent() changes only the state and the fade time;
 * configure() turns the fade time into step and marks the output zero while closed, and process()
 * runs the ramp.
 */
#include "engine/ugens/UGFadeIn.h"

#include "engine/graph/AudioEngine.h"
#include "engine/ugens/UGHelpers.h"

UGFadeIn::UGFadeIn() noexcept
{
    numInputs = 1;
    numOutputs = 1;
}

void UGFadeIn::bindPorts()
{
    inputs.bind (0, in);
    outputs.bind (0, out);
}

bool UGFadeIn::configure() noexcept
{
    stride = inputs.stride (0);
    if (state == closed)
        outputs.setZero (0);
    previousState = state;
    step = fadeStepPerSample (fadeMs, engine->getSampleRate());
    return true;
}

void UGFadeIn::process (int n) noexcept
{
    if (outputs[0].zero)
    {
        outputs.skip (0);
        return;
    }

    if (state == open)
    {
        passThrough (in, out, stride, n);
        return;
    }

    const float* x = in;
    float* o = out;
    for (int i = 0; i < n; ++i, x += stride)
    {
        if (state == opening)
        {
            gain += step;
            // Clamped so the ramp ends at exactly unity: with gain 0.9 and step 0.2 the next value
            // is 1.0, and the rest of the block takes the open branch.
            if (gain >= 1.0f)
            {
                gain = 1.0f;
                state = open;
            }
            o[i] = gain * *x;
        }
        else if (state == open)
        {
            o[i] = *x;
        }
        else
        {
            o[i] = 0.0f;
        }
    }
    in = x;
    out = o + n;
}

void UGFadeIn::handleEvent (const EngineEvent& event) noexcept
{
    if (event.type == EngineEvent::gate)
    {
        previousState = state;
        if (event.getGate())
            state = opening;
    }
    else if (event.type == EngineEvent::attackTime)
    {
        fadeMs = event.getAttackTime();
    }
}
