#pragma once

#include "engine/graph/Module.h"

/**
    Blends input A (0) and input B (1) by a position signal (input 2) plus an offset set by a value
    event (0.5 by default, so an unconnected position mixes half and half). A position parked at an
    end costs a block copy.
*/
class UGLinearCrossfade final : public Module
{
public:
    UGLinearCrossfade() noexcept;

    void bindPorts() override;
    /** [audio thread] */
    bool configure() noexcept override;
    /** [audio thread] */
    void process (int n) noexcept override;
    /** [audio thread] Type 12 sets the offset. */
    void handleEvent (const EngineEvent& event) noexcept override;

    /** The mix position for position p: p + offset limited to [0, 1], NaN giving 0. */
    static float mixPosition (float p, float offset) noexcept
    {
        const float m = p + offset;
        return m >= 1.0f ? 1.0f : (m > 0.0f ? m : 0.0f);
    }

private:
    void processHeldPosition (int n) noexcept;

    const float* inA = nullptr;
    const float* inB = nullptr;
    const float* inPosition = nullptr;
    float* out = nullptr;
    int strideA = 1;
    int strideB = 1;
    int stridePosition = 1;
    float offset = 0.5f;
};
