#pragma once

#include "engine/graph/Module.h"

/**
    A phase locked to the host tempo: one cycle lasts numerator / denominator whole notes (a quarter
    note by default). When the transport starts, after a reset, a rate change or a new note length
    the phase jumps to the transport's musical position; in resync mode 1 it is also checked at
    every block while playing and corrected once it has drifted by 1/32 of a cycle.
*/
class UGPhasorTempo final : public Module
{
public:
    UGPhasorTempo() noexcept;

    void bindPorts() override;
    /** [audio thread] */
    int beginBlock() noexcept override;
    /** [audio thread] */
    bool configure() noexcept override;
    /** [audio thread] */
    void process (int n) noexcept override;
    /** [not audio thread] */
    void setSampleRate (float) override { resyncRequested = true; }
    /** [audio thread] Types 16 (numerator), 17 (denominator) and 24 (resync mode). */
    void handleEvent (const EngineEvent& event) noexcept override;
    /** [audio thread] */
    void reset() noexcept override { resyncRequested = true; }

    /** [audio thread] Writes p to out[0] as a float, then adds inc (less 1 whenever the sum
        reaches 1) and writes the next, n in all; returns the phase after the last. Each sum is the
        double addition's, computed in runs that need no chain of additions, eight samples at a
        time at the AVX-512 SIMD level (the same floats). */
    static double advance (double p, double inc, float* out, int n) noexcept;

private:
    int32_t numerator = 1;
    int32_t denominator = 4;
    double increment = 0.0;
    double phase = 0.0;
    float* out0 = nullptr;
    float* out1 = nullptr;
    bool previousPlaying = false;
    bool resyncRequested = false;
    int32_t resyncMode = 0;
    int sampleOffset = 0;
};
