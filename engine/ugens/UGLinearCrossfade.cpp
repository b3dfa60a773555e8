/*
 * Mixes input A and input B as A + m (B - A), where m is the position input plus the offset,
 * limited to [0, 1] by mixPosition. configure records each input's stride, marks the output silent
 * when both A and B are silent, and marks it changing when any input changes. process skips a
 * silent output and hands a held position (stride 0) to processHeldPosition. Otherwise it mixes
 * sample by sample and saves the advanced cursors for the next sub-block.
 */
#include "engine/ugens/UGLinearCrossfade.h"

#include "engine/ugens/UGHelpers.h"

#include <cmath>

UGLinearCrossfade::UGLinearCrossfade() noexcept
{
    numInputs = 3;
    numOutputs = 1;
}

void UGLinearCrossfade::bindPorts()
{
    inputs.bind (0, inA);
    inputs.bind (1, inB);
    inputs.bind (2, inPosition);
    outputs.bind (0, out);
}

bool UGLinearCrossfade::configure() noexcept
{
    strideA = inputs.stride (0);
    strideB = inputs.stride (1);
    stridePosition = inputs.stride (2);
    // Silence needs both A and B silent: with one live input, a position away from its far end
    // still passes part of it.
    if (inputs.isZero (0) && inputs.isZero (1))
        outputs.setZero (0);
    if (inputs.isChanging (0) || inputs.isChanging (1) || inputs.isChanging (2))
        outputs.setChanging (0);
    return true;
}

namespace
{
// o[i] = g * x[i], or one product for the whole block where the stride is 0; returns x moved past
// the block.
const float* scaleOrFill (float* o, float g, const float* x, int stride, int n) noexcept
{
    if (stride == 0)
    {
        fillBuffer (o, g * *x, n);
        return x;
    }
    for (int i = 0; i < n; ++i)
        o[i] = g * x[i];
    return x + n;
}
} // namespace

void UGLinearCrossfade::process (int n) noexcept
{
    if (outputs[0].zero)
    {
        outputs.skip (0);
        return;
    }
    if (stridePosition == 0)
    {
        processHeldPosition (n);
        return;
    }

    const float* a = inA;
    const float* b = inB;
    const float* p = inPosition;
    float* o = out;
    const float off = offset;
    for (int i = 0; i < n; ++i, a += strideA, b += strideB, p += stridePosition)
    {
        const float m = mixPosition (*p, off);
        o[i] = *a + m * (*b - *a);
    }
    inPosition = p;
    inA = a;
    inB = b;
    out = o + n;
}

// One mix position for the sub-block. Strides are 0 (one value for the sub-block, so one product
// for every sample) or 1, in loops of their own, which the compiler widens.
void UGLinearCrossfade::processHeldPosition (int n) noexcept
{
    const float* a = inA;
    const float* b = inB;
    float* o = out;
    const float m = mixPosition (*inPosition, offset);
    // With A silent, a + m * (b - a) reduces to m * b, so one product per sample is enough; B
    // silent gives (1 - m) * a in the same way.
    if (inputs.isZero (0))
    {
        b = scaleOrFill (o, m, b, strideB, n);
    }
    else if (inputs.isZero (1))
    {
        a = scaleOrFill (o, 1.0f - m, a, strideA, n);
    }
    else if (std::fabs (m) <= silenceThreshold)
    {
        passThrough (inA, out, strideA, n);
        return;
    }
    else if (std::fabs (m - 1.0f) <= silenceThreshold)
    {
        passThrough (inB, out, strideB, n);
        return;
    }
    else if (strideA == 1 && strideB == 1)
    {
        for (int i = 0; i < n; ++i)
            o[i] = a[i] + m * (b[i] - a[i]);
        a += n;
        b += n;
    }
    else
    {
        for (int i = 0; i < n; ++i, a += strideA, b += strideB)
            o[i] = *a + m * (*b - *a);
    }
    inA = a;
    inB = b;
    out = o + n;
}

void UGLinearCrossfade::handleEvent (const EngineEvent& event) noexcept
{
    if (event.type == EngineEvent::value)
        offset = event.floatValue;
}
