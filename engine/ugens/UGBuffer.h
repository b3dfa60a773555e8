#pragma once

#include "engine/graph/Module.h"

/**
    The entry point of host audio: the engine copies a host input channel into this module's output
    buffer before the chains run. With the silence check on, an all-zero sub-block is flagged zero
    so that everything downstream skips its work.
*/
class UGBuffer final : public Module
{
public:
    UGBuffer() noexcept { numOutputs = 1; }

    void bindPorts() override { outputs.bind (0, out); }
    /** [audio thread] */
    bool configure() noexcept override;
    /** [audio thread] The engine has already filled the buffer. */
    void process (int) noexcept override {}
    /** [audio thread] Type 27 switches the silence check. */
    void handleEvent (const EngineEvent& event) noexcept override;

private:
    float* out = nullptr;
    bool silenceCheck = false;
};
