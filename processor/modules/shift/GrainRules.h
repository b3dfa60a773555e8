#pragma once

#include "processor/modules/FastPow2.h"
#include "processor/modules/ShiftModule.h"

#include <cmath>

namespace shiftKernels
{
// Below this a depth or a shift counts as none: the grains then skip the per-32-sample ratio.
constexpr float noDepth = 0.00004f;
} // namespace shiftKernels

// Inlined into the block loop so that the grain, a local there, stays in registers.
template <bool Filled>
#if defined(__GNUC__)
__attribute__ ((always_inline))
#endif
inline void
ShiftModule::Grain::renderFrom (float modValue, float& outLeft, float& outRight) noexcept
{
    float left, right;
    if constexpr (Filled)
        line->readStereoWrappedFilled (position, left, right);
    else
        line->readStereoWrapped (position, left, right);
    left += 1.0e-8f;
    right += 1.0e-8f;
    const float h = advance (modValue);
    outLeft = left * h;
    outRight = right * h;
}

#if defined(__GNUC__)
__attribute__ ((always_inline))
#endif
inline float
ShiftModule::Grain::advance (float modValue) noexcept
{
    if (std::fabs (modDepthCents) <= shiftKernels::noDepth)
    {
        position += currentRatio;
    }
    else
    {
        if (--modCountdown <= 0)
        {
            modCountdown = 32;
            modRatio = ratioOf (modDepthCents * modValue + shiftCents);
        }
        position += modRatio;
    }
    const auto length = static_cast<float> (line->getCapacity());
    if (position >= length)
        position -= length;

    float h = 0.0f;
    switch (state)
    {
        case fadingIn:
            oscSin -= oscStep * oscCos;
            oscCos += oscStep * oscSin;
            h = 0.5f - 0.5f * oscCos;
            elapsedMs += msPerSample;
            if (elapsedMs >= fadeMs)
                state = holding;
            break;

        case holding:
            h = 1.0f;
            elapsedMs += msPerSample;
            if (elapsedMs >= lengthMs - fadeMs)
            {
                oscCos = -1.0f;
                oscSin = 0.0f;
                state = fadingOut;
            }
            break;

        case fadingOut:
            oscSin -= oscStep * oscCos;
            oscCos += oscStep * oscSin;
            h = 0.5f - 0.5f * oscCos;
            elapsedMs += msPerSample;
            if (elapsedMs >= lengthMs)
                state = idle;
            break;

        default:
            break;
    }

    return h;
}
