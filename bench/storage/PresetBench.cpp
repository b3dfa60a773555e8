// What the user waits for when presets change: loading a preset file, building and restoring the
// host's state block, and stepping through every factory program, on the product's processor with
// all its parameters. Each figure is also given as a ratio to real time: how many such operations
// would fit into the time one 512-sample block lasts at 44.1 kHz (above 1: faster than a block).

#include "bench/support/GuiBenchMain.h"
#include "core/plugin/PluginCore.h"
#include "core/presets/DocumentState.h"
#include "processor/PluginProcess.h"
#include "storage/library/FileSystem.h"
#include "storage/presets/FactoryPresets.h"

#include <benchmark/benchmark.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

namespace
{
constexpr double blockSeconds = 512.0 / 44100.0;

/** Sets every parameter to a value of its own, so that files and blocks hold no defaults. */
void varyParameters (PluginCore& process, float offset)
{
    for (int i = 0; i < process.getNumParameters(); ++i)
        process.setValue (i, 0, std::fmod (offset + 0.37f * static_cast<float> (i), 1.0f));
}

/** Wall-clock timing of the loop, for the ratio to real time. */
struct WallClock
{
    WallClock() : start (juce::Time::getHighResolutionTicks()) {}

    void report (benchmark::State& state, int operationsPerIteration) const
    {
        const auto seconds = juce::Time::highResolutionTicksToSeconds (juce::Time::getHighResolutionTicks() - start);
        const auto perOperation = seconds / static_cast<double> (state.iterations() * operationsPerIteration);
        if (perOperation > 0.0)
            state.counters["realtime_ratio"] = blockSeconds / perOperation;
    }

    juce::int64 start;
};

/** Two user presets, loaded in turn so that neither is the current unmodified one. */
void BM_LoadPreset (benchmark::State& state)
{
    PluginProcess process;
    juce::String urls[2];
    for (int k = 0; k < 2; ++k)
    {
        varyParameters (process, 0.1f * static_cast<float> (k + 1));
        urls[k] = "[User]/bench/preset" + juce::String (k) + ".xml";
        const auto file = filesystem::toFile (process.getFileSystem().resolve (urls[k]));
        file.getParentDirectory().createDirectory();
        process.getDocumentState().createPresetXml()->writeTo (file);
    }

    int k = 0;
    const WallClock clock;
    for (auto _ : state)
    {
        if (! process.loadPreset (urls[k]))
            state.SkipWithError ("preset did not load");
        k ^= 1;
    }
    clock.report (state, 1);
}
BENCHMARK (BM_LoadPreset)->Unit (benchmark::kMillisecond)->UseRealTime();

void BM_WriteState (benchmark::State& state)
{
    PluginProcess process;
    varyParameters (process, 0.3f);
    juce::MemoryBlock block;
    const WallClock clock;
    for (auto _ : state)
    {
        process.getStateInformation (block);
        benchmark::DoNotOptimize (block.getData());
    }
    state.counters["bytes"] = static_cast<double> (block.getSize());
    clock.report (state, 1);
}
BENCHMARK (BM_WriteState)->Unit (benchmark::kMillisecond)->UseRealTime();

void BM_RestoreState (benchmark::State& state)
{
    PluginProcess process;
    varyParameters (process, 0.6f);
    juce::MemoryBlock block;
    process.getStateInformation (block);
    const WallClock clock;
    for (auto _ : state)
        process.setStateInformation (block.getData(), static_cast<int> (block.getSize()));
    clock.report (state, 1);
}
BENCHMARK (BM_RestoreState)->Unit (benchmark::kMillisecond)->UseRealTime();

/** Every program of the factory bank in turn, as a user stepping through them. */
void BM_LoadAllFactoryPrograms (benchmark::State& state)
{
    PluginProcess process;
    const int count = process.getFactoryPresets().getNumPresets();
    if (count == 0)
    {
        state.SkipWithError ("this build has no factory bank");
        return;
    }

    const WallClock clock;
    for (auto _ : state)
        for (int n = 1; n <= count; ++n)
            if (! process.loadPreset ("[Fact]/" + juce::String (n)))
                state.SkipWithError ("a factory program did not load");

    state.counters["programs"] = count;
    clock.report (state, count);
}
BENCHMARK (BM_LoadAllFactoryPrograms)->Unit (benchmark::kMillisecond)->UseRealTime();
} // namespace

int main (int argc, char** argv)
{
    // The processor opens settings, a log and a library: the run gets a temporary home.
    return runGuiBenchmarks (argc, argv, "pellin-bench");
}
