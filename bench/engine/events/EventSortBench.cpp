#include "engine/events/EventSort.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <vector>

// Each iteration restores the unsorted list and sorts it; BM_CopyOnly measures the restore alone.
// "per_event" is the time per event of one iteration.

namespace
{
enum Input
{
    randomTimes,  // new events anywhere in a 512-sample block
    mostlySorted, // pending events in order, a few new ones appended
    fewTimes      // many events at a handful of times, as from one automation burst
};

std::vector<EngineEvent> makeInput (Input input, int n)
{
    std::mt19937 rng (12345u + static_cast<uint32_t> (n));
    std::uniform_int_distribution<int32_t> blockTime (0, 511);
    std::vector<EngineEvent> events (static_cast<std::size_t> (n));

    for (int i = 0; i < n; ++i)
    {
        auto& e = events[static_cast<std::size_t> (i)];
        e = makeValueEvent (static_cast<float> (i)).toVoice (i % 5, i % 64);

        switch (input)
        {
            case randomTimes:
                e.time = blockTime (rng);
                break;
            case mostlySorted:
                e.time = i < n - n / 10 ? i * 512 / n : blockTime (rng);
                break;
            case fewTimes:
                e.time = blockTime (rng) % 4 * 128;
                break;
        }
    }

    return events;
}

void setCounters (benchmark::State& state, int n)
{
    state.counters["per_event"] = benchmark::Counter (
        static_cast<double> (n), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_SortEvents (benchmark::State& state)
{
    const auto n = static_cast<int> (state.range (0));
    const auto source = makeInput (static_cast<Input> (state.range (1)), n);
    auto work = source;

    for (auto _ : state)
    {
        std::copy (source.begin(), source.end(), work.begin());
        sortEvents (work.data(), work.data() + work.size());
        benchmark::DoNotOptimize (work.data());
        benchmark::ClobberMemory();
    }

    setCounters (state, n);
}

/** Reference: the library's stable sort, which allocates a temporary buffer. */
void BM_StdStableSort (benchmark::State& state)
{
    const auto n = static_cast<int> (state.range (0));
    const auto source = makeInput (static_cast<Input> (state.range (1)), n);
    auto work = source;

    for (auto _ : state)
    {
        std::copy (source.begin(), source.end(), work.begin());
        std::stable_sort (work.begin(), work.end(), EngineEvent::isEarlier);
        benchmark::DoNotOptimize (work.data());
        benchmark::ClobberMemory();
    }

    setCounters (state, n);
}

void BM_CopyOnly (benchmark::State& state)
{
    const auto n = static_cast<int> (state.range (0));
    const auto source = makeInput (randomTimes, n);
    auto work = source;

    for (auto _ : state)
    {
        std::copy (source.begin(), source.end(), work.begin());
        benchmark::DoNotOptimize (work.data());
        benchmark::ClobberMemory();
    }

    setCounters (state, n);
}

void sizesAndInputs (benchmark::internal::Benchmark* b)
{
    for (int input : { randomTimes, mostlySorted, fewTimes })
        for (int n : { 10, 100, 1000, 5000 })
            b->Args ({ n, input });
}
} // namespace

BENCHMARK (BM_SortEvents)->Apply (sizesAndInputs);
BENCHMARK (BM_StdStableSort)->Apply (sizesAndInputs);
BENCHMARK (BM_CopyOnly)->Arg (10)->Arg (100)->Arg (1000)->Arg (5000);
