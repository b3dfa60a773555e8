#include "engine/ugens/UGCopy.h"

#include "engine/ugens/UGHelpers.h"

UGCopy::UGCopy() noexcept
{
    numInputs = 1;
    numOutputs = 1;
}

void UGCopy::bindPorts()
{
    inputs.bind (0, in);
    outputs.bind (0, out);
}

bool UGCopy::configure() noexcept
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

void UGCopy::process (int n) noexcept
{
    const auto& port = outputs[0];
    if (port.zero)
    {
        outputs.skip (0);
    }
    else if (port.constant)
    {
        outputs.writeConstant (0, *in);
    }
    else
    {
        copyBuffer (out, in, static_cast<size_t> (n) * sizeof (float));
        in += n;
        out += n;
    }
}

void UGCopy::tick() noexcept
{
    *out++ = *in + tickOffset;
    in += stride;
}
