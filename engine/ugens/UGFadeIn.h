#pragma once

#include "engine/graph/Module.h"

/** Opens its input with a linear gain ramp over the fade time when a gate-on arrives; silent
    until then. */
class UGFadeIn final : public Module
{
public:
    enum State : int
    {
        closed = 0,
        opening = 1,
        open = 2
    };

    UGFadeIn() noexcept;

    void bindPorts() override;
    /** [audio thread] */
    bool configure() noexcept override;
    /** [audio thread] */
    void process (int n) noexcept override;
    /** [audio thread] Type 7 (gate) and type 8 (fade time in ms). */
    void handleEvent (const EngineEvent& event) noexcept override;
    /** [audio thread] The next opening starts from silence; an open fade stays open. */
    void reset() noexcept override { gain = 0.0f; }

private:
    float fadeMs = 15.0f;
    float step = 1.0f;
    int state = closed;
    int previousState = closed;
    float gain = 0.0f;
    const float* in = nullptr;
    float* out = nullptr;
    int stride = 1;
};
