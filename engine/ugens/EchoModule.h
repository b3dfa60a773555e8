#pragma once

#include "engine/ugens/DelayLineModule.h"

/**
    Feedback delay line (type 20): input 0 signal, input 1 delay time in ms (added to the
    value-event offset), input 2 feedback gain; output 0 the echo only, without the dry signal.

    Reads before it writes: the ring is fed with the input plus the delayed signal times the gain,
    so a total delay of 0 returns the sample written one full turn earlier. After a reset the
    output stays flagged silent, at no cost, until input 0 carries sound again.
*/
class EchoModule final : public DelayLineModule
{
public:
    EchoModule() noexcept;

    void bindPorts() override;
    /** [audio thread] */
    bool configure() noexcept override;
    /** [audio thread] */
    void process (int n) noexcept override;

private:
    const float* in0 = nullptr;
    const float* in1 = nullptr;
    const float* in2 = nullptr;
    float* out0 = nullptr;
    int stride0 = 1;
    int stride1 = 1;
    int stride2 = 1;
};
