/*
 * Forwards input 0 to its output, with configure() turning the input's zero, constant and changing
 * flags into the same output flags and a kernel. process() then skips, writes one sample or copies
 * n samples. tick() moves one sample per call by the input stride.
 */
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
    // A zero flag takes precedence over a constant one.
    if (inputs.isZero (0))
    {
        outputs.setZero (0);
        kernel = Kernel::skip;
    }
    else if (inputs.isConstant (0))
    {
        outputs.setConstant (0);
        kernel = Kernel::once;
    }
    else
    {
        kernel = Kernel::block;
    }
    if (inputs.isChanging (0))
        outputs.setChanging (0);
    return true;
}

void UGCopy::process (int n) noexcept
{
    if (kernel == Kernel::skip)
    {
        outputs.skip (0);
    }
    else if (kernel == Kernel::once)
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
