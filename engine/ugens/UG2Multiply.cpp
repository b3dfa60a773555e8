/*
 * Multiplies input 0 by input 1, or by a constant gain when input 1 is unconnected. configure
 * picks one process kernel and one tick kernel from the inputs' zero, constant and changing flags,
 * and process and tick only call through those member pointers. So configure must run again
 * whenever the flags or the gain change. Each block kernel moves the inputs on by n times their
 * strides and the output on by n, which leaves them at the start of the next sub-block.
 */
#include "engine/ugens/UG2Multiply.h"

#include "engine/ugens/BlockKernels.h"
#include "engine/ugens/UGHelpers.h"

#include <cmath>

namespace
{
void multiplyBlock (float* dst, const float* a, const float* b, int n) noexcept
{
    blockKernels::multiply (dst, a, b, n);
}

void scaleBlock (float* dst, const float* a, float gain, int n) noexcept { blockKernels::scale (dst, a, gain, n); }

// A gain within silenceThreshold of one counts as exactly one, so the scaled kernels copy the
// block instead of multiplying it.
bool isUnity (float g) noexcept { return std::fabs (g - 1.0f) <= silenceThreshold; }
} // namespace

UG2Multiply::UG2Multiply() noexcept
{
    numInputs = 2;
    numOutputs = 1;
}

void UG2Multiply::bindPorts()
{
    inputs.bind (0, in0);
    inputs.bind (1, in1);
    outputs.bind (0, out);
}

bool UG2Multiply::configure() noexcept
{
    stride0 = inputs.stride (0);
    stride1 = inputs.stride (1);

    // Here the tick kernel is always the plain product, so per-sample ticks still compute it even
    // when the block path skips the output.
    if (inputs.isConnected (1))
    {
        tickKernel = &UG2Multiply::tickProduct;
        if (inputs.isZero (0) || inputs.isZero (1))
        {
            outputs.setZero (0);
            processKernel = &UG2Multiply::processNothing;
        }
        else if (inputs.isConstant (0) && inputs.isConstant (1))
        {
            outputs.setConstant (0);
            processKernel = &UG2Multiply::processProductOnce;
        }
        else
        {
            // With one constant operand, its value is read once per call and used as a gain over
            // the other input's block.
            processKernel = inputs.isConstant (0) ? &UG2Multiply::processScaledBy0
                : inputs.isConstant (1)           ? &UG2Multiply::processScaledBy1
                                                  : &UG2Multiply::processProduct;
            if (inputs.isChanging (0) || inputs.isChanging (1))
                outputs.setChanging (0);
        }
    }
    else
    {
        // A gain within silenceThreshold of zero silences the output just as a silent input 0
        // does.
        const bool constantIsZero = std::fabs (constant) <= silenceThreshold;
        if (inputs.isZero (0) || constantIsZero)
        {
            outputs.setZero (0);
            processKernel = &UG2Multiply::processNothing;
            tickKernel = &UG2Multiply::tickZero;
        }
        else if (inputs.isConstant (0))
        {
            outputs.setConstant (0);
            processKernel = &UG2Multiply::processTimesConstantOnce;
            tickKernel = &UG2Multiply::tickTimesConstant;
        }
        else
        {
            processKernel = isUnity (constant) ? &UG2Multiply::processCopy0 : &UG2Multiply::processTimesConstant;
            tickKernel = &UG2Multiply::tickTimesConstant;
        }
        // With a zero gain the output never changes, even when input 0 does.
        if (inputs.isChanging (0) && ! constantIsZero)
            outputs.setChanging (0);
    }
    return true;
}

void UG2Multiply::handleEvent (const EngineEvent& event) noexcept
{
    // The kernels read the new gain at once, but the choice between zero, copy and scale changes
    // only at the next configure.
    if (event.type == EngineEvent::value)
        constant = event.floatValue;
}

void UG2Multiply::processNothing (int) noexcept { outputs.skip (0); }

void UG2Multiply::processProductOnce (int) noexcept { outputs.writeConstant (0, *in0 * *in1); }

// Input 0 is constant here, so its pointer stays put and only input 1 and the output move on; a
// gain of 1 copies input 1's n floats unchanged.
void UG2Multiply::processScaledBy0 (int n) noexcept
{
    const float g = *in0;
    if (isUnity (g))
        copyBuffer (out, in1, static_cast<size_t> (n) * sizeof (float));
    else
        scaleBlock (out, in1, g, n);
    in1 += n * stride1;
    out += n;
}

void UG2Multiply::processScaledBy1 (int n) noexcept
{
    const float g = *in1;
    if (isUnity (g))
        copyBuffer (out, in0, static_cast<size_t> (n) * sizeof (float));
    else
        scaleBlock (out, in0, g, n);
    in0 += n * stride0;
    out += n;
}

void UG2Multiply::processProduct (int n) noexcept
{
    multiplyBlock (out, in0, in1, n);
    in0 += n * stride0;
    in1 += n * stride1;
    out += n;
}

void UG2Multiply::processTimesConstantOnce (int) noexcept { outputs.writeConstant (0, *in0 * constant); }

void UG2Multiply::processTimesConstant (int n) noexcept
{
    scaleBlock (out, in0, constant, n);
    in0 += n * stride0;
    out += n;
}

void UG2Multiply::processCopy0 (int n) noexcept
{
    copyBuffer (out, in0, static_cast<size_t> (n) * sizeof (float));
    in0 += n * stride0;
    out += n;
}

void UG2Multiply::tickZero() noexcept { *out++ = 0.0f; }

void UG2Multiply::tickProduct() noexcept
{
    *out++ = *in0 * *in1 + tickOffset;
    in0 += stride0;
    in1 += stride1;
}

void UG2Multiply::tickTimesConstant() noexcept
{
    *out++ = *in0 * constant + tickOffset;
    in0 += stride0;
}
