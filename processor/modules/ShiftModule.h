#pragma once

#include "engine/dsp/AutoInterpolator.h"
#include "engine/dsp/Interpolator4.h"
#include "engine/graph/Buffers.h"
#include "engine/graph/Module.h"
#include "processor/modules/shift/FeedbackFilters.h"

#include <cstddef>

/**
    An echo voice: a stereo delay with feedback whose signal is pitch-shifted by two alternating,
    cross-fading grains that read a second delay line at the pitch ratio.

    Inputs: 0 left, 1 right, 2 delay in ms, 3 shift in cents, 4 feedback gain, 5 modulation
    signal (scaled by the modulation depth inside the grains). Outputs: 0 left, 1 right.

    Shift modes (message 10002): 0 the grains shift the delayed input once and the repeats
    circulate unshifted; 1 the grains sit inside the feedback loop, so every repeat is shifted
    again; 2 the grains shift the input with almost no delay and feed an unshifted echo loop.

    Memory is taken only by setSampleRate(), for lines as long as the maximum delay (setting 0);
    when it cannot be had the module stays silent and never touches the lines.
*/
namespace shiftKernels
{
struct BlockState;
struct GroupCourse;
struct InputCursors;
struct RunFrame;
} // namespace shiftKernels

class ShiftModule final : public Module
{
public:
    using Line = AutoInterpolator<Interpolator4>;
    using Allocator = void* (*) (size_t) noexcept;

    /** One grain: reads the grain line from a start position at a fixed ratio (or a ratio
        following the modulation signal) under a raised-cosine fade in, hold and fade out. */
    struct Grain
    {
        enum State
        {
            idle = 0,
            fadingIn = 1,
            holding = 2,
            fadingOut = 3
        };

        Line* line = nullptr;
        float sampleRate = 44100.0f;
        float shiftCents = 0.0f;
        float modDepthCents = 0.0f; // 0 when modulation was off at the start
        float ratio = 1.0f;
        float lengthMs = 0.0f;
        float fadeMs = 0.0f;
        float elapsedMs = 0.0f;
        float startPosition = 0.0f;
        float position = 0.0f;
        float currentRatio = 1.0f;
        int state = idle;
        float msPerSample = 1000.0f / 44100.0f;
        float oscSin = 0.0f; // envelope oscillator: gain is 0.5 - 0.5 oscCos
        float oscCos = 1.0f;
        float oscStep = 0.0f;
        int modCountdown = 0;
        float modRatio = 1.0f;

        bool isActive() const noexcept { return state != idle; }

        /** [audio thread] One stereo sample of the grain, then advances it. */
        void render (float modValue, float& outLeft, float& outRight) noexcept;

        /** [audio thread] render() with the line's reads inlined when Filled (the line is full). */
        template <bool Filled>
        void renderFrom (float modValue, float& outLeft, float& outRight) noexcept;

        /** [audio thread] Advances the grain by one sample past its read position; returns the
            envelope gain of the sample read there. */
        float advance (float modValue) noexcept;
    };

    /** The allocator is replaceable so that tests can make the line allocation fail. */
    explicit ShiftModule (Allocator allocator = &allocAligned) noexcept;
    ~ShiftModule() override;

    void bindPorts() override;
    /** [audio thread] Takes the input strides and ends the sub-block's grace after a reset. */
    bool configure() noexcept override;
    /** [audio thread] Renders n samples in the current shift mode; silence while no lines exist. */
    void process (int n) noexcept override;
    /** [not audio thread] Allocates lines for the maximum delay at the new rate and restarts. */
    void setSampleRate (float rate) override;
    /** [audio thread] Shift mode, grain size, range and shape, modulation switch and depth. */
    void handleEvent (const EngineEvent& event) noexcept override;
    /** [graph building] Setting 0 is the maximum delay in ms, taken up by the next
        setSampleRate(). */
    int applySetting (const ModuleSetting& setting) override;
    /** [audio thread] Silences what the lines hold without clearing them and restarts the grains. */
    void reset() noexcept override;

    /** [audio thread] Starts a grain from the module's current settings; returns the samples
        until the other grain is due (when this one begins its fade-out). */
    int startGrain (Grain& grain) noexcept;

    /** [audio thread] A read position brought into [0, line length) by whole line lengths; one
        that cannot be brought there (not a number, infinite, or too far for single precision)
        gives 0. */
    float wrapIntoLine (float q) const noexcept;

    /** The instructions through which blocks on filled lines read them: those of the SIMD level
        active when the module is built (SSE2 at the scalar level too, the narrowest the blocks
        have). All give the same output to the bit; tests compare them. */
    enum class Reads
    {
        sse2,
        avx2,
        avx512 // AVX-512F and VL
    };
    Reads getReads() const noexcept { return readPath; }

    int getLineLength() const noexcept { return lineLength; }
    int getMode() const noexcept { return mode; }
    const Grain& getGrainA() const noexcept { return grainA; }
    const Grain& getGrainB() const noexcept { return grainB; }

private:
    using OnePole = shiftKernels::OnePole;
    using FeedbackFilters = shiftKernels::FeedbackFilters;

