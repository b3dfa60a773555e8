// The whole plug-in processor at 44.1 kHz in 128-sample host blocks: (a) the parameter defaults,
// (b) every voice busy with shifting, filters, four LFOs modulating and the tracker driving one
// voice. Speed is reported as a ratio to real time ("rtf").

#include "processor/PluginProcess.h"
#include "tests/processor/EchoScenes.h"

#include <benchmark/benchmark.h>

#include <random>

namespace
{
constexpr double rate = 44100.0;
constexpr int blockSize = 128;

void run (benchmark::State& state, bool busy)
{
    PluginProcess process;
    process.resetToDefaultState();
    process.setPlayConfigDetails (2, 2, rate, blockSize);
    process.prepareToPlay (rate, blockSize);
    if (busy)
        echo_scenes::applyBusy ([&] (int index, float value) { process.setValueNotifyingHost (index, value); });

    std::mt19937 random (3);
    std::uniform_real_distribution<float> noise (-0.3f, 0.3f);
    juce::AudioBuffer<float> input (2, blockSize), buffer (2, blockSize);
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < blockSize; ++i)
            input.setSample (ch, i, noise (random));
    juce::MidiBuffer midi;
    // Past the glides, the first grains and the delay lines' filling phase: the shift modules'
    // lines hold 4.21 s (1451 blocks), and until they are full a slower path writes them.
    for (int i = 0; i < 1600; ++i)
    {
        buffer.makeCopyOf (input, true);
        process.processBlock (buffer, midi);
    }

    for (auto _ : state)
    {
        buffer.makeCopyOf (input, true);
        process.processBlock (buffer, midi);
        benchmark::DoNotOptimize (buffer.getReadPointer (0));
        benchmark::ClobberMemory();
    }
    state.counters["rtf"] = benchmark::Counter (blockSize / rate, benchmark::Counter::kIsIterationInvariantRate);
    process.releaseResources();
}

void PluginProcessDefaults (benchmark::State& state) { run (state, false); }
BENCHMARK (PluginProcessDefaults);

void PluginProcessBusy (benchmark::State& state) { run (state, true); }
BENCHMARK (PluginProcessBusy);
} // namespace
