#pragma once

#include "engine/dsp/BandLimitedSteps.h"
#include "engine/graph/Module.h"
#include "engine/graph/Pitch.h"

/**
    Pitch-controlled oscillator with four waveforms (saw, sine, pulse with variable width,
    triangle) and sample-accurate hard sync in both directions.

    Inputs: 0 pitch ((MIDI note - 64) / 64), 1 sync in, 2 pulse width in cycles.
    Outputs: 0 the waveform (about -1 to +1), 1 sync out.

    A sync signal carries 0 for "no event" or 1e-20 plus the time in samples (0 to 1) since an
    event (a cycle start) that happened before this sample; output 1 of one oscillator into
    input 1 of another gives hard sync with sub-sample timing. Sync in is used only when it is
    not constant in the sub-block.

    The saw, pulse and triangle are band-limited by adding step and ramp residuals at every jump
    and corner of the naive waveform (BandLimitedSteps) into a correction buffer that runs four
    samples ahead: those waveforms come out four samples late, while output 1 stays in step with
    the phase. The sine is a polynomial, neither band-limited nor delayed.

    Kernels are chosen once per sub-block from the waveform, block or per-sample mode, whether
    the pitch is flagged changing (read every sample) or not (read every 24 samples) and whether
    sync in drives the oscillator. No 1e-8 is added to written values; reset() keeps all state.
*/
class UGSuperOsc final : public Module
{
public:
    enum Waveform : int
    {
        saw = 0,
        sine = 1,
        pulse = 2,
        triangle = 3
    };

    static constexpr int correctionSize = 256 + BandLimitedSteps::numTaps;
    /** A sync sample at or above this marks an event; the excess is the elapsed time. */
    static constexpr float syncEventFloor = 1.0e-20f;

    UGSuperOsc();

    void bindPorts() override;
    /** [audio thread] Flags the outputs and chooses the kernels for the sub-block. */
    bool configure() noexcept override;
    /** [audio thread] */
    void process (int n) noexcept override { (this->*blockKernel) (n); }
    /** [audio thread] */
    void tick() noexcept override { (this->*tickKernel)(); }
    /** [not audio thread] Restarts the waveform and recomputes the increment at the next sample. */
    void setSampleRate (float rate) override;
    /** [audio thread] A waveform event selects the waveform (any value other than 0, 2 and 3
        gives the sine) and restarts it. */
    void handleEvent (const EngineEvent& event) noexcept override;

    //==============================================================================
    // The correction buffer. Position writeIndex holds everything that belongs to the sample
    // being produced; the 71 positions after it hold corrections for the following samples.

    /** [audio thread] Adds the correction for a jump of `amplitude` (naive units) that happened
        `phaseSince` cycles before the current sample, at `increment` cycles per sample. */
    void addStep (float phaseSince, float increment, float amplitude) noexcept;
    /** [audio thread] Adds the correction for a corner where the naive slope changed by
        `slopeChange` naive units per cycle, `phaseSince` cycles before the current sample. */
    void addRamp (float phaseSince, float increment, float slopeChange) noexcept;
    /** [audio thread] Moves the last 72 positions to the front and clears the rest. */
    void wrapCorrections() noexcept;
    /** [audio thread] Adds the naive value of the current sample four samples ahead, returns the
        corrected output (twice the buffer value) and moves to the next sample. */
    float emitCorrected (float naiveValue) noexcept;

    int getWriteIndex() const noexcept { return writeIndex; }
    float getIncrement() const noexcept { return increment; }
    float getPhase() const noexcept { return phase; }
    int getWaveform() const noexcept { return waveform; }

    /** The pulse width in effect for `width` at `increment`: reflected back and forth into
        [increment, 1 - increment] so that every cycle keeps both of its edges. */
    static float foldWidth (float width, float increment) noexcept;

    /** sin (2 pi h) for h in [-0.5, 0.5], to within 0.000018. */
    static float sinePolynomial (float h) noexcept;

private:
    enum class PitchRate
    {
        audio,  // pitch read before every sample
        control // pitch read once per chunk of 24 samples
    };

    enum class SyncMode
    {
        free,
        synced
    };

    using BlockKernel = void (UGSuperOsc::*) (int) noexcept;
    using TickKernel = void (UGSuperOsc::*)() noexcept;

    void updateIncrement (float pitch) noexcept;
    void advanceWriteIndex() noexcept;
    float foldedWidth() const noexcept { return foldWidth (*widthIn, increment); }

    template <int W>
    void startWaveform (bool perSample) noexcept;
    template <int W, SyncMode S>
    void step() noexcept;
    // The steps of one sample, always inlined into the kernels' loops: as calls they would keep
    // the oscillator's state in memory between them.

