#include "engine/dsp/PolyphaseResampler.h"

#include <cmath>
#include <cstdint>
#include <cstring>

namespace
{
int greatestCommonDivisor (int a, int b) noexcept
{
    while (b != 0)
    {
        const int r = a % b;
        a = b;
        b = r;
    }
    return a;
}

int divideRoundingUp (int64_t numerator, int64_t denominator) noexcept
{
    return static_cast<int> ((numerator + denominator - 1) / denominator);
}

double sinc (double u) noexcept
{
    const double a = std::fabs (u);
    if (a <= 1e-7)
        return 1.0;
    const double x = 3.14159265358979323846 * a;
    return std::sin (x) / x;
}
} // namespace

void PolyphaseResampler::setRates (int inputRate, int outputRate, int requestedTaps)
{
    if (inputRate <= 0 || outputRate <= 0 || requestedTaps <= 0)
        return;

    const int g = greatestCommonDivisor (inputRate, outputRate);
    inputRatio = inputRate / g;
    outputRatio = outputRate / g;

    // When downsampling, the filter must span as many input samples as taps output samples.
    if (inputRatio > outputRatio)
    {
        taps = divideRoundingUp (static_cast<int64_t> (requestedTaps) * inputRatio, outputRatio);
        block = divideRoundingUp (static_cast<int64_t> (250) * inputRatio, outputRatio);
    }
    else
    {
        taps = requestedTaps;
        block = 250;
    }

    // Shorter filters get a lower cutoff so their wider transition band stays below Nyquist.
    cutoff = 10000 + (-26000 / requestedTaps);

    double e = cutoff * 0.0001;
    if (outputRatio < inputRatio)
        e = e * outputRatio / inputRatio;

    const int rows = outputRatio + 1;
    kernel.reset (new float[static_cast<size_t> (rows) * static_cast<size_t> (taps)]);
    for (int p = 0; p < rows; ++p)
        for (int j = 0; j < taps; ++j)
        {
            const double t = e * (j + static_cast<double> (p) / outputRatio);
            kernel[static_cast<size_t> (p * taps + (taps - 1 - j))] =
                static_cast<float> (e * sinc (t) * sinc (t / 2.0));
        }

    inputStep = inputRatio * taps;
    phaseCount = outputRatio * taps;

    historySize = block + 2 * taps - 1;
    history.reset (new float[static_cast<size_t> (historySize)]());
    input = nullptr;
    output = nullptr;
    numInputSamples = 0;
    numOutputSamples = 0;
    readIndex = 0;
    phase = 0;
    samplesNeeded = 2 * taps;
}

void PolyphaseResampler::reset() noexcept
{
    input = nullptr;
    output = nullptr;
    numInputSamples = 0;
    numOutputSamples = 0;
    readIndex = 0;
    samplesNeeded = 2 * taps;
    phase = 0;
}

// The window's first half is weighted by the row of the current phase, its second half, read
// backwards from the end, by the mirrored row. The sum runs in groups of sixteen taps with four
// interleaved partial sums, then the remaining taps.
float PolyphaseResampler::dotProduct (const float* window, const float* row, const float* mirrorRow) const noexcept
{
    const float* end = window + 2 * taps;
    float acc = 1e-10f;
    int k = 0;
    for (; k + 16 <= taps; k += 16)
    {
        float lanes[4] = { 0.0f, 0.0f, 0.0f, 0.0f };
        for (int q = 0; q < 16; q += 4)
            for (int l = 0; l < 4; ++l)
                lanes[l] += window[k + q + l] * row[k + q + l] + end[-1 - (k + q + l)] * mirrorRow[k + q + l];
        acc += (lanes[0] + lanes[1]) + (lanes[2] + lanes[3]);
    }
    for (; k < taps; ++k)
        acc += window[k] * row[k] + end[-1 - k] * mirrorRow[k];
    return acc - 1e-10f;
}

void PolyphaseResampler::process() noexcept
{
    if (kernel == nullptr)
        return;

    const int windowLength = 2 * taps;
    while (numOutputSamples > 0)
    {
        while (samplesNeeded > 0)
        {
            if (numInputSamples <= 0)
                return;
            history[static_cast<size_t> (readIndex + windowLength - samplesNeeded)] = *input++;
            --samplesNeeded;
            --numInputSamples;
        }

        const float* window = history.get() + readIndex;
        const int row = phase / taps;
        *output++ = dotProduct (window, kernel.get() + row * taps, kernel.get() + (outputRatio - row) * taps);
        --numOutputSamples;

        phase += inputStep;
        if (phase >= phaseCount)
        {
            const int advance = phase / phaseCount;
            phase -= advance * phaseCount;
            readIndex += advance;
            samplesNeeded = advance;
        }

        // Compaction moves at most one window, and only once per block of input.
        if (readIndex >= block)
        {
            std::memmove (history.get(), history.get() + readIndex,
                          static_cast<size_t> (windowLength - samplesNeeded) * sizeof (float));
            readIndex = 0;
        }
    }
}
