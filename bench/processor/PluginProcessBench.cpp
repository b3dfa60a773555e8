// The whole plug-in processor at 44.1 kHz in 128-sample host blocks, in three scenes:
// (a) the parameter defaults, (b) every voice busy with shifting, filters, four LFOs modulating and
// the tracker driving one voice, and (c) the default factory program, which is what a host gets
// when it loads the plug-in. Each scene is measured twice: "steady" once the delay lines are full,
// and "filling" over the first seconds after a reset, while the shift modules' lines fill through
// their slower path. Speed is reported as a ratio to real time ("rtf").

#include "processor/PluginProcess.h"
#include "tests/processor/golden/ProcessorScenes.h"

#include <benchmark/benchmark.h>

#include <random>

namespace
{
namespace ps = processor_scenes;
using ps::sampleRate;
constexpr int blockSize = 128;

// The shift modules' lines hold 4.21 s (1451 blocks); until they are full a slower path writes them.
constexpr int fillingBlocks = 1400;
// Past the glides, the first grains and the lines' filling phase.
constexpr int warmUpBlocks = 1600;

enum class Phase
{
    steady,
    filling
};

void run (benchmark::State& state, ps::Start start, Phase phase)
{
    const auto process = ps::createProcessor (start, blockSize);

    std::mt19937 random (3);
    std::uniform_real_distribution<float> noise (-0.3f, 0.3f);
    juce::AudioBuffer<float> input (2, blockSize), buffer (2, blockSize);
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < blockSize; ++i)
            input.setSample (ch, i, noise (random));
    juce::MidiBuffer midi;
    const auto render = [&] {
        buffer.makeCopyOf (input, true);
        process->processBlock (buffer, midi);
        benchmark::DoNotOptimize (buffer.getReadPointer (0));
        benchmark::ClobberMemory();
    };

    if (phase == Phase::steady)
    {
        for (int i = 0; i < warmUpBlocks; ++i)
            render();
        for (auto _ : state)
            render();
        state.counters["rtf"] =
            benchmark::Counter (blockSize / sampleRate, benchmark::Counter::kIsIterationInvariantRate);
    }
    else
    {
        for (auto _ : state)
        {
            // A reset puts the lines back into their filling mode, as a fresh load has them.
            state.PauseTiming();
            process->reset();
            state.ResumeTiming();
            for (int i = 0; i < fillingBlocks; ++i)
                render();
        }
        state.counters["rtf"] =
            benchmark::Counter (fillingBlocks * blockSize / sampleRate, benchmark::Counter::kIsIterationInvariantRate);
    }
    process->releaseResources();
}

void PluginProcessDefaults (benchmark::State& state, Phase phase) { run (state, ps::Start::defaults, phase); }
BENCHMARK_CAPTURE (PluginProcessDefaults, steady, Phase::steady);
BENCHMARK_CAPTURE (PluginProcessDefaults, filling, Phase::filling);

void PluginProcessBusy (benchmark::State& state, Phase phase) { run (state, ps::Start::busy, phase); }
BENCHMARK_CAPTURE (PluginProcessBusy, steady, Phase::steady);
BENCHMARK_CAPTURE (PluginProcessBusy, filling, Phase::filling);

void PluginProcessFactoryDefault (benchmark::State& state, Phase phase)
{
    run (state, ps::Start::factoryDefault, phase);
}
BENCHMARK_CAPTURE (PluginProcessFactoryDefault, steady, Phase::steady);
BENCHMARK_CAPTURE (PluginProcessFactoryDefault, filling, Phase::filling);
} // namespace
