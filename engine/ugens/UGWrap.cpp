#include "engine/ugens/UGWrap.h"

#include "engine/ugens/UGHelpers.h"

UGWrap::UGWrap() noexcept
{
    numInputs = 1;
    numOutputs = 1;
}

void UGWrap::bindPorts()
{
    inputs.bind (0, in);
    outputs.bind (0, out);
}

float UGWrap::fold (float x, float m) noexcept
{
    // Only the quotient is rounded to float; the remainder is formed in double (m times a 32-bit
    // quotient is exact there) and rounded once, so large quotients keep the remainder's digits.
    const int32_t q = truncateSaturating (x / m);
    const double r = static_cast<double> (x) - static_cast<double> (m) * static_cast<double> (q);
    const double mx = static_cast<double> (m) * static_cast<double> (x);
    return static_cast<float> (mx >= 0.0 ? r : r + static_cast<double> (m));
}

bool UGWrap::configure() noexcept
{
    stride = inputs.stride (0);
    if (inputs.isZero (0))
        outputs.setZero (0);
    else if (inputs.isConstant (0))
        outputs.setConstant (0);
    if (inputs.isChanging (0))
        outputs.setChanging (0);
    return true;
}

void UGWrap::process (int n) noexcept
{
    const auto& port = outputs[0];
    if (port.zero)
    {
        outputs.skip (0);
    }
    else if (port.constant)
    {
        outputs.writeConstant (0, fold (*in, modulus));
    }
    else
    {
        const float m = modulus;
        const float* x = in;
        float* o = out;
        for (int i = 0; i < n; ++i, x += stride)
            o[i] = fold (*x, m);
        in = x;
        out = o + n;
    }
}

void UGWrap::tick() noexcept
{
    *out++ = fold (*in, modulus);
    in += stride;
}

void UGWrap::handleEvent (const EngineEvent& event) noexcept
{
    if (event.type == EngineEvent::value)
        modulus = event.floatValue;
}
