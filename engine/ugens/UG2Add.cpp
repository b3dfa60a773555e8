/*
 * Adds input 0 to input 1, or to the constant set by a value event when input 1 is unconnected.
 * configure() chooses member-function kernels for process() and tick() from whether each input is
 * connected, zero or constant, and flags the output to match. The kernels advance the input
 * pointers by count times stride and the output pointer by count, so the next sub-block or tick
 * continues where the last one stopped.
 */
#include "engine/ugens/UG2Add.h"

#include "engine/ugens/BlockKernels.h"
#include "engine/ugens/UGHelpers.h"

#include <cmath>

UG2Add::UG2Add() noexcept
{
    numInputs = 2;
    numOutputs = 1;
}

void UG2Add::bindPorts()
{
    inputs.bind (0, in0);
    inputs.bind (1, in1);
    outputs.bind (0, out);
}

bool UG2Add::configure() noexcept
{
    stride0 = inputs.stride (0);
    stride1 = inputs.stride (1);
    const bool zero0 = inputs.isZero (0);
    const bool zero1 = inputs.isZero (1);

    if (inputs.isConnected (1))
    {
        // Two silent inputs give silence, and two constant inputs give a constant that is computed
        // as a single sample.
        if (zero0 && zero1)
        {
            outputs.setZero (0);
            processKernel = &UG2Add::processNothing;
            tickKernel = &UG2Add::tickZero;
        }
        else if (inputs.isConstant (0) && inputs.isConstant (1))
        {
            outputs.setConstant (0);
            processKernel = &UG2Add::processSumOnce;
            tickKernel = &UG2Add::tickSum;
        }
        else
        {
            // When one input is zero the sum equals the other input, so that input is copied
            // instead of added.
            processKernel = zero0 ? &UG2Add::processCopy1 : zero1 ? &UG2Add::processCopy0 : &UG2Add::processSum;
            tickKernel = &UG2Add::tickSum;
        }
        if (inputs.isChanging (0) || inputs.isChanging (1))
            outputs.setChanging (0);
    }
    else
    {
        // The constant counts as silent when its magnitude is at or below silenceThreshold.
        // Together with a zero input 0 it gives silence.
        if (zero0 && std::fabs (constant) <= silenceThreshold)
        {
            outputs.setZero (0);
            processKernel = &UG2Add::processNothing;
            tickKernel = &UG2Add::tickZero;
        }
        else if (inputs.isConstant (0))
        {
            outputs.setConstant (0);
            processKernel = &UG2Add::processPlusConstantOnce;
            tickKernel = &UG2Add::tickPlusConstant;
        }
        else
        {
            processKernel = &UG2Add::processPlusConstant;
            tickKernel = &UG2Add::tickPlusConstant;
        }
        if (inputs.isChanging (0))
            outputs.setChanging (0);
    }
    return true;
}

void UG2Add::handleEvent (const EngineEvent& event) noexcept
{
    if (event.type == EngineEvent::value)
        constant = event.floatValue;
}

void UG2Add::processNothing (int) noexcept { outputs.skip (0); }

void UG2Add::processSumOnce (int) noexcept { outputs.writeConstant (0, *in0 + *in1); }

void UG2Add::processSum (int n) noexcept
{
    // One loop per stride pair, so that each is a plain element-wise sum the compiler widens.
    const float* a = in0;
    const float* b = in1;
    float* o = out;
    // A stride of 0 marks a constant port holding one value, so that value is added to every
    // element of the other input. For example, with stride0 = 0 and *a = 2, each o[i] = b[i] + 2.
    if (stride0 != 0 && stride1 != 0)
        blockKernels::add (o, a, b, n);
    else if (stride0 == 0)
        blockKernels::addConstant (o, b, *a, n); // a sum of two floats does not depend on their order
    else
        blockKernels::addConstant (o, a, *b, n);
    // n * stride is 0 for a constant port, so its pointer stays on its single value.
    in0 = a + n * stride0;
    in1 = b + n * stride1;
    out = o + n;
}

void UG2Add::processCopy0 (int n) noexcept
{
    copyBuffer (out, in0, static_cast<size_t> (n) * sizeof (float));
    in0 += n * stride0;
    out += n;
}

void UG2Add::processCopy1 (int n) noexcept
{
    copyBuffer (out, in1, static_cast<size_t> (n) * sizeof (float));
    in1 += n * stride1;
    out += n;
}

void UG2Add::processPlusConstantOnce (int) noexcept { outputs.writeConstant (0, *in0 + constant); }

void UG2Add::processPlusConstant (int n) noexcept
{
    // Input 0 is read contiguously here, as the kernel takes no stride.
    blockKernels::addConstant (out, in0, constant, n);
    in0 += n * stride0;
    out += n;
}

void UG2Add::tickZero() noexcept { *out++ = 0.0f; }

// Produces one sample per call and steps each input by its own stride.
void UG2Add::tickSum() noexcept
{
    *out++ = *in0 + *in1 + tickOffset;
    in0 += stride0;
    in1 += stride1;
}

void UG2Add::tickPlusConstant() noexcept
{
    *out++ = *in0 + constant + tickOffset;
    in0 += stride0;
}
