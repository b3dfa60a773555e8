#pragma once

#include "engine/graph/Module.h"
#include "engine/graph/Pitch.h"

/**
    Resonant low-pass, high-pass or band-pass filter of two state-variable sections in series
    (type 24): input 0 signal, input 1 cutoff as a pitch signal, input 2 resonance 0 to 1.

    The four section coefficients are looked up, with bilinear interpolation, in fixed 11 x 11
    tables over the normalised cutoff and the resonance; an output gain compensates the
    resonance. Cutoff changes are slew-limited. After more than 256 samples of silent input the
    output is flagged silent and the filter does no work.
*/
class UGDLFilter final : public Module
{
public:
    /** The values the sections run with. */
    struct Coefficients
    {
        float gain;
        float f1;
        float q1;
        float f2;
        float q2;
    };

    UGDLFilter() noexcept;

    void bindPorts() override;
    /** [audio thread] Zeroes section values that became infinite or not a number. */
    int beginBlock() noexcept override;
    /** [audio thread] */
    bool configure() noexcept override;
    /** [audio thread] */
    void process (int n) noexcept override;
    /** [audio thread] */
    void tick() noexcept override { (this->*tickKernel)(); }
    /** [audio thread] Type 15: 0 low-pass, 1 high-pass, 2 band-pass; other values keep the
        sections and select the gain factor of types 1 and 2. */
    void handleEvent (const EngineEvent& event) noexcept override;
    /** [audio thread] Clears the section state; coefficients and the smoothed cutoff stay. */
    void reset() noexcept override;

    Coefficients getCoefficients() const noexcept { return { gain, f1, q1, f2, q2 }; }
    float getSmoothedCutoff() const noexcept { return smoothedCutoff; }
    int getFilterType() const noexcept { return filterType; }
    int getSilentCount() const noexcept { return silentCount; }

    /** [audio thread] Sets the coefficients for a cutoff in hertz and a resonance value; keeps
        them when neither moved by more than 0.00004 since the last update. */
    void updateCoefficients (float cutoffHz, float resonance) noexcept;

private:
    void sectionStep() noexcept;
    void perSampleStep() noexcept;
    void tickZero() noexcept;
    void tickPerSample() noexcept;
    void tickOneStep() noexcept;
    void tickPlain() noexcept;
    void tickControlRate() noexcept;

    const float* in0 = nullptr;
    const float* in1 = nullptr;
    const float* in2 = nullptr;
    float* out0 = nullptr;
    int stride0 = 1;
    int stride1 = 1;
    int stride2 = 1;
    float gain = 0.0f;
    float f1 = 0.0f, q1 = 0.0f, f2 = 0.0f, q2 = 0.0f;
    float x1 = 0.0f, w1 = 0.0f;
    float lp1 = 0.0f, bp1 = 0.0f, hp1 = 0.0f;
    const float* secondSource = &lp1;
    float lp2 = 0.0f, bp2 = 0.0f, hp2 = 0.0f;
    const float* outputSource = &lp2;
    float smoothedCutoff = 0.0f;
    PitchFunction pitchFunction = &pitchToFrequency;
    float lastCutoff = 0.0f;
    float lastResonance = 0.0f;
    int filterType = 0;
    bool stateCheck = true;
    void (UGDLFilter::*tickKernel)() noexcept = &UGDLFilter::tickPlain;
    int countdown = 0;
    int controlInterval = 0;
    int silentCount = 0;
    float sampleRate = 0.0f;
};
