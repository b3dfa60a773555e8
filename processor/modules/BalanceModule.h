#pragma once

#include "engine/graph/Module.h"

/**
    Places a voice's stereo echo: inputs 0 left, 1 right, 2 balance (0 full left, 0.5 centre,
    1 full right); outputs 0 left, 1 right. The gains 4/3 (1 - b^2) and 4/3 (1 - (1 - b)^2) are
    exactly 1 at the centre. With a mono host the left input passes straight through and the
    right output is silent.
*/
class BalanceModule final : public Module
{
public:
    BalanceModule() noexcept;

    void bindPorts() override;
    int beginBlock() noexcept override { return 1; }
    /** [audio thread] Takes the input strides for the sub-block. */
    bool configure() noexcept override;
    /** [audio thread] Renders n samples; never allocates, locks or throws. */
    void process (int n) noexcept override;
    /** [audio thread] Message 10011 switches mono on (intValue not 0) or off. */
    void handleEvent (const EngineEvent& event) noexcept override;

    bool isMono() const noexcept { return mono; }

private:
    const float* in[3] {};
    int stride[3] {};
    float* outLeft = nullptr;
    float* outRight = nullptr;
    bool mono = false;
};
