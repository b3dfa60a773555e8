#pragma once

#include "engine/graph/Module.h"

#include <cstdint>

/**
    White noise in [-1, 1) from a linear congruential generator. Each instance starts from its own
    seed, taken from a process-wide counter that begins at 1647348, so no two instances sound alike.
*/
class UGNoise final : public Module
{
public:
    static constexpr uint32_t firstSeed = 1647348u;

    UGNoise() noexcept;

    void bindPorts() override { outputs.bind (0, out); }
    /** [audio thread] */
    bool configure() noexcept override;
    /** [audio thread] */
    void process (int n) noexcept override;
    /** [audio thread] Type 28 sets the noise flag (whether the output is marked changing). */
    void handleEvent (const EngineEvent& event) noexcept override;

    /** The seed the next instance will start from. */
    static uint32_t peekNextSeed() noexcept;
    /** [not audio thread] Makes seed the one the next instance starts from, for tests and
        benchmarks that must repeat a whole processor's output whatever was built before it. */
    static void setNextSeed (uint32_t seed) noexcept;

    /** One generator step: the new state, which 0xFFFFFFFF never is. */
    static uint32_t nextState (uint32_t state) noexcept
    {
        const uint32_t t = state * 69069u + 1u;
        return t == 0xffffffffu ? 0u : t;
    }
    /** The sample for a state: the state read as a signed 32-bit integer, times 2^-31. */
    static float toSample (uint32_t state) noexcept
    {
        return static_cast<float> (static_cast<int32_t> (state)) * 4.656613e-10f;
    }

    /** [audio thread] Writes the samples of the n states after state and returns the last one:
        what n generator steps give, computed several steps at a time: by the active SIMD level, one
        at a time (scalar), eight at a time (SSE2 and AVX2) or sixteen to a vector (AVX-512), all
        giving the same samples. */
    static uint32_t generate (uint32_t state, float* out, int n) noexcept;

private:
    uint32_t state;
    float* out = nullptr;
    bool noiseFlag = true;
};
