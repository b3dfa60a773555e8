#pragma once

#include "engine/graph/Module.h"
#include "engine/graph/Pitch.h"

#include <cmath>

/**
    A phase driven by a pitch signal on input 0 (converted with the engine's pitch function), with
    hard sync: whenever the sync signal on input 1 falls, as a master phase does when it wraps, the
    phase restarts at the sync value. Output 1 is the increment per sample.
*/
class UGPhasorTuned final : public Module
{
public:
    UGPhasorTuned() noexcept;

    void bindPorts() override;
    /** [audio thread] Takes the engine's current pitch function. */
    int beginBlock() noexcept override;
    /** [audio thread] */
    bool configure() noexcept override;
    /** [audio thread] */
    void process (int n) noexcept override { (this->*processKernel) (n); }
    /** [audio thread] */
    void tick() noexcept override;
    /** [not audio thread] */
    void setSampleRate (float rate) override;
    /** [audio thread] Takes no messages. */
    void handleEvent (const EngineEvent&) noexcept override {}
    /** [audio thread] The phase restarts at 0.5. */
    void reset() noexcept override { phase = 0.5f; }

private:
    using ProcessKernel = void (UGPhasorTuned::*) (int) noexcept;

    template <bool pitchConstant, bool syncConstant>
    void processKernelFor (int n) noexcept;

    void updateIncrement (float pitch) noexcept
    {
        if (std::abs (lastPitch - pitch) > 0.00004f)
        {
            lastPitch = pitch;
            const float inc = pitchFunction (pitch) * inverseSampleRate;
            increment = inc > 0.5f ? 0.5f : inc;
        }
    }

    bool tickReadsPitch = true;
    ProcessKernel processKernel = nullptr;
    float phase = 0.5f;
    PitchFunction pitchFunction = &pitchToFrequency;
    const float* in0 = nullptr;
    const float* in1 = nullptr;
    float* out0 = nullptr;
    float* out1 = nullptr;
    int stride0 = 1;
    int stride1 = 1;
    float lastPitch = -100.0f;
    float lastSync = 0.0f;
    float inverseSampleRate = 0.0f;
    float increment = 0.0f;
};
