#pragma once

#include "engine/graph/Module.h"

/**
    Switches between input A (0) and input B (1) by a selector (input 2): below 0.5 selects A,
    otherwise B, or a stored value (set by a value event) when input 1 is unconnected.
*/
class UGSelectIn final : public Module
{
public:
    UGSelectIn() noexcept;

    void bindPorts() override;
    /** [audio thread] */
    bool configure() noexcept override;
    /** [audio thread] */
    void process (int n) noexcept override;
    /** [audio thread] Type 12 sets the stored value. */
    void handleEvent (const EngineEvent& event) noexcept override;

private:
    const float* inA = nullptr;
    const float* inB = nullptr;
    const float* inSelector = nullptr;
    int strideA = 1;
    int strideB = 1;
    int strideSelector = 1;
    float* out = nullptr;
    float value = 0.0f;
    bool useValue = true;
};
