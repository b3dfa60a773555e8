#pragma once

#include <array>

/**
    Estimates the fundamental frequency of a mono signal with the cumulative-mean-normalised
    difference function (the YIN method): squared differences between a sliding window and a
    delayed copy of itself, normalised by their running mean, with parabolic refinement of the
    chosen minimum.

    Construction allocates the window; process() and reset() run on the audio thread and
    allocate nothing.
*/
class PitchTracker
{
public:
    static constexpr int maxHistoryLength = 64;

    /** [not audio thread] windowSize is the analysis window in samples; at most hopSize new
        samples are entered before each estimate. */
    PitchTracker (float sampleRate, int windowSize, int hopSize, int historyLength);
    ~PitchTracker();
    PitchTracker (const PitchTracker&) = delete;
    PitchTracker& operator= (const PitchTracker&) = delete;

    /** [audio thread] Enters the samples and returns a frequency in hertz, or 0 (or less) when
        there is no pitch: silence, or no convincing period. The samples go in hop-sized chunks,
        and the call answers at the first chunk that has a pitch; the rest of its samples are not
        entered. Each pitch found joins the history of the last historyLength pitches, and the
        answer is the held pitch nearest their mean (the older one on a tie), so a longer history
        steadies the answer and a shorter one follows a change of note sooner; a chunk without a
        pitch answers nothing and leaves the history as it was. Samples that are not finite enter
        the window as 0, so they cannot spoil the estimates that follow. */
    float process (int numSamples, const float* samples) noexcept;

    /** [audio thread] Empties the history and zeroes the window. */
    void reset() noexcept;

    /** [audio thread] Empties the history; n is clamped to 1..64. With 1, every estimate is the
        answer. */
    void setHistoryLength (int n) noexcept;

    /** [audio thread] The rate of the signal given to process(), for the following estimates. */
    void setSampleRate (float newRate) noexcept { sampleRate = newRate; }

    float getSampleRate() const noexcept { return sampleRate; }
    int getWindowSize() const noexcept { return windowSize; }
    int getHopSize() const noexcept { return hopSize; }
    int getHistoryLength() const noexcept { return historyLength; }
    /** The window, oldest sample first, the last sample entered last. The window moves along
        its storage as samples enter, so the pointer is good only until the next process(). */
    const float* getWindow() const noexcept { return window; }

    /** [audio thread] The period search over the current window: a frequency or 0. Keeps the
        lag of an early answer to plan the next search's runs (see setRunHints). */
    float estimate() const noexcept;

    /** The ways of computing the difference function, all giving the same floats: one lag at a
        time, four lags in the lanes of an SSE2 vector, and many lags across 8 (AVX2) or 16
        (AVX-512) lanes, which take half their subtractions on the multiply-add pipes. A tracker
        takes the kernel of the SIMD level active when it is built. */
    enum class Kernel
    {
        scalar,
        sse2,
        avx2,
        avx512
    };
    Kernel getKernel() const noexcept { return kernel; }

    /** [audio thread] The difference function of the current window for count lags from
        firstLag on (firstLag >= 1, firstLag + count - 1 < windowSize / 2, count <= maxRun). */
    void differenceRun (int firstLag, int count, float* out) const noexcept;

    /** [audio thread] Whether the search plans its runs of lags around the lag of the last
        early answer (the default). The estimates are the same either way; only the work
        differs. */
    void setRunHints (bool on) noexcept
    {
        runHints = on;
        lastAnswerLag = 0;
    }

    /** The most lags one differenceRun() call computes. */
    static constexpr int maxRun = 33;

private:
    void clearWindow() noexcept;
    void emptyHistory() noexcept;
    float choose (float estimate) noexcept;
    float difference (int lag) const noexcept;
    /** difference() of count (1 to 4) consecutive lags from lag, the same floats, in one pass:
        their sums are independent, so the processor overlaps them. */
    void differences (int lag, int count, float* out) const noexcept;

    /** Lags computed together before the search looks at them: an early answer wastes at most
        runLength() - 1 of them. */
    int runLength() const noexcept;

    Kernel kernel = Kernel::scalar;
    float sampleRate;
    int windowSize;
    int hopSize;
    float silenceThreshold = 0.01f;
    // The window slides along a longer block of storage, so that entering samples moves none of
    // the kept ones until it reaches the end (see process()).
    float* storage = nullptr;
    int storageSize = 0;
    float* window = nullptr;
    bool windowClear = true;
    int historyLength;
    std::array<float, maxHistoryLength> history {};
    int numHeld = 0;
    bool runHints = true;
    // The lag at which the last estimate answered early, or 0.
    mutable int lastAnswerLag = 0;
};
