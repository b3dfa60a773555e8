/*
 * Passes its input at full gain while open; after a gate-off it lowers the gain by step per sample
 * to 0 and then stays silent. handleEvent() sets the state and the fade time, and process() runs
 * the ramp and may close the fade mid-block. For a voice it owns, configure() reports the
 * open-to-closing and to-closed changes to the engine by comparing against the state seen at the
 * previous configure.
 */
#include "engine/ugens/UGFadeOut.h"

#include "engine/graph/AudioEngine.h"
#include "engine/ugens/UGHelpers.h"

UGFadeOut::UGFadeOut() noexcept
{
    numInputs = 1;
    numOutputs = 1;
}

void UGFadeOut::bindPorts()
{
    inputs.bind (0, in);
    outputs.bind (0, out);
}

bool UGFadeOut::configure() noexcept
{
    stride = inputs.stride (0);

    if (ownsVoice)
    {
        // Changes that process() makes are reported only at the next configure(), because
        // previousState is updated just below.
        if (previousState == open && state == closing)
            engine->voiceReleasing (chainId);
        if ((previousState == open || previousState == closing) && state == closed)
        {
            voiceFinished = true;
            engine->voiceFinished (chainId);
        }
    }

    if (state == closed)
        outputs.setZero (0);
    previousState = state;
    step = fadeStepPerSample (fadeMs, engine->getSampleRate());
    return true;
}

void UGFadeOut::process (int n) noexcept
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
        if (state == closing)
        {
            const float g = gain - step;
            // The step that would reach or pass 0 closes the fade. With gain 0.25 and step 0.1 the
            // outputs are scaled by 0.15, then 0.05, and the third step gives silence.
            if (g <= 0.0f)
            {
                gain = 0.0f;
                state = closed;
                o[i] = 0.0f * *x;
            }
            else
            {
                gain = g;
                o[i] = g * *x;
            }
        }
        else
        {
            o[i] = 0.0f;
        }
    }
    in = x;
    out = o + n;
}

void UGFadeOut::handleEvent (const EngineEvent& event) noexcept
{
    switch (event.type)
    {
        case EngineEvent::ownsVoice:
            ownsVoice = event.getOwnsVoice();
            break;
        case EngineEvent::gate:
            previousState = state;
            if (event.getGate())
            {
                // An open fade passes the input at full gain, so the gain the last fade-out left
                // at 0 is restored; otherwise the next gate-off would close at once.
                voiceFinished = false;
                state = open;
                gain = 1.0f;
            }
            else
            {
                // A fade whose gain is already at zero closes at once instead of ramping.
                state = gain > 0.0f ? closing : closed;
            }
            break;
        case EngineEvent::releaseTime:
            fadeMs = event.getReleaseTime();
            break;
        default:
            break;
    }
}
