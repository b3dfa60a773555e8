#include "engine/ugens/UGSampleAndHold.h"

#include "engine/ugens/UGHelpers.h"

#include <cmath>

UGSampleAndHold::UGSampleAndHold() noexcept
{
    numInputs = 2;
    numOutputs = 1;
}

void UGSampleAndHold::bindPorts()
{
    inputs.bind (0, signal);
    inputs.bind (1, trigger);
    outputs.bind (0, out);
}

bool UGSampleAndHold::configure() noexcept
{
    signalStride = inputs.stride (0);
    triggerStride = inputs.stride (1);
    const bool heldIsZero = std::fabs (held) <= silenceThreshold;

    if (inputs.isConstant (1))
    {
        outputs.setConstant (0);
        if (heldIsZero)
            outputs.setZero (0);
    }
    else if (inputs.isZero (0) && heldIsZero)
    {
        outputs.setZero (0);
    }

    if (inputs.isChanging (1) && ! inputs.isConstant (0))
        outputs.setChanging (0);
    return true;
}

void UGSampleAndHold::process (int n) noexcept
{
    const auto& port = outputs[0];
    if (port.zero)
    {
        outputs.skip (0);
    }
    else if (port.constant)
    {
        // A constant trigger cannot cross: no sampling, and the previous trigger stays as it was.
        outputs.writeConstant (0, held);
    }
    else
    {
        float* o = out;
        for (int i = 0; i < n; ++i)
            o[i] = step();
        out = o + n;
    }
}

void UGSampleAndHold::handleEvent (const EngineEvent& event) noexcept
{
    if (event.type == EngineEvent::value)
        threshold = event.floatValue;
}

void UGSampleAndHold::deactivate() noexcept
{
    held = 0.0f;
    previousTrigger = 0.0f;
}
