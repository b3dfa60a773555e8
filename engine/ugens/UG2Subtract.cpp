/*
 * Subtracts input 1 from input 0, using the constant operand in place of whichever input is
 * unconnected, with input 0 checked first. configure picks a block kernel and a tick kernel from
 * the connection, zero and constant flags, and process and tick just call them. The block kernels
 * step each input by its stride through local copies of the pointers and store them back at the
 * end. This way the next sub-block continues where this one stopped.
 */
#include "engine/ugens/UG2Subtract.h"

#include "engine/ugens/UGHelpers.h"

#include <cmath>

UG2Subtract::UG2Subtract() noexcept
{
    numInputs = 2;
    numOutputs = 1;
}

void UG2Subtract::bindPorts()
{
    inputs.bind (0, in0);
    inputs.bind (1, in1);
    outputs.bind (0, out);
}

bool UG2Subtract::configure() noexcept
{
    stride0 = inputs.stride (0);
    stride1 = inputs.stride (1);
    // Computed once up front because two of the three branches need it.
    const bool constantIsZero = std::fabs (constant) <= silenceThreshold;

    if (! inputs.isConnected (0))
    {
        // With both inputs unconnected this rule still applies: c minus silence.
        tickKernel = &UG2Subtract::tickConstantMinus;
        // The output is silent only when both operands are; a silent input 1 with constant 0.5
        // still gives a constant 0.5.
        if (inputs.isZero (1) && constantIsZero)
        {
            outputs.setZero (0);
            processKernel = &UG2Subtract::processNothing;
            tickKernel = &UG2Subtract::tickZero;
        }
        else if (inputs.isConstant (1))
        {
            // For example, constant 0.5 and a constant input 1 of 0.2 write the single value 0.3
            // for the whole sub-block.
            outputs.setConstant (0);
            processKernel = &UG2Subtract::processConstantMinusOnce;
        }
        else
        {
            processKernel = &UG2Subtract::processConstantMinus;
        }
        if (inputs.isChanging (1))
            outputs.setChanging (0);
    }
    else if (! inputs.isConnected (1))
    {
        tickKernel = &UG2Subtract::tickMinusConstant;
        if (inputs.isZero (0) && constantIsZero)
        {
            outputs.setZero (0);
            processKernel = &UG2Subtract::processNothing;
            tickKernel = &UG2Subtract::tickZero;
        }
        else if (inputs.isConstant (0))
        {
            outputs.setConstant (0);
            processKernel = &UG2Subtract::processMinusConstantOnce;
        }
        else
        {
            // Subtracting a zero constant leaves input 0 unchanged, so its block is copied rather
            // than looped over.
            processKernel = constantIsZero ? &UG2Subtract::processCopy0 : &UG2Subtract::processMinusConstant;
        }
        if (inputs.isChanging (0))
            outputs.setChanging (0);
    }
    else
    {
        tickKernel = &UG2Subtract::tickDifference;
        // Only the all-silent case replaces this tick kernel; every other case ticks the plain
        // difference.
        if (inputs.isZero (0) && inputs.isZero (1))
        {
            outputs.setZero (0);
            processKernel = &UG2Subtract::processNothing;
            tickKernel = &UG2Subtract::tickZero;
        }
        else if (inputs.isConstant (0) && inputs.isConstant (1))
        {
            outputs.setConstant (0);
            processKernel = &UG2Subtract::processDifferenceOnce;
        }
        else
        {
            processKernel = &UG2Subtract::processDifference;
        }
        if (inputs.isChanging (0) || inputs.isChanging (1))
            outputs.setChanging (0);
    }
    return true;
}

void UG2Subtract::handleEvent (const EngineEvent& event) noexcept
{
    // The running kernels use the new value at once, while the zero, copy or once choice is made
    // again only at the next configure.
    if (event.type == EngineEvent::value)
        constant = event.floatValue;
}

void UG2Subtract::processNothing (int) noexcept { outputs.skip (0); }

void UG2Subtract::processConstantMinusOnce (int) noexcept { outputs.writeConstant (0, constant - *in1); }

void UG2Subtract::processConstantMinus (int n) noexcept
{
    const float* b = in1;
    const float c = constant;
    float* o = out;
    // The output is written contiguously by index while the input pointer steps by its own stride.
    for (int i = 0; i < n; ++i, b += stride1)
        o[i] = c - *b;
    in1 = b;
    out = o + n;
}

void UG2Subtract::processMinusConstantOnce (int) noexcept { outputs.writeConstant (0, *in0 - constant); }

void UG2Subtract::processMinusConstant (int n) noexcept
{
    const float* a = in0;
    const float c = constant;
    float* o = out;
    for (int i = 0; i < n; ++i, a += stride0)
        o[i] = *a - c;
    in0 = a;
    out = o + n;
}

void UG2Subtract::processCopy0 (int n) noexcept
{
    copyBuffer (out, in0, static_cast<size_t> (n) * sizeof (float));
    in0 += n * stride0;
    out += n;
}

void UG2Subtract::processDifferenceOnce (int) noexcept { outputs.writeConstant (0, *in0 - *in1); }

void UG2Subtract::processDifference (int n) noexcept
{
    const float* a = in0;
    const float* b = in1;
    float* o = out;
    // Both inputs keep their own strides, so a constant input with stride 0 is read as the same
    // value on every sample.
    for (int i = 0; i < n; ++i, a += stride0, b += stride1)
        o[i] = *a - *b;
    in0 = a;
    in1 = b;
    out = o + n;
}

void UG2Subtract::tickZero() noexcept { *out++ = 0.0f; }

void UG2Subtract::tickConstantMinus() noexcept
{
    *out++ = constant - *in1 + tickOffset;
    in1 += stride1;
}

void UG2Subtract::tickMinusConstant() noexcept
{
    *out++ = *in0 - constant + tickOffset;
    in0 += stride0;
}

void UG2Subtract::tickDifference() noexcept
{
    *out++ = *in0 - *in1 + tickOffset;
    in0 += stride0;
    in1 += stride1;
}