    // Edges of the pulse and the triangle: each corrects one jump or corner and moves the state
    // past it.
    [[gnu::always_inline]] inline void pulseRise (float since, float inc) noexcept;
    [[gnu::always_inline]] inline void pulseFall (float since, float inc) noexcept;
    [[gnu::always_inline]] inline void triangleTurnDown (float since, float inc) noexcept;
    [[gnu::always_inline]] inline void triangleTurnUp (float since, float inc) noexcept;

    // One sample without a sync event, per waveform and edge state; v is the advanced phase.
    [[gnu::always_inline]] inline float continueCycle (float v) noexcept;
    [[gnu::always_inline]] inline float startCycle (float wrapped, float inc) noexcept;
    [[gnu::always_inline]] inline float sawFree (float v, float inc) noexcept;
    [[gnu::always_inline]] inline float pulseFreeFromHigh (float v, float inc) noexcept;
    [[gnu::always_inline]] inline float pulseFreeFromLow (float v, float inc) noexcept;
    [[gnu::always_inline]] inline float triangleFreeRising (float v, float inc) noexcept;
    [[gnu::always_inline]] inline float triangleFreeFalling (float v, float inc) noexcept;
    template <int W>
    float runFree (float inc) noexcept;

    // One sample with a sync event, per waveform; e is the phase run since the event and v the
    // phase reached at it.
    [[gnu::always_inline]] inline void sawSynced (float e, float v, float inc) noexcept;
    [[gnu::always_inline]] inline bool pulseLowAtEvent (float e, float v, float inc) noexcept;
    [[gnu::always_inline]] inline void pulseSynced (float e, float v, float inc) noexcept;
    [[gnu::always_inline]] inline float triangleAtEvent (float e, float v, float inc, bool& falling) noexcept;
    [[gnu::always_inline]] inline void triangleSynced (float e, float v, float inc) noexcept;
    template <int W>
    float runSynced (float inc, float syncValue) noexcept;
    template <int W>
    float naiveValue() const noexcept;
    template <int W, PitchRate R, SyncMode S>
    void render (int n) noexcept;
    template <int W, SyncMode S>
    void tickOne() noexcept;
    template <int W>
    void startTick() noexcept;

    // The kernel family: one row per waveform.
    void renderSawAudioFree (int n) noexcept;
    void renderSawAudioSynced (int n) noexcept;
    void renderSawControlFree (int n) noexcept;
    void renderSawControlSynced (int n) noexcept;
    void startSaw() noexcept;
    void tickSawFree() noexcept;
    void tickSawSynced() noexcept;

    void renderSineAudioFree (int n) noexcept;
    void renderSineAudioSynced (int n) noexcept;
    void renderSineControlFree (int n) noexcept;
    void renderSineControlSynced (int n) noexcept;
    void startSine() noexcept;
    void tickSineFree() noexcept;
    void tickSineSynced() noexcept;

    void renderPulseAudioFree (int n) noexcept;
    void renderPulseAudioSynced (int n) noexcept;
    void renderPulseControlFree (int n) noexcept;
    void renderPulseControlSynced (int n) noexcept;
    void startPulse() noexcept;
    void tickPulseFree() noexcept;
    void tickPulseSynced() noexcept;

    void renderTriangleAudioFree (int n) noexcept;
    void renderTriangleAudioSynced (int n) noexcept;
    void renderTriangleControlFree (int n) noexcept;
    void renderTriangleControlSynced (int n) noexcept;
    void startTriangle() noexcept;
    void tickTriangleFree() noexcept;
    void tickTriangleSynced() noexcept;

    const float* pitchIn = nullptr;
    const float* syncIn = nullptr;
    const float* widthIn = nullptr;
    float* out = nullptr;
    float* syncOut = nullptr;
    int pitchStride = 0;
    int syncStride = 0;
    int widthStride = 0;
    BlockKernel blockKernel = &UGSuperOsc::renderSawControlFree;
    TickKernel tickKernel = &UGSuperOsc::startSaw;
    TickKernel tickAfterStart = &UGSuperOsc::tickSawFree; ///< what a start kernel hands over to
    float phase = 0.0f;
    float corrections[correctionSize] = {};
    int writeIndex = 0;
    bool restart = true;
    int edgeState = 0;  ///< pulse: 1 while low; triangle: 1 while falling
    float shape = 0.5f; ///< pulse: the width in effect; triangle: the apex phase
    float level = 0.5f; ///< pulse: the naive level, +0.5 or -0.5
    bool pitchConstant = false;
    int waveform = saw;
    float lastPitch = -9999.999f;
    float increment = 0.000001f;
    float sampleRate = 44100.0f;
    PitchFunction pitchFunction = &pitchToFrequency;
    const BandLimitedSteps::StepPoint* stepTable = nullptr;
    const float* rampTable = nullptr;
};
