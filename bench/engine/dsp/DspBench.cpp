// Costs of the analysis helpers on the audio thread: the pitch tracker as the tracking module
// calls it (256 samples at 44.1 kHz per call, window 1024) on pitched and unpitched input, and
// the resampler that converts the host rate to 44.1 kHz in front of it.

#include "engine/dsp/PitchTracker.h"
#include "engine/dsp/PolyphaseResampler.h"
#include "engine/simd/SimdLevel.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <random>
#include <vector>

namespace
{
constexpr int trackerRate = 44100;
constexpr int trackerBlock = 256;

void setCounters (benchmark::State& state, int samplesPerIteration, double sampleRate)
{
    state.counters["rtf"] =
        benchmark::Counter (samplesPerIteration / sampleRate, benchmark::Counter::kIsIterationInvariantRate);
    // Seconds per sample; the table prints it with an SI prefix ("n" for nanoseconds).
    state.counters["per_sample"] =
        benchmark::Counter (static_cast<double> (samplesPerIteration),
                            benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

std::vector<float> makeSignal (bool voiced, size_t n)
{
    std::vector<float> v (n);
    std::mt19937 rng (42);
    std::uniform_real_distribution<float> noise (-0.5f, 0.5f);
    for (size_t i = 0; i < n; ++i)
        v[i] = voiced
            ? static_cast<float> (0.5 * std::sin (2.0 * M_PI * 220.0 * static_cast<double> (i) / trackerRate)) +
                0.01f * noise (rng)
            : noise (rng);
    return v;
}

void pitchTracker (benchmark::State& state)
{
    const bool voiced = state.range (0) != 0;
    ScopedSimdLevel level (allSimdLevels[static_cast<size_t> (state.range (1))]);
    if (! level.isExact())
    {
        state.SkipWithError ("SIMD level not supported here");
        return;
    }
    // A whole number of 220 Hz periods is not needed: the tracker slides over a long signal.
    const auto signal = makeSignal (voiced, 256 * 1024);
    PitchTracker tracker (static_cast<float> (trackerRate), 1024, 1024, 14);
    size_t position = 0;
    float result = 0.0f;

    for (auto _ : state)
    {
        result = tracker.process (trackerBlock, signal.data() + position);
        benchmark::DoNotOptimize (result);
        position += trackerBlock;
        if (position + trackerBlock > signal.size())
            position = 0;
    }

    setCounters (state, trackerBlock, trackerRate);
    state.counters["hz"] = result;
}

void resampler (benchmark::State& state)
{
    const int blockSize = static_cast<int> (state.range (0));
    const int inputRate = static_cast<int> (state.range (1));
    const auto input = makeSignal (false, static_cast<size_t> (blockSize));
    std::vector<float> output (static_cast<size_t> (blockSize));

    PolyphaseResampler r;
    r.setRates (inputRate, trackerRate, 32);
    for (auto _ : state)
    {
        r.setInput (input.data());
        r.setNumInputSamples (blockSize);
        while (r.getNumInputSamples() > 0)
        {
            r.setOutput (output.data());
            r.setNumOutputSamples (blockSize);
            r.process();
        }
        benchmark::DoNotOptimize (output.data());
        benchmark::ClobberMemory();
    }

    setCounters (state, blockSize, inputRate);
}
} // namespace

// SIMD levels: 0 scalar, 1 SSE2, 2 AVX2, 3 AVX-512.
BENCHMARK (pitchTracker)->ArgNames ({ "voiced", "level" })->ArgsProduct ({ { 1, 0 }, { 0, 1, 2, 3 } });
BENCHMARK (resampler)->ArgNames ({ "block", "rate" })->ArgsProduct ({ { 64, 256, 512 }, { 48000, 96000 } });
