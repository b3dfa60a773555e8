/*
 * Divides input 0 by input 1. An unconnected input 0 or input 1 is replaced by the constant set by
 * a value event. configure() handles three cases (constant over input 1, input 0 over constant,
 * and input over input) and in each picks silent, once-per-block or per-sample kernels, flagging
 * the output to match. The once-per-block and per-tick paths go through guardedOnce and
 * guardedTick, which give 0 for a denominator whose magnitude is at or below silenceThreshold. The
 * block loops call quotient().
 */
#include "engine/ugens/UG2Divide.h"

#include "engine/ugens/UGHelpers.h"

#include <cmath>

UG2Divide::UG2Divide() noexcept
{
    numInputs = 2;
    numOutputs = 1;
}

void UG2Divide::bindPorts()
{
    inputs.bind (0, in0);
    inputs.bind (1, in1);
    outputs.bind (0, out);
}

bool UG2Divide::configure() noexcept
{
    stride0 = inputs.stride (0);
    stride1 = inputs.stride (1);

    if (! inputs.isConnected (0))
    {
        // A silent denominator makes the guarded result 0, so the output is flagged zero and
        // skipped.
        if (inputs.isZero (1))
        {
            outputs.setZero (0);
            processKernel = &UG2Divide::processNothing;
            tickKernel = &UG2Divide::tickZero;
        }
        else
        {
            tickKernel = &UG2Divide::tickConstantOver;
            // The tick kernel is the same whether the denominator is constant or not; only the
            // block kernel differs.
            if (inputs.isConstant (1))
            {
                outputs.setConstant (0);
                processKernel = &UG2Divide::processConstantOverOnce;
            }
            else
            {
                processKernel = &UG2Divide::processConstantOver;
            }
        }
        if (inputs.isChanging (1))
            outputs.setChanging (0);
    }
    else if (! inputs.isConnected (1))
    {
        // A near-zero constant denominator would be guarded to 0, and a silent numerator gives 0
        // in any case, so either one silences the output.
        if (std::fabs (constant) <= silenceThreshold || inputs.isZero (0))
        {
            outputs.setZero (0);
            processKernel = &UG2Divide::processNothing;
            tickKernel = &UG2Divide::tickZero;
        }
        else
        {
            tickKernel = &UG2Divide::tickOverConstant;
            if (inputs.isConstant (0))
            {
                outputs.setConstant (0);
                processKernel = &UG2Divide::processOverConstantOnce;
            }
            else
            {
                processKernel = &UG2Divide::processOverConstant;
            }
        }
        if (inputs.isChanging (0))
            outputs.setChanging (0);
    }
    else
    {
        // With both inputs connected, a zero numerator or a zero denominator makes every result 0.
        if (inputs.isZero (0) || inputs.isZero (1))
        {
            outputs.setZero (0);
            processKernel = &UG2Divide::processNothing;
            tickKernel = &UG2Divide::tickZero;
        }
        else
        {
            tickKernel = &UG2Divide::tickQuotient;
            if (inputs.isConstant (0) && inputs.isConstant (1))
            {
                outputs.setConstant (0);
                processKernel = &UG2Divide::processQuotientOnce;
            }
            else
            {
                processKernel = &UG2Divide::processQuotient;
            }
        }
        if (inputs.isChanging (0) || inputs.isChanging (1))
            outputs.setChanging (0);
    }
    return true;
}

void UG2Divide::handleEvent (const EngineEvent& event) noexcept
{
    if (event.type == EngineEvent::value)
        constant = event.floatValue;
}

float UG2Divide::guardedOnce (float numerator, float denominator) noexcept
{
    // The test uses <=, so a denominator exactly at the threshold also gives 0. With denominator 0
    // the result is 0 instead of an infinity or a NaN.
    return std::fabs (denominator) <= silenceThreshold ? 0.0f : numerator / denominator;
}

float UG2Divide::guardedTick (float numerator, float denominator) noexcept
{
    // tickOffset is added only to a real quotient; the guarded case stays at exactly 0.
    return std::fabs (denominator) <= silenceThreshold ? 0.0f : numerator / denominator + tickOffset;
}

void UG2Divide::processNothing (int) noexcept { outputs.skip (0); }

// A constant denominator yields one constant quotient, written once for the whole block.
void UG2Divide::processConstantOverOnce (int) noexcept { outputs.writeConstant (0, guardedOnce (constant, *in1)); }

void UG2Divide::processConstantOver (int n) noexcept
{
    const float* b = in1;
    const float c = constant;
    float* o = out;
    // A stride of 0 keeps reading the same denominator. Pointers are stored back so the next
    // sub-block resumes from here.
    for (int i = 0; i < n; ++i, b += stride1)
        o[i] = quotient (c, *b);
    in1 = b;
    out = o + n;
}

void UG2Divide::processOverConstantOnce (int) noexcept { outputs.writeConstant (0, guardedOnce (*in0, constant)); }

void UG2Divide::processOverConstant (int n) noexcept
{
    const float* a = in0;
    const float c = constant;
    float* o = out;
    // The constant numerator and denominator roles are swapped here: each input 0 sample is
    // divided by the constant.
    for (int i = 0; i < n; ++i, a += stride0)
        o[i] = quotient (*a, c);
    in0 = a;
    out = o + n;
}

void UG2Divide::processQuotientOnce (int) noexcept { outputs.writeConstant (0, guardedOnce (*in0, *in1)); }

void UG2Divide::processQuotient (int n) noexcept
{
    const float* a = in0;
    const float* b = in1;
    float* o = out;
    // Both inputs advance by their own strides, so either one can be constant while the other
    // varies.
    for (int i = 0; i < n; ++i, a += stride0, b += stride1)
        o[i] = quotient (*a, *b);
    in0 = a;
    in1 = b;
    out = o + n;
}

void UG2Divide::tickZero() noexcept { *out++ = 0.0f; }

void UG2Divide::tickConstantOver() noexcept
{
    *out++ = guardedTick (constant, *in1);
    in1 += stride1;
}

void UG2Divide::tickOverConstant() noexcept
{
    *out++ = guardedTick (*in0, constant);
    in0 += stride0;
}

void UG2Divide::tickQuotient() noexcept
{
    *out++ = guardedTick (*in0, *in1);
    in0 += stride0;
    in1 += stride1;
}
