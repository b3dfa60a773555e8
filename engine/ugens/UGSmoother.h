#pragma once

#include "engine/graph/Module.h"

/** One-pole low-pass over its input; silent once its input is silent and its output has decayed
    to within 0.00004 of zero. */
class UGSmoother final : public Module
{
public:
    UGSmoother() noexcept;

    void bindPorts() override;
    /** [audio thread] */
    bool configure() noexcept override;
    /** [audio thread] */
    void process (int n) noexcept override;
    /** [audio thread] One sample, without the silence test. */
    void tick() noexcept override;
    /** [audio thread] Type 22 sets the coefficient. */
    void handleEvent (const EngineEvent& event) noexcept override;
    /** [audio thread] */
    void reset() noexcept override;

private:
    const float* in = nullptr;
    float* out = nullptr;
    int stride = 1;
    float state = 0.0f;
    float coefficient = 0.075f;
    float lastOutput = 0.0f;
};
