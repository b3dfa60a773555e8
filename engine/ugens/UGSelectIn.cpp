/*
 * Outputs, sample by sample, input A while the selector is below 0.5, and otherwise input B or,
 * when input 1 is unconnected, the value from the last value event. configure() caches the strides
 * and sets the output's flags; process() then takes the cheapest path those flags allow. Each path
 * moves the input pointers on by n times their strides, so the next sub-block resumes where this
 * one stopped.
 */
#include "engine/ugens/UGSelectIn.h"

UGSelectIn::UGSelectIn() noexcept
{
    numInputs = 3;
    numOutputs = 1;
}

void UGSelectIn::bindPorts()
{
    inputs.bind (0, inA);
    inputs.bind (1, inB);
    inputs.bind (2, inSelector);
    outputs.bind (0, out);
}

bool UGSelectIn::configure() noexcept
{
    strideA = inputs.stride (0);
    strideB = inputs.stride (1);
    strideSelector = inputs.stride (2);
    useValue = ! inputs.isConnected (1);

    // Both sources zero makes the output zero, whatever the selector says.
    if (! useValue && inputs.isZero (0) && inputs.isZero (1))
        outputs.setZero (0);
    else if (inputs.isConstant (0) && inputs.isConstant (1) && inputs.isConstant (2))
        outputs.setConstant (0);
    if (inputs.isChanging (0))
        outputs.setChanging (0);
    return true;
}

void UGSelectIn::process (int n) noexcept
{
    const auto& port = outputs[0];
    if (port.zero)
    {
        outputs.skip (0);
        return;
    }

    if (port.constant)
    {
        // The constant path reads only the first sample of each input.
        const float v = *inSelector < 0.5f ? *inA : (useValue ? value : *inB);
        outputs.writeConstant (0, v);
        return;
    }

    // A selector of stride 0 picks one source for the whole sub-block.
    if (strideSelector == 0)
    {
        // One selection for the whole sub-block: a copy, or a fill for a constant or the value.
        const bool selectA = *inSelector < 0.5f;
        if (! selectA && useValue)
        {
            fillBuffer (out, value, n);
        }
        else
        {
            // A reference, so that advancing source moves the member pointer itself.
            const float*& source = selectA ? inA : inB;
            const int stride = selectA ? strideA : strideB;
            if (stride == 0)
                fillBuffer (out, *source, n);
            else
                copyBuffer (out, source, static_cast<size_t> (n) * sizeof (float));
            // With stride 0 this adds nothing, so a constant source stays on its single sample.
            source += n * stride;
        }
        out += n;
        return;
    }

    const float* a = inA;
    const float* b = inB;
    const float* s = inSelector;
    float* o = out;
    const float v = value;
    // Input B is not read here, so inB is left where it was.
    if (useValue)
    {
        for (int i = 0; i < n; ++i, a += strideA, s += strideSelector)
            o[i] = *s < 0.5f ? *a : v;
    }
    else
    {
        for (int i = 0; i < n; ++i, a += strideA, b += strideB, s += strideSelector)
            o[i] = *s < 0.5f ? *a : *b;
    }
    inA = a;
    inB = b;
    inSelector = s;
    out = o + n;
}

void UGSelectIn::handleEvent (const EngineEvent& event) noexcept
{
    if (event.type == EngineEvent::value)
        value = event.floatValue;
}
