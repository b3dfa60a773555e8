#pragma once

#include "engine/graph/Module.h"

/**
    Shapes a phase (input 0, from 0 to 1) into a waveform between -1 and 1: saw (0), sine (1),
    triangle (3, the default) or square (4). The saw and square are one-pole smoothed towards their
    ideal shape so that they never jump.
*/
class UGLFO final : public Module
{
public:
    enum Shape : int
    {
        saw = 0,
        sine = 1,
        triangle = 3,
        square = 4
    };

    UGLFO() noexcept;

    void bindPorts() override;
    /** [audio thread] */
    bool configure() noexcept override;
    /** [audio thread] Runs the shape over n samples whatever the output flags. */
    void process (int n) noexcept override { (this->*processKernel) (n); }
    /** [audio thread] */
    void tick() noexcept override { (this->*tickKernel)(); }
    /** [audio thread] Type 29 picks the shape; other codes leave it unchanged. */
    void handleEvent (const EngineEvent& event) noexcept override;

    /** One sample of the shape for phase x, y being the last sample written. */
    template <int shape>
    static float shapeSample (float x, float y) noexcept;

    /** Stretches of a saw block taken from a lane that started part-way through the block
        (see sawInLanes), and stretches that had to be run again in order (tests). */
    int getSawStretchesTaken() const noexcept { return sawStretchesTaken; }
    int getSawStretchesRedone() const noexcept { return sawStretchesRedone; }

private:
    /** Whether the wide kernels run: at the AVX-512 SIMD level, the sine eight samples at a
        time, the settled square's scans and fills sixteen at a time and the saw's blocks as four
        stretches side by side; every way gives the same floats. */
    static bool usesWideKernels() noexcept;

    using ProcessKernel = void (UGLFO::*) (int) noexcept;
    using TickKernel = void (UGLFO::*)() noexcept;

    template <int shape>
    void processShape (int n) noexcept;
    /** The saw over a block of at least sawLanesMinimum samples in vector lanes. */
    void sawInLanes (const float* x, float* o, int n) noexcept;
    template <int shape>
    void tickShape() noexcept;
    void setShape (int shape) noexcept;

    ProcessKernel processKernel = nullptr;
    TickKernel tickKernel = nullptr;
    const float* in = nullptr;
    float* out = nullptr;
    int stride = 1;
    float lastValue = 0.0f;
    int sawStretchesTaken = 0;
    int sawStretchesRedone = 0;
};

template <int shape>
float UGLFO::shapeSample (float x, float y) noexcept
{
    if constexpr (shape == saw)
    {
        return y + ((2.0f * x - 1.0f) - y) * 0.25f;
    }
    else if constexpr (shape == sine)
    {
        // Parabolic approximation of sin (2 pi x): 2 pi, 4 / pi and 4 / pi^2 as floats. b is kept
        // wide except inside abs, which takes it rounded to float; the result is rounded once.
        const double b = (static_cast<double> (x) - 0.5) * static_cast<double> (6.2831855f);
        const float bf = static_cast<float> (b);
        const double absB = static_cast<double> (bf < 0.0f ? -bf : bf);
        return static_cast<float> (
            -(static_cast<double> (1.2732395f) * b - static_cast<double> (0.4052847f) * b * absB));
    }
    else if constexpr (shape == square)
    {
        const float t = x < 0.5f ? -1.0f : 1.0f;
        return y + (t - y) * 0.2f;
    }
    else
    {
        return x < 0.5f ? 4.0f * x - 1.0f : 3.0f - 4.0f * x;
    }
}
