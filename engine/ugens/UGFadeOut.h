#pragma once

#include "engine/graph/Module.h"

/**
    Passes its input while the gate is on and closes it with a linear gain ramp over the fade time
    when the gate goes off. When it owns its voice it tells the engine when the voice starts to
    release and when the fade has ended.
*/
class UGFadeOut final : public Module
{
public:
    enum State : int
    {
        closed = 0,
        open = 1,
        closing = 2
    };

    UGFadeOut() noexcept;

    void bindPorts() override;
    /** [audio thread] */
    bool configure() noexcept override;
    /** [audio thread] */
    void process (int n) noexcept override;
    /** [audio thread] Type 6 (owns voice), type 7 (gate) and type 11 (fade time in ms). */
    void handleEvent (const EngineEvent& event) noexcept override;
    /** [audio thread] Full gain again; the state stays. */
    void reset() noexcept override { gain = 1.0f; }

private:
    float fadeMs = 15.0f;
    float step = 1.0f;
    int state = closed;
    int previousState = closed;
    float gain = 1.0f;
    const float* in = nullptr;
    float* out = nullptr;
    int stride = 1;
};
