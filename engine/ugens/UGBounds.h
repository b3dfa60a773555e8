#pragma once

#include "engine/graph/Module.h"

/** Clamps its input to [lower bound, upper bound]; NaN gives the lower bound. */
class UGBounds final : public Module
{
public:
    UGBounds() noexcept;

    void bindPorts() override;
    /** [audio thread] */
    bool configure() noexcept override;
    /** [audio thread] */
    void process (int n) noexcept override;
    /** [audio thread] */
    void tick() noexcept override;
    /** [audio thread] Type 19 sets the upper bound, type 20 the lower bound. */
    void handleEvent (const EngineEvent& event) noexcept override;

    /** With lower > upper every x above lower gives upper and every other x gives lower. */
    static float clamp (float x, float lower, float upper) noexcept
    {
        return x > lower ? (upper > x ? x : upper) : lower;
    }

private:
    // What process() does, chosen by configure() so that it need not read the output's flags.
    enum class Kernel : uint8_t
    {
        skip,
        once,
        block
    };

    const float* in = nullptr;
    float* out = nullptr;
    int stride = 1;
    float upperBound = 1.0f;
    float lowerBound = -1.0f;
    Kernel kernel = Kernel::block;
};
