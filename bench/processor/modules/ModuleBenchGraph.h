/*
 * Builds a benchmark engine around one module. Two host-input modules in the input chain carry a
 * fixed noise block into inputs 0 and 1 of the module at moduleIndex in the output chain, and its
 * outputs 0 and 1 go back to the host. Further inputs are fed by constant sources or by a
 * PitchLfo, each placed at the index nextSource hands out. run starts the engine, warms it up,
 * then times one process call per iteration, and report turns the block length into throughput
 * counters.
 */
#pragma once

// A one-module graph for the processor's benchmarks: stereo host input through the input chain
// into one product module of the output chain, its two outputs to the host.

#include "engine/graph/AudioEngine.h"
#include "processor/modules/ProductModules.h"
#include "tests/engine/TestModules.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <random>
#include <vector>

namespace bench_graph
{
constexpr float sampleRate = 48000.0f;
// Sources take indices 1, 2, 3… from nextSource, so they stay clear of this index only while fewer
// than 20 are added.
constexpr int moduleIndex = 20;
// Type id under which the constructor registers PitchLfo, so that sweep can add one.
constexpr int lfoType = 1100;

/** 0 inputs, 1 output: a slow sine in pitch units, sweeping a cutoff over three octaves. */
class PitchLfo final : public Module
{
public:
    PitchLfo() noexcept { numOutputs = 1; }
    void bindPorts() override { outputs.bind (0, out); }
    bool configure() noexcept override
    {
        outputs.setChanging (0);
        return true;
    }
    // Output spans -0.18 to 0.38. A step of 0.0005 rad per sample gives a cycle of about 12566
    // samples, roughly 0.26 s at 48 kHz.
    void process (int n) noexcept override
    {
        for (int i = 0; i < n; ++i)
        {
            *out++ = 0.1f + 0.28f * std::sin (phase);
            phase += 0.0005f;
            // Wrapping keeps the argument of sin small, so its float precision does not drift over
            // long runs.
            if (phase > 6.2831853f)
                phase -= 6.2831853f;
        }
    }
    void handleEvent (const EngineEvent&) noexcept override {}

    float* out = nullptr;
    float phase = 0.0f;
};

struct Graph
{
    AudioEngine engine;
    std::vector<float> left, right, outLeft, outRight;
    Module* module = nullptr;
    // Index for the next constant or sweep source.
    int nextSource = 1;

    Graph (int type, int blockSize)
        : left (static_cast<size_t> (blockSize)),
          right (static_cast<size_t> (blockSize)),
          outLeft (static_cast<size_t> (blockSize)),
          outRight (static_cast<size_t> (blockSize))
    {
        // A fixed seed gives every benchmark the same noise block, which is then fed again
        // unchanged on every iteration.
        std::mt19937 random (42);
        std::uniform_real_distribution<float> noise (-0.5f, 0.5f);
        for (size_t i = 0; i < left.size(); ++i)
        {
            left[i] = noise (random);
            right[i] = noise (random);
        }

        testing_modules::registerTestModules (engine);
        registerProductModules (engine);
        engine.registerModuleType (lfoType, [] { return std::unique_ptr<Module> (new PitchLfo()); });
        engine.setSampleRate (sampleRate);

        for (int side = 0; side < 2; ++side)
            engine.addModule (testing_modules::hostInputType, chain::input, 1 + side);
        engine.setNumInputs (2);
        engine.setNumOutputs (2);
        for (int side = 0; side < 2; ++side)
        {
            engine.routeInput (side, 1 + side, 0);
            engine.setInputEnabled (side, true);
        }

        engine.addModule (type, chain::output, moduleIndex);
        module = engine.getModule (chain::output, moduleIndex);
        // Host left reaches module input 0 and right reaches input 1, so constant and sweep are
        // meant for inputs 2 and above.
        engine.connect (chain::input, 1, 0, chain::output, moduleIndex, 0);
        engine.connect (chain::input, 2, 0, chain::output, moduleIndex, 1);
        for (int side = 0; side < 2; ++side)
        {
            engine.routeOutput (side, moduleIndex, side);
            engine.setOutputEnabled (side, true);
        }
    }

    /** Feeds input i of the module a constant. */
    void constant (int input, float value)
    {
        const int index = nextSource++;
        engine.addModule (testing_modules::sourceType, chain::output, index);
        engine.applyEvent (EngineEvent (EngineEvent::value).toOutputChain (index).withFloat (value));
        engine.connect (chain::output, index, 0, chain::output, moduleIndex, input);
    }

    /** Feeds input i of the module the sweeping pitch. */
    void sweep (int input)
    {
        const int index = nextSource++;
        engine.addModule (lfoType, chain::output, index);
        engine.connect (chain::output, index, 0, chain::output, moduleIndex, input);
    }

    void send (const EngineEvent& e) { engine.applyEvent (e); }

    void run (benchmark::State& state)
    {
        engine.start();
        const float* inputs[] = { left.data(), right.data() };
        float* outputs[] = { outLeft.data(), outRight.data() };
        const int n = static_cast<int> (left.size());
        for (int i = 0; i < 200; ++i) // past the lines' filling phase and the first grains
            engine.process (inputs, outputs, n, nullptr, 0, false);

        // DoNotOptimize and ClobberMemory keep the output writes from being dropped as unused.
        for (auto _ : state)
        {
            engine.process (inputs, outputs, n, nullptr, 0, false);
            benchmark::DoNotOptimize (outLeft.data());
            benchmark::DoNotOptimize (outRight.data());
            benchmark::ClobberMemory();
        }
        report (state, n);
    }

    static void report (benchmark::State& state, int n)
    {
        // With kIsIterationInvariantRate, n / sampleRate is multiplied by the iterations and
        // divided by the elapsed time. For example, a 128-sample block is 2.67 ms of audio, so a
        // block that takes 26.7 µs reads as 100.
        state.counters["rtf"] =
            benchmark::Counter (static_cast<double> (n) / sampleRate, benchmark::Counter::kIsIterationInvariantRate);
        // Inverting the rate of n·1e-9 per iteration gives elapsed seconds / (iterations·n·1e-9),
        // which is nanoseconds per sample.
        state.counters["ns_per_sample"] = benchmark::Counter (
            n * 1.0e-9, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    }
};
} // namespace bench_graph
