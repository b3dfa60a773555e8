// Cost of the band-limited oscillator per waveform, inside a real engine: one oscillator in the
// output chain, its pitch from a prepared signal (constant, or a vibrato flagged as changing so
// that the pitch is read every sample), 256-sample blocks at 48 kHz; and hard-synced, one
// oscillator resetting another of each waveform.

#include "engine/graph/AudioEngine.h"
#include "engine/ugens/UGSuperOsc.h"
#include "tests/engine/EngineHarness.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

using namespace testing_modules;

namespace
{
constexpr float sampleRate = 48000.0f;
constexpr int blockSize = 256;
constexpr int superOscType = 35;

float pitchFor (double hz) { return static_cast<float> ((12.0 * std::log2 (hz / 440.0) + 5.0) / 64.0); }

/** Arguments: waveform, frequency in Hz, pitch changing (1) or constant (0). */
void BM_SuperOsc (benchmark::State& state)
{
    const int waveform = static_cast<int> (state.range (0));
    const double hz = static_cast<double> (state.range (1));
    const bool changing = state.range (2) != 0;

    EngineHarness h (sampleRate);
    std::vector<float> pitch (1 << 16);
    for (size_t i = 0; i < pitch.size(); ++i)
    {
        const double vibrato =
            changing ? 0.3 * std::sin (6.283185307179586 * 5.0 * static_cast<double> (i) / sampleRate) : 0.0;
        pitch[i] = pitchFor (hz * std::exp2 (vibrato / 12.0));
    }
    auto* pitchSignal = h.addSignal (1, pitch, changing ? TestSignal::Flags::changing : TestSignal::Flags::constant);
    h.addSignal (3, { 0.3f }, TestSignal::Flags::constant);
    h.add (superOscType, 5);
    h.connect (1, 0, 5, 0);
    h.connect (3, 0, 5, 2);
    h.listenTo (5, 0);
    h.send (makeWaveformEvent (waveform).toOutputChain (5));
    h.renderAll (blockSize); // first block: events, ordering and the start

    std::vector<float> output (blockSize);
    float* outputs[] = { output.data() };
    for (auto _ : state)
    {
        if (pitchSignal->position + blockSize > pitch.size())
            pitchSignal->position = 0;
        h.engine.process (nullptr, outputs, blockSize, nullptr, 0, false);
        benchmark::DoNotOptimize (output.data());
        benchmark::ClobberMemory();
    }

    state.counters["rtf"] = benchmark::Counter (blockSize / sampleRate, benchmark::Counter::kIsIterationInvariantRate);
    // Seconds per sample, printed with its SI prefix ("12.3n" is 12.3 ns).
    state.counters["per_sample"] =
        benchmark::Counter (blockSize, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

/** Argument: the waveform of an oscillator at 1000 Hz hard-synced by a saw at 311 Hz. */
void BM_SuperOscSynced (benchmark::State& state)
{
    EngineHarness h (sampleRate);
    h.addSignal (1, { pitchFor (311.0) }, TestSignal::Flags::constant);
    h.addSignal (2, { pitchFor (1000.0) }, TestSignal::Flags::constant);
    h.addSignal (3, { 0.3f }, TestSignal::Flags::constant);
    h.add (superOscType, 4);
    h.add (superOscType, 5);
    h.connect (1, 0, 4, 0);
    h.connect (2, 0, 5, 0);
    h.connect (4, 1, 5, 1);
    h.connect (3, 0, 5, 2);
    h.listenTo (5, 0);
    h.send (makeWaveformEvent (static_cast<int> (state.range (0))).toOutputChain (5));
    h.renderAll (blockSize);

    std::vector<float> output (blockSize);
    float* outputs[] = { output.data() };
    for (auto _ : state)
    {
        h.engine.process (nullptr, outputs, blockSize, nullptr, 0, false);
        benchmark::DoNotOptimize (output.data());
        benchmark::ClobberMemory();
    }
    state.counters["rtf"] = benchmark::Counter (blockSize / sampleRate, benchmark::Counter::kIsIterationInvariantRate);
}

void superOscArguments (benchmark::internal::Benchmark* b)
{
    b->ArgNames ({ "wave", "hz", "changing" });
    for (const int waveform : { UGSuperOsc::saw, UGSuperOsc::sine, UGSuperOsc::pulse, UGSuperOsc::triangle })
        for (const int hz : { 440, 5000 })
            for (const int changing : { 0, 1 })
                b->Args ({ waveform, hz, changing });
}
} // namespace

BENCHMARK (BM_SuperOsc)->Apply (superOscArguments);
BENCHMARK (BM_SuperOscSynced)
    ->ArgName ("wave")
    ->Arg (UGSuperOsc::saw)
    ->Arg (UGSuperOsc::sine)
    ->Arg (UGSuperOsc::pulse)
    ->Arg (UGSuperOsc::triangle);
