#pragma once

#include "engine/graph/Module.h"
#include "engine/graph/Pitch.h"

/**
    General small filter (type 34): a first-order low-pass (type 0) or high-pass (type 1) from the
    bilinear transform of a one-pole filter, or a two-zero notch (type 3) whose depth is a signal.
    Input 0 signal, input 1 cutoff as a pitch signal, input 2 notch depth 0 to 1.

    Cutoff changes are slew-limited, depth changes smoothed. After more than 128 samples of silent
    input the output is flagged silent and the filter does no work.
*/
class UGGenFilter final : public Module
{
public:
    /** a0, a1 and b1; for the notch b1 is the second feed-forward coefficient a2. */
    struct Coefficients
    {
        float a0;
        float a1;
        float b1;
    };

    UGGenFilter() noexcept;

    void bindPorts() override;
    /** [audio thread] Also zeroes signal state that became infinite or not a number. */
    bool configure() noexcept override;
    /** [audio thread] */
    void process (int n) noexcept override { (this->*processKernel) (n); }
    /** [audio thread] */
    void tick() noexcept override { (this->*tickKernel)(); }
    /** [audio thread] Type 15: 0 low-pass, 1 high-pass, 3 notch; clears coefficients and state. */
    void handleEvent (const EngineEvent& event) noexcept override;
    /** [audio thread] Clears coefficients and state; the next update recomputes. */
    void reset() noexcept override;

    Coefficients getCoefficients() const noexcept { return { a0, a1, b1 }; }
    float getSmoothedCutoff() const noexcept { return smoothedCutoff; }
    float getSmoothedDepth() const noexcept { return smoothedDepth; }
    int getFilterType() const noexcept { return filterType; }
    int getSilentCount() const noexcept { return silentCount; }

    /** [audio thread] One-pole coefficients for a cutoff in hertz, kept while the angular
        frequency moves by no more than 0.00004. */
    void updateOnePole (float cutoffHz) noexcept;
    /** [audio thread] Notch coefficients for a frequency in hertz and a depth. */
    void updateNotch (float cutoffHz, float depth) noexcept;

    enum class PairedRuns
    {
        on,
        off
    };
    /** [not audio thread] Whether this filter, as a one-pole that reads another one-pole of its
        chain (at fixed cutoffs both), lets that one run both filters in one pass, so that their
        recursions overlap; the output is the same either way. On by default; a setting of this
        instance only, so that a test comparing the two ways changes no other filter. */
    void setPairedRuns (PairedRuns mode) noexcept { pairedRuns = mode; }
    PairedRuns getPairedRuns() const noexcept { return pairedRuns; }
    /** How many sub-blocks this filter has run as the second of a pair (tests). */
    int getPairedRunCount() const noexcept { return pairedRunCount; }

private:
    using ProcessKernel = void (UGGenFilter::*) (int) noexcept;
    using TickKernel = void (UGGenFilter::*)() noexcept;

    // The one-pole and the notch share every kernel; `notch` picks the recursion, the
    // coefficients and whether the depth input is read.
    template <bool notch>
    void step() noexcept;
    template <bool notch>
    void runSteps (int n) noexcept;
    template <bool notch>
    void smoothAndUpdate() noexcept;
    template <bool notch>
    void updateFromInputs() noexcept;
    template <bool notch>
    void holdSmoothedAtInputs() noexcept;
    template <bool notch>
    void advanceControls (int samples) noexcept;

    template <bool notch>
    void processFilter (int n) noexcept;
    void processOnePole (int n) noexcept;
    void processNotch (int n) noexcept;

    template <bool notch>
    void tickPerSample() noexcept;
    template <bool notch>
    void tickOneStep() noexcept;
    template <bool notch>
    void tickPlain() noexcept;
    template <bool notch>
    void tickControlRate() noexcept;

    template <bool notch>
    void selectKernels() noexcept;

    void armPairedRun() noexcept;
    bool runPaired (int n) noexcept;

    const float* in0 = nullptr;
    const float* in1 = nullptr;
    const float* in2 = nullptr;
    float* out0 = nullptr;
    int stride0 = 1;
    int stride1 = 1;
    int stride2 = 1;
    int silentCount = 0;
    float smoothedCutoff = 0.0f;
    float smoothedDepth = 0.0f;
    PitchFunction pitchFunction = &pitchToFrequency;
    int filterType = 0;
    float a0 = 0.0f, a1 = 0.0f, b1 = 0.0f;
    float x1 = 0.0f, y1 = 0.0f;
    ProcessKernel processKernel = &UGGenFilter::processOnePole;
    TickKernel tickKernel = &UGGenFilter::tickPlain<false>;
    TickKernel perSampleTick = &UGGenFilter::tickPerSample<false>;
    TickKernel oneStepTick = &UGGenFilter::tickOneStep<false>;
    TickKernel plainTick = &UGGenFilter::tickPlain<false>;
    TickKernel controlRateTick = &UGGenFilter::tickControlRate<false>;
    int countdown = 0;
    int controlInterval = 0;
    float lastOmega = 0.0f;
    float sampleRate = 0.0f;

    // A one-pole reading this one, which asked (in its configure() of this sub-block) to be run
    // by this one's process(); cleared by this one's configure().
    UGGenFilter* pairedReader = nullptr;
    PairedRuns pairedRuns = PairedRuns::on;
    // Set by configure() when the source may run this filter's steps; pairedDone once it has.
    bool pairedArmed = false;
    bool pairedDone = false;
    int pairedRunCount = 0;
};
