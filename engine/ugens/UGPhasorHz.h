#pragma once

#include "engine/graph/Module.h"

#include <cmath>

/**
    A phase rising from 0 towards 1 at the frequency on input 0 (hertz, its magnitude), with the
    per-sample increment (at most 0.5) on output 1. With a constant frequency the phase is written
    in runs between wraps, each computed from its starting phase.
*/
class UGPhasorHz final : public Module
{
public:
    UGPhasorHz() noexcept;

    void bindPorts() override;
    /** [audio thread] */
    bool configure() noexcept override;
    /** [audio thread] */
    void process (int n) noexcept override;
    /** [audio thread] */
    void tick() noexcept override;
    /** [not audio thread] */
    void setSampleRate (float rate) override;
    /** [audio thread] Takes no messages. */
    void handleEvent (const EngineEvent&) noexcept override {}

    /** [audio thread] Writes p, p + inc, (p + inc) + inc, ... to out[0 .. n - 1], each sum the
        float addition's, and returns the sum after the last: what adding inc sample by sample
        gives, computed in runs that need no chain of additions, sixteen samples at a time at the
        AVX-512 SIMD level (the same floats). */
    static float accumulate (float p, float inc, float* out, int n) noexcept;

private:
    void updateIncrement (float frequency) noexcept
    {
        if (std::abs (lastFrequency - frequency) > 0.00004f)
        {
            lastFrequency = frequency;
            const float inc = std::abs (frequency * inverseSampleRate);
            increment = inc > 0.5f ? 0.5f : inc;
        }
    }

    bool tickReadsInput = true;
    float phase = 0.0f;
    float increment = 0.0f;
    const float* in = nullptr;
    float* out0 = nullptr;
    float* out1 = nullptr;
    int stride = 1;
    float lastFrequency = -100.0f;
    float inverseSampleRate = 0.0f;
};
