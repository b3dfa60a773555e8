// The echo's whole signal path (graph, handlers, parameter table) at 44.1 kHz in 128-sample
// blocks, the way the core runs it: the event queue drained, then the engine.

#include "tests/processor/EchoRig.h"
#include "tests/processor/EchoScenes.h"

#include <benchmark/benchmark.h>

#include <random>
#include <vector>

namespace
{
constexpr double rate = 44100.0;
constexpr int blockSize = 128;

void run (benchmark::State& state, echo_rig::EchoRig& rig)
{
    std::mt19937 random (3);
    std::uniform_real_distribution<float> noise (-0.3f, 0.3f);
    std::vector<float> left (blockSize), right (blockSize), outLeft (blockSize), outRight (blockSize);
    for (int i = 0; i < blockSize; ++i)
    {
        left[static_cast<size_t> (i)] = noise (random);
        right[static_cast<size_t> (i)] = noise (random);
    }
    const float* ins[] = { left.data(), right.data() };
    float* outs[] = { outLeft.data(), outRight.data() };
    // Past the delay lines' filling phase, the glides and the first grains.
    for (int i = 0; i < 1000; ++i)
        rig.processBlock (ins, outs, blockSize);

    for (auto _ : state)
    {
        rig.processBlock (ins, outs, blockSize);
        benchmark::DoNotOptimize (outLeft.data());
        benchmark::ClobberMemory();
    }
    state.counters["rtf"] = benchmark::Counter (blockSize / rate, benchmark::Counter::kIsIterationInvariantRate);
}

void EchoGraphDefaults (benchmark::State& state)
{
    echo_rig::EchoRig rig (rate);
    run (state, rig);
}
BENCHMARK (EchoGraphDefaults);

void EchoGraphBusy (benchmark::State& state)
{
    echo_rig::EchoRig rig (rate);
    echo_scenes::applyBusy ([&] (int index, float value) { rig.set (index, value); });
    run (state, rig);
}
BENCHMARK (EchoGraphBusy);
} // namespace
