/*
 * Outputs the value from the last value event as a constant, flagged zero when it is near silence.
 */
#include "engine/ugens/UGStatic.h"

#include "engine/ugens/UGHelpers.h"

#include <cmath>

bool UGStatic::configure() noexcept
{
    outputs.setConstant (0);
    // The zero flag is set on top of the constant flag.
    if (std::fabs (value) <= silenceThreshold)
        outputs.setZero (0);
    return true;
}

void UGStatic::handleEvent (const EngineEvent& event) noexcept
{
    if (event.type == EngineEvent::value)
        value = event.floatValue;
}
