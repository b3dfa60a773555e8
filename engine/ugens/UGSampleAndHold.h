#pragma once

#include "engine/graph/Module.h"

/**
    Holds a sample of input 0 whenever input 1 (the trigger) rises through a threshold set by a
    value event. The held value survives a reset; only deactivation clears it.
*/
class UGSampleAndHold final : public Module
{
public:
    UGSampleAndHold() noexcept;

    void bindPorts() override;
    /** [audio thread] */
    bool configure() noexcept override;
    /** [audio thread] */
    void process (int n) noexcept override;
    /** [audio thread] Samples one step whatever the output flags. */
    void tick() noexcept override { *out++ = step(); }
    /** [audio thread] Type 12 sets the threshold. */
    void handleEvent (const EngineEvent& event) noexcept override;
    /** [audio thread] */
    void deactivate() noexcept override;

private:
    float step() noexcept
    {
        const float s = *signal;
        const float g = *trigger;
        if (previousTrigger <= threshold && g > threshold)
            held = s;
        previousTrigger = g;
        signal += signalStride;
        trigger += triggerStride;
        return held;
    }

    // What process() does, chosen by configure() so that it need not read the output's flags.
    enum class Kernel : uint8_t
    {
        skip,
        once,
        block
    };

    const float* signal = nullptr;
    const float* trigger = nullptr;
    float* out = nullptr;
    int signalStride = 1;
    int triggerStride = 1;
    float held = 0.0f;
    float previousTrigger = 0.0f;
    float threshold = 0.0f;
    Kernel kernel = Kernel::block;
};
