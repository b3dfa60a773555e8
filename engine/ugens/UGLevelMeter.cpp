#include "engine/ugens/UGLevelMeter.h"

#include "engine/graph/AudioEngine.h"
#include "engine/ugens/UGHelpers.h"

#include <atomic>
#include <cmath>

UGLevelMeter::UGLevelMeter() noexcept
{
    numInputs = 1;
    alwaysActive = true;
}

bool UGLevelMeter::configure() noexcept
{
    stride = inputs.stride (0);
    return true;
}

void UGLevelMeter::process (int n) noexcept
{
    if (clipHold > 0)
        clipHold -= n;

    // Starting from the published clip byte keeps an acknowledgement by the reader in force.
    float peak = meter.peak.load (std::memory_order_relaxed);
    uint8_t clip = meter.clip.load (std::memory_order_relaxed);
    const int32_t oneSecond = truncateSaturating (engine->getSampleRate());

    // A silent or constant input still runs the loop so that the peak keeps decaying.
    const float* x = in;
    for (int i = 0; i < n; ++i, x += stride)
    {
        const float e = std::fabs (*x);
        if (e >= peak)
            peak = e;
        else
            peak *= 0.9999f;
        if (e > 1.0f)
        {
            clipHold = oneSecond;
            clip = 1;
        }
    }
    in = x;

    meter.peak.store (peak);
    std::atomic_thread_fence (std::memory_order_seq_cst);
    meter.clip.store (clipHold > 0 ? clip : uint8_t { 0 });
    std::atomic_thread_fence (std::memory_order_seq_cst);
}

void UGLevelMeter::reset() noexcept
{
    meter.peak.store (0.0f);
    std::atomic_thread_fence (std::memory_order_seq_cst);
    meter.clip.store (0);
    std::atomic_thread_fence (std::memory_order_seq_cst);
    clipHold = 0;
}
