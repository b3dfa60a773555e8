#include "bench/core/util/AllocationCounter.h"
#include "core/events/EventQueue.h"

#include <benchmark/benchmark.h>

#include <pthread.h>
#include <sched.h>
#include <time.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

namespace
{
constexpr int queueCapacity = 4096;  // the processor core's queue
constexpr size_t blockEvents = 4096; // room the core reserves in its event vector
constexpr int floodEvents = 200000;
constexpr double blockSeconds = 128.0 / 44100.0; // 2.9 ms: one block of 128 samples at 44.1 kHz

double threadCpuSeconds() noexcept
{
    timespec t {};
    clock_gettime (CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double> (t.tv_sec) + static_cast<double> (t.tv_nsec) * 1e-9;
}

/** Audio threads run with real-time priority; where the system allows it, so does the drain. */
bool raiseToRealTimePriority() noexcept
{
    sched_param param {};
    param.sched_priority = sched_get_priority_min (SCHED_FIFO) + 10;
    return pthread_setschedparam (pthread_self(), SCHED_FIFO, &param) == 0;
}

/**
    The audio thread's worst case: one writer floods the queue with 200,000 events (a preset load or
    an automation burst on a slow block) while this thread drains once per 2.9 ms block, as the audio
    thread does, until every event has arrived. Reported per run:
    - longest_drain_ms: the longest single drain, wall-clock time;
    - longest_drain_cpu_ms: the longest single drain in the thread's own CPU time, which leaves out
      the time other processes took the core away (a loaded machine without real-time priority);
    - realtime_x: the block's budget divided by the longest wall-clock drain (above 1: it fits);
    - realtime_priority: 1 when the draining thread ran with real-time priority;
    - allocations: heap allocations made by the draining thread inside drains (must be 0);
    - blocks: drains needed until the last event arrived.
*/
void BM_EventQueueFloodWhileDraining (benchmark::State& state)
{
    using Clock = std::chrono::steady_clock;
    const bool realTime = raiseToRealTimePriority();
    double longestDrain = 0.0, longestDrainCpu = 0.0, totalDrain = 0.0;
    long allocations = 0, drains = 0, blocks = 0;
    size_t reallocations = 0;

    for (auto _ : state)
    {
        EventQueue queue (queueCapacity);
        std::vector<EngineEvent> block;
        // Reserved at construction and in use for many blocks already: its pages are in memory.
        block.resize (blockEvents);
        block.clear();
        const auto* storage = block.data();

        std::atomic<bool> go { false };
        std::thread writer ([&] {
            while (! go.load())
                std::this_thread::yield();
            for (int i = 0; i < floodEvents; ++i)
                queue.push (makeIntValueEvent (0).withKey (i));
        });

        int received = 0, expectedKey = 0;
        auto nextBlock = Clock::now();
        go.store (true);
        while (received < floodEvents)
        {
            block.clear();
            allocationcounter::start();
            const auto cpuStart = threadCpuSeconds();
            const auto start = Clock::now();
            queue.drain (block);
            const auto seconds = std::chrono::duration<double> (Clock::now() - start).count();
            const auto cpuSeconds = threadCpuSeconds() - cpuStart;
            allocations += allocationcounter::stop();

            longestDrain = std::max (longestDrain, seconds);
            longestDrainCpu = std::max (longestDrainCpu, cpuSeconds);
            totalDrain += seconds;
            ++drains;
            ++blocks;
            if (block.data() != storage)
            {
                ++reallocations;
                storage = block.data();
            }
            for (const auto& e : block)
                if (e.key != expectedKey++)
                    state.SkipWithError ("events arrived out of order");
            received += static_cast<int> (block.size());

            nextBlock += std::chrono::duration_cast<Clock::duration> (std::chrono::duration<double> (blockSeconds));
            std::this_thread::sleep_until (nextBlock);
        }
        writer.join();
        state.SetIterationTime (static_cast<double> (blocks) * blockSeconds);
        blocks = 0;
    }

    state.counters["longest_drain_ms"] = benchmark::Counter (longestDrain * 1000.0);
    state.counters["longest_drain_cpu_ms"] = benchmark::Counter (longestDrainCpu * 1000.0);
    state.counters["realtime_priority"] = benchmark::Counter (realTime ? 1.0 : 0.0);
    state.counters["mean_drain_us"] = benchmark::Counter (totalDrain / static_cast<double> (drains) * 1e6);
    state.counters["realtime_x"] = benchmark::Counter (blockSeconds / longestDrain);
    state.counters["allocations"] = benchmark::Counter (static_cast<double> (allocations));
    state.counters["reallocations"] = benchmark::Counter (static_cast<double> (reallocations));
    state.counters["blocks"] =
        benchmark::Counter (static_cast<double> (drains) / static_cast<double> (state.iterations()));
    if (longestDrain > blockSeconds)
        state.SkipWithError ("a drain took longer than one block");
    if (allocations != 0 || reallocations != 0)
        state.SkipWithError ("a drain allocated");
}
} // namespace

BENCHMARK (BM_EventQueueFloodWhileDraining)->Iterations (5)->UseManualTime()->Unit (benchmark::kMillisecond);
