// The engine's own cost: five voice chains of twenty small modules each, fed from the input
// chain and mixed in the output chain, at the block sizes hosts use.

#include "bench/engine/graph/VoiceChainsGraph.h"
#include "engine/graph/AudioEngine.h"
#include "engine/graph/VoiceManager.h"
#include "tests/engine/TestModules.h"

#include <benchmark/benchmark.h>

#include <random>
#include <vector>

using namespace testing_modules;

namespace
{
struct EngineGraph
{
    // The engine gets a pointer to voices, so voices is declared first: it is built before the
    // engine and destroyed after it.
    EngineGraph (float sampleRate) : voices (voice_chains_graph::numVoices)
    {
        voice_chains_graph::build (engine, voices);
        engine.setSampleRate (sampleRate);
        auto startEvents = voice_chains_graph::startEvents();
        engine.start();
        float* outs[2] = { left.data(), right.data() };
        // A one-sample block with no input delivers the start events, so every timed block runs
        // with the voice chains active and their gains at 0.9.
        engine.process (nullptr, outs, 1, startEvents.data(), static_cast<int> (startEvents.size()), false);
    }

    VoiceManager_Unmanaged voices;
    AudioEngine engine;
    // 512 samples per side, the largest block size benchmarked, so larger sizes would write past
    // these buffers.
    std::vector<float> left = std::vector<float> (512), right = std::vector<float> (512);
};

void engineBlock (benchmark::State& state)
{
    const int blockSize = static_cast<int> (state.range (0));
    const float sampleRate = static_cast<float> (state.range (1));
    // With full at 0 the inputs keep their zeros; with 1 they hold noise seeded with 42, the same
    // on every run.
    const bool silent = state.range (2) == 0;

    EngineGraph graph (sampleRate);
    std::vector<float> inL (static_cast<size_t> (blockSize)), inR (static_cast<size_t> (blockSize));
    if (! silent)
    {
        std::mt19937 rng (42);
        std::uniform_real_distribution<float> noise (-1.0f, 1.0f);
        for (auto* channel : { &inL, &inR })
            for (auto& x : *channel)
                x = noise (rng);
    }
    const float* ins[2] = { inL.data(), inR.data() };
    float* outs[2] = { graph.left.data(), graph.right.data() };

    for (auto _ : state)
    {
        // The same input goes in on every block, and no events are sent.
        graph.engine.process (ins, outs, blockSize, nullptr, 0, false);
        benchmark::DoNotOptimize (graph.left.data());
        benchmark::ClobberMemory();
    }

    // The counter is audio seconds rendered per second of run time: a 64-sample block at 44.1 kHz
    // is 1.45 ms of audio, so 14.5 µs per block gives about 100.
    state.counters["rtf"] = benchmark::Counter (blockSize / static_cast<double> (sampleRate),
                                                benchmark::Counter::kIsIterationInvariantRate);
    // Seconds per sample; the table prints it with an SI prefix ("n" for nanoseconds).
    state.counters["per_sample"] = benchmark::Counter (
        static_cast<double> (blockSize), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
} // namespace

// Three block sizes, two rates and two inputs make twelve cases.
BENCHMARK (engineBlock)
    ->ArgNames ({ "block", "rate", "full" })
    ->ArgsProduct ({ { 64, 128, 512 }, { 44100, 48000 }, { 0, 1 } });
