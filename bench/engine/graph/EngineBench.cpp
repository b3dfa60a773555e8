// The engine's own cost: five voice chains of twenty small modules each, fed from the input
// chain and mixed in the output chain, at the block sizes hosts use.

#include "engine/graph/AudioEngine.h"
#include "engine/graph/VoiceManager.h"
#include "tests/engine/TestModules.h"

#include <benchmark/benchmark.h>

#include <random>
#include <vector>

using namespace testing_modules;

namespace
{
constexpr int numVoices = 5;
constexpr int modulesPerVoice = 20;
constexpr int voiceOut = modulesPerVoice;

struct EngineGraph
{
    EngineGraph (float sampleRate) : voices (numVoices)
    {
        engine.setVoiceManager (&voices);
        engine.addUnsharedOutput (voiceOut, 0);
        registerTestModules (engine);

        for (int side = 0; side < 2; ++side)
            engine.addModule (hostInputType, chain::input, 1 + side);

        for (int v = 0; v < numVoices; ++v)
        {
            // Module 1 reads the input; each further module is a gain or an adder fed by the
            // previous one (and, for adders, the voice's first module).
            engine.addModule (gainType, v, 1);
            engine.connect (chain::input, 1 + v % 2, 0, v, 1, 0);
            for (int m = 2; m <= modulesPerVoice; ++m)
            {
                const bool adder = m % 2 == 0;
                engine.addModule (adder ? adderType : gainType, v, m);
                engine.connect (v, m - 1, 0, v, m, 0);
                if (adder)
                    engine.connect (v, 1, 0, v, m, 1);
            }
        }

        // Output chain: a tree of adders over the five voices, two sides.
        for (int side = 0; side < 2; ++side)
        {
            const int base = 1 + side * 10;
            engine.addModule (adderType, chain::output, base);
            engine.connect (0, voiceOut, 0, chain::output, base, 0);
            engine.connect (1, voiceOut, 0, chain::output, base, 1);
            engine.addModule (adderType, chain::output, base + 1);
            engine.connect (2, voiceOut, 0, chain::output, base + 1, 0);
            engine.connect (3, voiceOut, 0, chain::output, base + 1, 1);
            engine.addModule (adderType, chain::output, base + 2);
            engine.connect (chain::output, base, 0, chain::output, base + 2, 0);
            engine.connect (chain::output, base + 1, 0, chain::output, base + 2, 1);
            engine.addModule (adderType, chain::output, base + 3);
            engine.connect (chain::output, base + 2, 0, chain::output, base + 3, 0);
            engine.connect (4, voiceOut, 0, chain::output, base + 3, 1);
        }

        engine.setNumInputs (2);
        engine.setNumOutputs (2);
        for (int side = 0; side < 2; ++side)
        {
            engine.routeInput (side, 1 + side, 0);
            engine.routeOutput (side, 1 + side * 10 + 3, 0);
            engine.setInputEnabled (side, true);
            engine.setOutputEnabled (side, true);
        }

        engine.setSampleRate (sampleRate);
        std::vector<EngineEvent> startEvents;
        for (int v = 0; v < numVoices; ++v)
        {
            startEvents.push_back (makeChainActiveEvent (true).toVoice (v, 0));
            for (int m = 1; m <= modulesPerVoice; m += 2)
                startEvents.push_back (makeValueEvent (0.9f).toVoice (v, m));
        }
        engine.start();
        float* outs[2] = { left.data(), right.data() };
        engine.process (nullptr, outs, 1, startEvents.data(), static_cast<int> (startEvents.size()), false);
    }

    VoiceManager_Unmanaged voices;
    AudioEngine engine;
    std::vector<float> left = std::vector<float> (512), right = std::vector<float> (512);
};

void engineBlock (benchmark::State& state)
{
    const int blockSize = static_cast<int> (state.range (0));
    const float sampleRate = static_cast<float> (state.range (1));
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
        graph.engine.process (ins, outs, blockSize, nullptr, 0, false);
        benchmark::DoNotOptimize (graph.left.data());
        benchmark::ClobberMemory();
    }

    state.counters["rtf"] = benchmark::Counter (blockSize / static_cast<double> (sampleRate),
                                                benchmark::Counter::kIsIterationInvariantRate);
    // Seconds per sample; the table prints it with an SI prefix ("n" for nanoseconds).
    state.counters["per_sample"] = benchmark::Counter (
        static_cast<double> (blockSize), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
} // namespace

BENCHMARK (engineBlock)
    ->ArgNames ({ "block", "rate", "full" })
    ->ArgsProduct ({ { 64, 128, 512 }, { 44100, 48000 }, { 0, 1 } });
