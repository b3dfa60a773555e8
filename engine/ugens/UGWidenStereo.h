#pragma once

#include "engine/graph/Module.h"

/**
    Narrows or widens a stereo pair (type 28) by scaling its side signal against its mid signal:
    inputs 0 left, 1 right, 2 width added to the value-event offset; outputs 0 left, 1 right.
    Width 1 passes the pair, 0 gives the mono sum on both sides, -1 swaps the channels; above 1
    the result is scaled by 2 / (w + 1) so a hard-panned input keeps its level on its own side.
*/
class UGWidenStereo final : public Module
{
public:
    UGWidenStereo() noexcept;

    void bindPorts() override;
    /** [audio thread] */
    bool configure() noexcept override;
    /** [audio thread] */
    void process (int n) noexcept override;
    /** [audio thread] Type 12 sets the width offset. */
    void handleEvent (const EngineEvent& event) noexcept override;

private:
    const float* in0 = nullptr;
    const float* in1 = nullptr;
    const float* in2 = nullptr;
    int stride0 = 1;
    int stride1 = 1;
    int stride2 = 1;
    float* out0 = nullptr;
    float* out1 = nullptr;
    float widthOffset = 0.0f;
};
