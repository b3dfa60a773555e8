#pragma once

#include "processor/modules/FastPow2.h"
#include "processor/modules/ShiftModule.h"
#include "processor/modules/shift/Lanes.h"

#include <cmath>

/**
    The rules of one grain, each written once: the step of the read position with its wrap at
    the line's end, the countdown to the next modulated ratio, the step of the elapsed time, the
    time at which a state ends, and the envelope's rotating oscillator with its gain. Every route
    through a block takes its grains' course from these: Grain::advance() sample by sample, the
    groups of four through it, and the runs with two grains side by side in the lanes of a
    Lanes4 (see Lanes.h for why the lanes give the float's bits). A change to a rule here is a
    change to every route.
*/
namespace shiftKernels
{
#if defined(__GNUC__)
# define SHIFT_RULE __attribute__ ((always_inline)) inline
#else
# define SHIFT_RULE inline
#endif

// Below this a depth or a shift counts as none: the grains then skip the per-32-sample ratio.
constexpr float noDepth = 0.00004f;
// A modulated grain takes a new ratio every this many samples.
constexpr int modulationPeriod = 32;
// The envelope's gain while a grain holds.
constexpr float holdGain = 1.0f;

/** Whether a grain with this depth follows the modulation signal. */
SHIFT_RULE bool isModulated (float depthCents) noexcept { return ! (std::fabs (depthCents) <= noDepth); }

/** Counts a modulated grain's countdown down by a sample; true when a new ratio is due now, and
    then the countdown starts over. */
SHIFT_RULE bool ratioDue (int& countdown) noexcept
{
    if (--countdown <= 0)
    {
        countdown = modulationPeriod;
        return true;
    }
    return false;
}

/** The shift in cents that a modulated grain's ratio is taken from. */
template <typename V>
SHIFT_RULE V modulatedCents (V depthCents, V modValue, V shiftCents) noexcept
{
    return depthCents * modValue + shiftCents;
}

/** The read position one sample on; one that reaches the line's end starts over from its start.
    Without Wraps, for stretches known to stay short of the end. */
template <bool Wraps = true, typename V>
SHIFT_RULE V stepPosition (V position, V ratio, V lineEnd) noexcept
{
    position = position + ratio;
    if constexpr (Wraps)
    {
        const auto past = position >= lineEnd;
        if (anyLane (past))
            position = position - onlyWhere (past, lineEnd);
    }
    return position;
}

/** The time since the start one sample on. */
template <typename V>
SHIFT_RULE V stepTime (V elapsedMs, V msPerSample) noexcept
{
    return elapsedMs + msPerSample;
}

/** The time since the start at which a grain leaves the state it is in (idle never ends). */
SHIFT_RULE float stateEndMs (int state, float fadeMs, float lengthMs) noexcept
{
    using Grain = ShiftModule::Grain;
    return state == Grain::fadingIn ? fadeMs : (state == Grain::holding ? lengthMs - fadeMs : lengthMs);
}

/** One step of the envelope's rotating oscillator (two multiplies instead of a cosine). */
template <typename V>
SHIFT_RULE void stepOscillator (V& oscSin, V& oscCos, V oscStep) noexcept
{
    oscSin = oscSin - oscStep * oscCos;
    oscCos = oscCos + oscStep * oscSin;
}

/** The raised-cosine gain of a fading grain from its oscillator's cosine. */
template <typename V>
SHIFT_RULE V fadeGain (V oscCos) noexcept
{
    return V (0.5f) - V (0.5f) * oscCos;
}

/** The oscillator step that turns half a cycle over a fade of fadeMs. */
SHIFT_RULE float oscillatorStep (float fadeMs, float sampleRate) noexcept
{
    constexpr float twoPi = 6.28318548f;
    return (500.0f / fadeMs) * twoPi / sampleRate;
}

/** A grain's state after the one it leaves; the fade-out starts from full gain. */
SHIFT_RULE void enterNextState (ShiftModule::Grain& g) noexcept
{
    using Grain = ShiftModule::Grain;
    if (g.state == Grain::fadingIn)
        g.state = Grain::holding;
    else if (g.state == Grain::holding)
    {
        g.oscCos = -1.0f;
        g.oscSin = 0.0f;
        g.state = Grain::fadingOut;
    }
    else
        g.state = Grain::idle;
}

#undef SHIFT_RULE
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
    using namespace shiftKernels;
    float step = currentRatio;
    if (isModulated (modDepthCents))
    {
        if (ratioDue (modCountdown))
            modRatio = ratioOf (modulatedCents (modDepthCents, modValue, shiftCents));
        step = modRatio;
    }
    position = stepPosition (position, step, static_cast<float> (line->getCapacity()));

    if (state == idle)
        return 0.0f;
    float h = holdGain;
    if (state != holding)
    {
        stepOscillator (oscSin, oscCos, oscStep);
        h = fadeGain (oscCos);
    }
    elapsedMs = stepTime (elapsedMs, msPerSample);
    if (elapsedMs >= stateEndMs (state, fadeMs, lengthMs))
        enterNextState (*this);
    return h;
}
