/*
 * Publishes the host transport on five outputs, re-reading it in every configure(). Both ramps
 * start at the transport's values on the first configure() after construction or reset(). Once a
 * smoothing event has arrived, each configure() retargets the ramps, and an output counts as
 * constant only while its ramp is idle. process() then writes either the transport value or one
 * ramp step per sample.
 */
#include "engine/ugens/UGState.h"

#include "engine/graph/AudioEngine.h"

#include <cmath>

void UGState::Ramp::setTarget (float t) noexcept
{
    target = t;
    const float difference = t - current;
    // A target within 0.00004 counts as reached: the ramp idles and current is left unchanged.
    if (std::fabs (difference) <= 0.00004f)
    {
        state = idle;
        increment = 0.0f;
    }
    else if (t > current)
    {
        state = rising;
        increment = step;
    }
    else
    {
        state = falling;
        increment = -step;
    }
}

void UGState::Ramp::setStep (float s) noexcept
{
    step = s;
    // A new step keeps the direction of a glide already under way.
    if (state == rising)
        increment = s;
    else if (state == falling)
        increment = -s;
}

void UGState::bindPorts()
{
    for (int i = 0; i < 5; ++i)
        outputs.bind (i, out[i]);
}

bool UGState::configure() noexcept
{
    const auto& transport = engine->getTransport();
    tempo = transport.bpm;
    // For example, 120 bpm gives 120 / 15 = 8 sixteenths per second, so 1000 / 8 = 125 ms.
    sixteenthMs = 1000.0f / (tempo / 15.0f);
    playing = transport.playing ? 1.0f : 0.0f;
    recording = transport.recording ? 1.0f : 0.0f;
    sampleRate = engine->getSampleRate();

    if (needsInitialisation)
    {
        // Without this jump the first glide would start from 0.
        tempoRamp.jumpTo (tempo);
        sixteenthRamp.jumpTo (sixteenthMs);
        needsInitialisation = false;
    }

    if (smoothingOn)
    {
        tempoRamp.setTarget (tempo);
        tempoConstant = tempoRamp.state == Ramp::idle;
        sixteenthRamp.setTarget (sixteenthMs);
        sixteenthConstant = sixteenthRamp.state == Ramp::idle;
    }
    else
    {
        // The ramps are left untouched and both outputs carry the transport's values.
        tempoConstant = sixteenthConstant = true;
    }

    if (tempoConstant)
        outputs.setConstant (0);
    if (sixteenthConstant)
        outputs.setConstant (1);
    for (int i = 2; i < 5; ++i)
        outputs.setConstant (i);
    return true;
}

void UGState::process (int n) noexcept
{
    // A constant output carries the transport's value itself, not the ramp's.
    if (tempoConstant)
        outputs.writeConstant (0, tempo);
    else
        for (int i = 0; i < n; ++i)
            *out[0]++ = tempoRamp.next();

    if (sixteenthConstant)
        outputs.writeConstant (1, sixteenthMs);
    else
        for (int i = 0; i < n; ++i)
            *out[1]++ = sixteenthRamp.next();

    outputs.writeConstant (2, playing);
    outputs.writeConstant (3, recording);
    outputs.writeConstant (4, sampleRate);
}

void UGState::handleEvent (const EngineEvent& event) noexcept
{
    if (event.type != EngineEvent::smoothing)
        return;
    smoothingOn = true;
    tempoRamp.setStep (event.getSmoothing());
    sixteenthRamp.setStep (event.getSmoothing());
}
