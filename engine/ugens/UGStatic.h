#pragma once

#include "engine/graph/Module.h"

/** A constant set by a value event; within 1e-6 of zero it is flagged silent. */
class UGStatic final : public Module
{
public:
    UGStatic() noexcept { numOutputs = 1; }

    void bindPorts() override { outputs.bind (0, out); }
    /** [audio thread] */
    bool configure() noexcept override;
    /** [audio thread] */
    void process (int) noexcept override { outputs.writeConstant (0, value); }
    /** [audio thread] Type 12 sets the value. */
    void handleEvent (const EngineEvent& event) noexcept override;

private:
    float value = 0.0f;
    float* out = nullptr;
};