    /** One sample after another from input sample first on: filling lines, short blocks and
        builds without SSE2. The other paths give its output to the bit. */
    template <int Mode, bool Filled>
    void processMode (int first, int n) noexcept;
    /** Filled lines only: groups of up to four samples, the grains' course first, then the
        reads of the lines four positions at a time, then what the lines take. */
    template <int Mode>
    void processGroups (int first, int n) noexcept;
    // The steps of one group: where its grains and echo read (up to want samples, fewer when a
    // read would reach what the group writes), the reads, and what the lines take.
    template <int Mode>
    void courseOfGroup (shiftKernels::BlockState& st, shiftKernels::InputCursors& c, int w0, int want,
                        shiftKernels::GroupCourse& group) noexcept;
    bool courseOfFour (shiftKernels::BlockState& st, shiftKernels::InputCursors& c, int w0, bool echoMoves,
                       shiftKernels::GroupCourse& group) noexcept;
    template <int Mode>
    void readGroup (const shiftKernels::GroupCourse& group, bool readEcho, float* sumL, float* sumR, float* echoL,
                    float* echoR) noexcept;
    template <int Mode>
    void writeGroup (shiftKernels::BlockState& st, shiftKernels::InputCursors& c,
                     const shiftKernels::GroupCourse& group, int w0) noexcept;
    /** Filled lines only: from input sample first on, as many samples (up to runSamples) as
        pass with no grain starting, ending or changing its state and no read reaching what the
        run writes; returns 0 when that is fewer than eight. */
    template <int Mode>
    int processRun (int first, int n) noexcept;
    // The steps of a run: its length from the grains, the echo's reads (which may shorten it),
    // what was pending beside the reads, the reads, and what the lines take.
    int runLength (int n) const noexcept;
    void placeEchoReads (shiftKernels::RunFrame& f) const noexcept;
    template <int Mode>
    void prepareFeedBeside (shiftKernels::RunFrame& f) noexcept;
    bool outputApart (int first, int r) const noexcept;
    template <int Mode>
    void readRunOf (shiftKernels::RunFrame& f) noexcept;
    void settlePending (const shiftKernels::RunFrame& f) noexcept;
    void writeFeedbackRun (const shiftKernels::RunFrame& f) noexcept;
    template <int Mode>
    int writeEchoRun (const shiftKernels::RunFrame& f) noexcept;
    static constexpr int runSamples = 128;
    // What a run leaves pending and the groups after it may add.
    static constexpr int pendingCapacity = 2 * runSamples;
    // The most samples of what is pending that a mode-1 run takes up beside each group of four
    // reads. At least four, so that a run takes up at least as many as it adds.
    static constexpr int mostTakenPerGroup = 5;
    static_assert (mostTakenPerGroup >= 4, "what is pending must not outgrow its capacity");

    /** A mode-1 run's feedback through one filter pair, not yet in the grain line, with that of
        the groups after it that go through the same pair: the next run takes it up beside its
        reads and the course of its grains (ahead of them when a read could reach it), so that
        the filters' chain of dependent steps overlaps with their work. */
    struct PendingFeedback
    {
        OnePole* left = nullptr; // null while nothing is pending
        OnePole* right = nullptr;
        int w0 = 0, count = 0;
        // The filters' inputs with their terms that do not recur summed (OnePole::premix()), and
        // the last inputs, which the filters keep when all is taken up.
        alignas (16) float valuesLeft[pendingCapacity];
        alignas (16) float valuesRight[pendingCapacity];
        float lastLeft = 0.0f, lastRight = 0.0f;
    };
    /** [audio thread] What a route keeps in locals while it runs (see BlockState.h). */
    shiftKernels::BlockState takeBlockState() const noexcept;
    shiftKernels::InputCursors cursorsFrom (int first) const noexcept;
    void keepBlockState (const shiftKernels::BlockState& state) noexcept;
    /** [audio thread] Starts g, a route's local, from the state's latest delay and shift with the
        grain line written up to writeIndex. */
    int startInBlock (Grain& g, const shiftKernels::BlockState& state, int writeIndex) noexcept;
    /** [audio thread] Puts samples from first on of what is pending into the grain line. */
    void flushFeedback (int first = 0) noexcept;
    int startGrainAt (Grain& grain, int writeIndex) noexcept;
    void restartGrains() noexcept;
    void clearLines() noexcept;
    void clearFilterStates() noexcept;
    void freeBuffers() noexcept;

    const float* in[6] {};
    int stride[6] {};
    float* outLeft = nullptr;
    float* outRight = nullptr;

    bool resetDone = false;
    Reads readPath = Reads::sse2;
    float maxDelayMs = 2000.0f;
    int lineLength = 0;
    float* buffers[4] {}; // grain left, grain right, echo left, echo right
    Allocator allocate;
    Line grainLine;
    Line echoLine;
    // How many of the echo line's latest writes were 0 in both channels (at most its length).
    // While they cover every slot a read can reach, the read is known to give 0 and is skipped.
    int echoZeroRun = 0;

    float delayMs = 25.0f;
    float shiftCents = 0.0f;
    bool modOn = false;
    float modDepthCents = 0.0f;
    Grain grainA, grainB;
    float sampleRate = 44100.0f;
    int countdownB = 0;
    int countdownA = 0;
    int mode = 0;
    float grainSizeMs = 30.0f;
    float grainRangeMs = 10.0f;
    float grainShapePercent = 20.0f;

    FeedbackFilters filters;
    PendingFeedback pending;
};
