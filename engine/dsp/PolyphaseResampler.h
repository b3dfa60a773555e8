#pragma once

#include <memory>

/**
    Converts a stream from one sample rate to another by a rational ratio with a windowed-sinc
    polyphase filter. Works incrementally on caller-supplied buffers, so a module can feed blocks
    of any length and take fixed-size blocks out; the output does not depend on how the input is
    cut into blocks.

    setRates() allocates and must not run on the audio thread; everything else is real-time safe.
    Calling order: setRates(), then per input block setInput() and setNumInputSamples() and
    process(); whenever the wanted output count has reached 0, take the outputs, set a new output
    buffer and count, and call process() again while input remains.
*/
class PolyphaseResampler
{
public:
    PolyphaseResampler() noexcept = default;

    /** [not audio thread] Builds the kernel and history for the reduced rate ratio and restarts
        the stream. taps is the filter length per half at the lower of the two rates. */
    void setRates (int inputRate, int outputRate, int taps);

    /** [audio thread] Restarts the stream with the same kernel; the next output needs
        2 x taps fresh input samples. */
    void reset() noexcept;

    void setInput (const float* samples) noexcept { input = samples; }
    void setNumInputSamples (int n) noexcept { numInputSamples = n; }
    void setOutput (float* buffer) noexcept { output = buffer; }
    void setNumOutputSamples (int n) noexcept { numOutputSamples = n; }

    /** [audio thread] Consumes input and writes output until every wanted output is written or
        the input runs out; both counts and pointers advance as it goes. */
    void process() noexcept;

    /** Input samples given but not consumed yet. */
    int getNumInputSamples() const noexcept { return numInputSamples; }
    /** Outputs wanted but not written yet. */
    int getNumOutputSamples() const noexcept { return numOutputSamples; }

    int getTaps() const noexcept { return taps; }
    int getBlock() const noexcept { return block; }
    int getHistorySize() const noexcept { return historySize; }
    int getNumKernelRows() const noexcept { return kernel != nullptr ? outputRatio + 1 : 0; }
    int getInputRatio() const noexcept { return inputRatio; }
    int getOutputRatio() const noexcept { return outputRatio; }
    /** The cutoff in ten-thousandths of half the rate, from the caller's tap count. */
    int getCutoff() const noexcept { return cutoff; }
    /** Kernel row p (0 to outputRatio), taps reversed. */
    const float* getKernelRow (int p) const noexcept { return kernel.get() + p * taps; }

private:
    float dotProduct (const float* window, const float* row, const float* mirrorRow) const noexcept;

    std::unique_ptr<float[]> kernel;
    int taps = 0;
    int inputStep = 1;
    int phaseCount = 1;
    int phase = 0;
    const float* input = nullptr;
    float* output = nullptr;
    int numInputSamples = 0;
    int numOutputSamples = 0;
    std::unique_ptr<float[]> history;
    int historySize = 0;
    int block = 0;
    int readIndex = 0;
    int samplesNeeded = 0;
    int inputRatio = 1;
    int outputRatio = 1;
    int cutoff = 0;
};
