#include "engine/ugens/UGInertiaV.h"

#include "engine/graph/AudioEngine.h"
#include "engine/ugens/UGHelpers.h"

#include <cmath>

bool UGInertiaV::configure() noexcept
{
    ownBuffer = chainId >= 0 && engine != nullptr && engine->isVoiceBatching();
    outputConstant = outputZero = false;
    if (glide == atTarget || (restartPending && (jumpFirst || firstBlock)))
    {
        outputs.setConstant (0);
        outputConstant = true;
        current = target;
        if (std::fabs (target) <= silenceThreshold)
        {
            outputs.setZero (0);
            outputZero = true;
        }
    }

    // The step is read only while gliding, and every glide is configured before it is processed.
    if (glide == atTarget)
        return true;

    const float t = target > current ? riseMs : fallMs;
    const float sampleRate = engine->getSampleRate();
    if (std::fabs (t) <= silenceThreshold)
        step = distance;
    else if (timeMode == 0)
        step = distance / (sampleRate / 1000.0f * t);
    else
        step = 1.0f / (t * distance / 1000.0f) / sampleRate;
    return true;
}

void UGInertiaV::process (int n) noexcept
{
    if (restartPending)
    {
        if (jumpFirst || firstBlock)
        {
            current = target;
            glide = atTarget;
        }
        firstBlock = false;
        restartPending = false;
    }

    // The output cursor is the member out: writing through it directly spares the loads of
    // the port table, which most sub-blocks would do for one sample.
    // At the target, with no restart pending and no event to come (an event clears steady for the
    // module), every coming sub-block would configure and write just this one.
    if (outputZero)
    {
        ++out;
        steady = ownBuffer && glide == atTarget;
        return;
    }
    if (outputConstant)
    {
        *out++ = current;
        steady = ownBuffer && glide == atTarget;
        return;
    }

    // Each sample carries the value before its step, so the first sample after an event still
    // carries the old value.
    float v = current;
    float* o = out;
    for (int i = 0; i < n; ++i)
    {
        o[i] = v;
        if (glide == atTarget)
            continue;
        v += step;
        if ((glide == rising && v >= target) || (glide == falling && v <= target))
        {
            v = target;
            glide = atTarget;
            step = 0.0f;
        }
    }
    current = v;
    out = o + n;
}

void UGInertiaV::reAim() noexcept
{
    glide = target > current ? rising : target < current ? falling : atTarget;
    distance = target - current;
}

void UGInertiaV::handleEvent (const EngineEvent& event) noexcept
{
    steady = false;
    switch (event.type)
    {
        case EngineEvent::value:
            target = event.floatValue;
            reAim();
            break;
        case EngineEvent::riseTime:
            riseMs = event.getRiseFallTime();
            reAim();
            break;
        case EngineEvent::fallTime:
            fallMs = event.getRiseFallTime();
            reAim();
            break;
        case EngineEvent::timeMode:
            timeMode = event.getTimeMode();
            reAim();
            break;
        case EngineEvent::jumpFirst:
            jumpFirst = event.getJumpFirst();
            break;
        default:
            break;
    }
}
