#include "engine/ugens/UGPhasorTempo.h"

#include "engine/graph/AudioEngine.h"
#include "engine/ugens/UGHelpers.h"

#include <algorithm>
#include <cmath>

UGPhasorTempo::UGPhasorTempo() noexcept
{
    numOutputs = 2;
    wantsBlockHooks = true;
    wantsSampleRate = true;
}

void UGPhasorTempo::bindPorts()
{
    outputs.bind (0, out0);
    outputs.bind (1, out1);
}

int UGPhasorTempo::beginBlock() noexcept
{
    if (resyncMode == 1 && engine->getTransport().playing)
        resyncRequested = true;
    sampleOffset = 0;
    return 1;
}

bool UGPhasorTempo::configure() noexcept
{
    const auto& transport = engine->getTransport();
    const double sampleRate = engine->getSampleRate();

    // A note length of zero (or a negative one) has no cycle: the phase holds until a valid
    // length arrives, and the resync that the change requested waits for it.
    if (numerator <= 0 || denominator <= 0)
    {
        increment = 0.0;
        if (transport.playing && ! previousPlaying)
            resyncRequested = true;
    }
    else
    {
        const double cycleQuarters = static_cast<double> (numerator) * 4.0 / static_cast<double> (denominator);
        increment = std::min (1.0 / (cycleQuarters * (sampleRate * 60.0 / static_cast<double> (transport.bpm))), 0.5);

        if (resyncRequested || (transport.playing && ! previousPlaying))
        {
            // The offset is scaled by the increment in cycles, not in quarter notes.
            const double position = transport.ppqPosition + increment * static_cast<double> (sampleOffset);
            const int32_t k = truncateOrIndefinite (static_cast<float> (position / cycleQuarters));
            const double within = std::clamp (position - static_cast<double> (k) * cycleQuarters, 0.0, cycleQuarters);
            const double targetPhase = within / cycleQuarters;
            const bool drifted = std::fabs (phase - targetPhase) >= 0.03125;
            if (resyncMode == 1 ? drifted : (drifted || resyncRequested))
                phase = targetPhase;
            resyncRequested = false;
        }
    }

    previousPlaying = transport.playing;
    outputs.setChanging (0);
    outputs.setConstant (1);
    sampleOffset += engine->getSubBlockLength();
    return true;
}

void UGPhasorTempo::process (int n) noexcept
{
    outputs.writeConstant (1, static_cast<float> (increment));
    double p = phase;
    const double inc = increment;
    float* o = out0;
    for (int i = 0; i < n; ++i)
    {
        o[i] = static_cast<float> (p);
        p += inc;
        if (p >= 1.0)
            p -= 1.0;
    }
    phase = p;
    out0 = o + n;
}

void UGPhasorTempo::handleEvent (const EngineEvent& event) noexcept
{
    switch (event.type)
    {
        case EngineEvent::syncNumerator:
            if (event.getSyncNumerator() != numerator)
                resyncRequested = true;
            numerator = event.getSyncNumerator();
            break;
        case EngineEvent::syncDenominator:
            if (event.getSyncDenominator() != denominator)
                resyncRequested = true;
            denominator = event.getSyncDenominator();
            break;
        case EngineEvent::resyncMode:
            if (resyncMode != 1 && event.getResyncMode() == 1)
                resyncRequested = true;
            resyncMode = event.getResyncMode();
            break;
        default:
            break;
    }
}
