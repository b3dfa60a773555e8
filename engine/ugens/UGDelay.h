#pragma once

#include "engine/ugens/DelayLineModule.h"

/**
    Plain delay line (type 19): input 0 signal, input 1 delay time in ms (added to the value-event
    offset), output 0 the signal read from the ring with a 4-point Hermite interpolation.

    Writes before it reads, so a total delay of 0 passes the input straight through. The ring is
    sized by the maximum-delay setting and the sample rate; without a ring the output is silent.
*/
class UGDelay final : public DelayLineModule
{
public:
    UGDelay() noexcept;

    void bindPorts() override;
    /** [audio thread] */
    bool configure() noexcept override;
    /** [audio thread] */
    void process (int n) noexcept override;
    /** [audio thread] One sample with the current delay input; adds 1e-8 to the output. */
    void tick() noexcept override;

private:
    /** A held delay is read sixteen samples at a time at the AVX-512 SIMD level, four at a time
        below it; both give the same floats. */
    bool processHeld (int n) noexcept;

    const float* in0 = nullptr;
    const float* in1 = nullptr;
    float* out0 = nullptr;
    int stride0 = 1;
    int stride1 = 1;
};
