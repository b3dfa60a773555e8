#pragma once

#include "engine/graph/Module.h"

/**
    Snaps a voice's synchronised delay time to the "TimeSnap" grid: input 0 is the length of a
    sixteenth note, input 1 the time in whole notes; output 0 is 16 x input 0 x the snapped
    time, that is the snapped time in the unit of input 0.
*/
class SyncTimeQuantizer final : public Module
{
public:
    SyncTimeQuantizer() noexcept;

    void bindPorts() override;
    /** [audio thread] Takes the input strides; two constant inputs make a constant output. */
    bool configure() noexcept override;
    /** [audio thread] Renders n samples, sixteen lanes at a time at the AVX-512 SIMD level (the
        same floats); never allocates, locks or throws. */
    void process (int n) noexcept override;
    /** [audio thread] Message 10010 sets the grid step in whole notes; steps of 0 or less are
        ignored. */
    void handleEvent (const EngineEvent& event) noexcept override;

    float getGrid() const noexcept { return grid; }

private:
    const float* in[2] {};
    int stride[2] {};
    float* out = nullptr;
    float grid = 1.0f;
    float steps = 1.0f; // whole steps per whole note of grid, kept with it
    bool constantOutput = false;
};
