#pragma once

#include "engine/graph/Module.h"

/** Outputs the id of the chain it sits in (output 0) and that chain's voice value (output 1). */
class UGChainState final : public Module
{
public:
    UGChainState() noexcept { numOutputs = 2; }

    void bindPorts() override;
    /** [audio thread] */
    bool configure() noexcept override;
    /** [audio thread] */
    void process (int n) noexcept override;
    /** [audio thread] Takes no messages. */
    void handleEvent (const EngineEvent&) noexcept override {}

private:
    float* out0 = nullptr;
    float* out1 = nullptr;
    float chainIndexValue = 0.0f;
    float voiceValue = 0.0f;
};
