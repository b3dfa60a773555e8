/*
 * Clamps one input between a lower and an upper bound set by events. configure chooses to skip the
 * output, write one clamped value, or clamp a whole block, and process follows that choice. tick
 * clamps one sample and steps by the input stride.
 */
#include "engine/ugens/UGBounds.h"

#include "engine/ugens/BlockKernels.h"
#include "engine/ugens/UGHelpers.h"

UGBounds::UGBounds() noexcept
{
    numInputs = 1;
    numOutputs = 1;
}

void UGBounds::bindPorts()
{
    inputs.bind (0, in);
    outputs.bind (0, out);
}

bool UGBounds::configure() noexcept
{
    stride = inputs.stride (0);
    // Silence stays silence only where the clamp of 0 is 0; otherwise it becomes a constant bound.
    if (inputs.isZero (0) && lowerBound <= 0.0f && 0.0f <= upperBound)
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

void UGBounds::process (int n) noexcept
{
    // The kernel choice uses the bounds as they were at configure; a bound changed in between
    // alters the clamped values but not whether the output is skipped.
    if (kernel == Kernel::skip)
    {
        outputs.skip (0);
    }
    else if (kernel == Kernel::once)
    {
        outputs.writeConstant (0, clamp (*in, lowerBound, upperBound));
    }
    else
    {
        // A non-constant output comes from a per-sample input: stride 1.
        blockKernels::clamp (out, in, lowerBound, upperBound, n);
        in += n * stride;
        out += n;
    }
}

void UGBounds::tick() noexcept
{
    *out++ = clamp (*in, lowerBound, upperBound) + tickOffset;
    in += stride;
}

void UGBounds::handleEvent (const EngineEvent& event) noexcept
{
    // Each event sets only its own bound, and other event types are ignored.
    if (event.type == EngineEvent::upperBound)
        upperBound = event.getUpperBound();
    else if (event.type == EngineEvent::lowerBound)
        lowerBound = event.getLowerBound();
}
