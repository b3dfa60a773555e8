#pragma once

#include "engine/graph/Module.h"

/**
    A value of its own that glides linearly towards each new target set by a value event, with
    separate rise and fall times. In time mode 0 every glide lasts its time whatever its distance.
    At its target it costs one constant sample per sub-block, and nothing at a target of zero;
    in a buffer of its own it then settles, and costs nothing until the next event.
*/
class UGInertiaV final : public Module
{
public:
    UGInertiaV() noexcept { numOutputs = 1; }

    void bindPorts() override { outputs.bind (0, out); }
    /** [audio thread] */
    bool configure() noexcept override;
    /** [audio thread] */
    void process (int n) noexcept override;
    /** [audio thread] Types 12 (target), 13 (rise ms), 14 (fall ms), 23 (time mode), 25 (jump-first). */
    void handleEvent (const EngineEvent& event) noexcept override;
    /** [audio thread] Jumps to the target at the next sample when jump-first is set; otherwise the
        glide carries on. */
    void reset() noexcept override
    {
        restartPending = true;
        steady = false;
    }

private:
    enum Glide : int
    {
        atTarget = 1,
        rising = 2,
        falling = 3
    };

    void reAim() noexcept;

    float riseMs = 1.0f;
    float fallMs = 1.0f;
    float target = 0.0f;
    int timeMode = 0;
    float distance = 0.0f;
    float step = 0.0f;
    int glide = atTarget;
    float current = 0.0f;
    float* out = nullptr;
    bool restartPending = true;
    bool jumpFirst = true;
    bool firstBlock = true;
    bool outputConstant = false;
    bool outputZero = false;
    // No other module writes the output buffer (a voice chain's under voice batching), so a
    // constant sample written once stays.
    bool ownBuffer = false;
};
