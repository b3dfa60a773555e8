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
    if (inputs.isZero (0) && inputs.isZero (1))
        outputs.setZero (0);
    if (inputs.isChanging (0) || inputs.isChanging (1) || inputs.isChanging (2))
        outputs.setChanging (0);
    return true;
}

void UGLinearCrossfade::copyOrFill (const float*& source, int sourceStride, int n) noexcept
{
    if (sourceStride == 0)
        fillBuffer (out, *source, n);
    else
        copyBuffer (out, source, static_cast<size_t> (n) * sizeof (float));
    source += n * sourceStride;
}

void UGLinearCrossfade::process (int n) noexcept
{
    if (outputs[0].zero)
    {
        outputs.skip (0);
        return;
    }

    const float* a = inA;
    const float* b = inB;
    float* o = out;

    if (stridePosition == 0)
    {
        const float m = mixPosition (*inPosition, offset);
        // Strides are 0 (one value for the sub-block, so one product for every sample) or 1, in
        // loops of their own, which the compiler widens.
        if (inputs.isZero (0))
        {
            if (strideB == 0)
            {
                fillBuffer (o, m * *b, n);
            }
            else
            {
                for (int i = 0; i < n; ++i)
                    o[i] = m * b[i];
                b += n;
            }
        }
        else if (inputs.isZero (1))
        {
            const float g = 1.0f - m;
            if (strideA == 0)
            {
                fillBuffer (o, g * *a, n);
            }
            else
            {
                for (int i = 0; i < n; ++i)
                    o[i] = g * a[i];
                a += n;
            }
        }
        else if (std::fabs (m) <= silenceThreshold)
        {
            copyOrFill (inA, strideA, n);
            out += n;
            return;
        }
        else if (std::fabs (m - 1.0f) <= silenceThreshold)
        {
            copyOrFill (inB, strideB, n);
            out += n;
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
    }
    else
    {
        const float* p = inPosition;
        const float off = offset;
        for (int i = 0; i < n; ++i, a += strideA, b += strideB, p += stridePosition)
        {
            const float m = mixPosition (*p, off);
            o[i] = *a + m * (*b - *a);
        }
        inPosition = p;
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
