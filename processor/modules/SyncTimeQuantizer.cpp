#include "processor/modules/SyncTimeQuantizer.h"

#include "processor/modules/ProductModules.h"
#include "processor/tables/GridQuantise.h"

#include <cmath>

SyncTimeQuantizer::SyncTimeQuantizer() noexcept
{
    numInputs = 2;
    numOutputs = 1;
}

void SyncTimeQuantizer::bindPorts()
{
    inputs.bind (0, in[0]);
    inputs.bind (1, in[1]);
    outputs.bind (0, out);
}

bool SyncTimeQuantizer::configure() noexcept
{
    stride[0] = inputs.stride (0);
    stride[1] = inputs.stride (1);
    constantOutput = stride[0] == 0 && stride[1] == 0;
    if (constantOutput)
        outputs.setConstant (0);
    return true;
}

void SyncTimeQuantizer::process (int n) noexcept
{
    const float* scale = in[0];
    const float* value = in[1];
    const float g = grid;
    const float nSteps = steps;

    if (constantOutput)
    {
        outputs.writeConstant (0, *scale * 16.0f * (g * std::floor (*value * nSteps + 0.5f)));
        return;
    }

    const int s0 = stride[0], s1 = stride[1];
    for (int i = 0; i < n; ++i, scale += s0, value += s1)
        *out++ = *scale * 16.0f * (g * std::floor (*value * nSteps + 0.5f));
}

void SyncTimeQuantizer::handleEvent (const EngineEvent& event) noexcept
{
    // A step of 0 would make the step count infinite and an infinite step no count at all; no
    // grid of the table comes near either.
    if (event.type == productMessage::syncGrid && event.floatValue > 0.0f && std::isfinite (event.floatValue))
    {
        grid = event.floatValue;
        steps = stepsPerWholeNote (grid);
    }
}
