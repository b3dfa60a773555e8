/*
 * Measures EventQueue throughput and drain cost. Several writer threads push single events or
 * groups of three while this thread drains into one reused vector. Two smaller cases cover one
 * thread pushing then draining a batch, and a drain of a preloaded queue timed on its own. The
 * manually timed cases record only the span from releasing the writers to the last event arriving,
 * or the drain call alone, so creating and joining threads and filling the queue stay outside the
 * figure.
 */
#include "core/events/EventQueue.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

namespace
{
// The ring capacity; BM_EventQueueDrain's argument 4096 fills it exactly and 6144 goes 2048 past
// it.
constexpr int queueCapacity = 4096;
// Per writer and per iteration; the drain loop's target is this times the writer count, e.g. 3
// writers give 300,000 events.
constexpr int eventsPerWriter = 100000;

/**
    Writers push while this thread drains, as the audio thread would, until every event has
    arrived. Reported: events per second through the queue, all writers together.
*/
template <int GroupSize>
void pushWithWriters (benchmark::State& state)
{
    const auto numWriters = static_cast<int> (state.range (0));
    EventQueue queue (queueCapacity);
    std::vector<EngineEvent> block;
    // Reserved once, outside the loop, so timed drains reuse the same storage instead of growing
    // the vector, as long as one drain returns no more than 65,536 events.
    block.reserve (1 << 16);
    const auto total = static_cast<size_t> (numWriters) * eventsPerWriter;

    for (auto _ : state)
    {
        // The writers spin on this flag, so every thread exists before any push, and the clock
        // starts just before the flag is set.
        std::atomic<bool> go { false };
        std::vector<std::thread> writers;
        for (int w = 0; w < numWriters; ++w)
        {
            // w is captured by value: each writer puts its own index in the event's value, and the
            // loop counter becomes the key.
            writers.emplace_back ([&queue, &go, w] {
                while (! go.load())
                    std::this_thread::yield();
                // Chosen at compile time: a group size of 1 uses plain push, and any other size
                // builds a CompoundEvent of consecutive keys and hands it over in one pushCompound
                // call.
                if constexpr (GroupSize == 1)
                {
                    for (int i = 0; i < eventsPerWriter; ++i)
                        queue.push (makeIntValueEvent (w).withKey (i));
                }
                else
                {
                    for (int i = 0; i < eventsPerWriter; i += GroupSize)
                    {
                        CompoundEvent<GroupSize> group;
                        for (int k = 0; k < GroupSize; ++k)
                            group.add (makeIntValueEvent (w).withKey (i + k));
                        queue.pushCompound (group);
                    }
                }
            });
        }

        size_t received = 0;
        const auto start = std::chrono::steady_clock::now();
        go.store (true);
        while (received < total)
        {
            // Cleared on every pass so block.size() counts only this drain's events.
            block.clear();
            queue.drain (block);
            received += block.size();
            benchmark::DoNotOptimize (block.data());
            // A reader that polls without pause would fight the writers for the index's cache
            // lines; the audio thread drains once per block instead.
            if (block.size() < 512)
                std::this_thread::yield();
        }
        // Read before the joins, so thread teardown stays out of the reported time.
        const auto elapsed = std::chrono::duration<double> (std::chrono::steady_clock::now() - start).count();
        for (auto& t : writers)
            t.join();
        state.SetIterationTime (elapsed);
    }
    // Items are iterations times total, e.g. 5 iterations with 2 writers give 1,000,000.
    state.SetItemsProcessed (static_cast<int64_t> (state.iterations()) * static_cast<int64_t> (total));
    // The iteration-invariant rate gives events per second over all iterations; kInvert turns that
    // into seconds per event, which the report prints with an SI prefix such as n.
    state.counters["ns_per_event"] = benchmark::Counter (
        static_cast<double> (total), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// The template argument alone fixes how many events each push carries.
void BM_EventQueuePush (benchmark::State& state) { pushWithWriters<1> (state); }

void BM_EventQueuePushGroupsOf3 (benchmark::State& state) { pushWithWriters<3> (state); }

/** One thread pushing a block's worth of events and draining them: the uncontended ring path. */
void BM_EventQueuePushThenDrainOneThread (benchmark::State& state)
{
    const auto n = static_cast<int> (state.range (0));
    EventQueue queue (queueCapacity);
    std::vector<EngineEvent> block;
    block.reserve (static_cast<size_t> (queueCapacity));
    for (auto _ : state)
    {
        for (int i = 0; i < n; ++i)
            queue.push (makeValueEvent (0.5f).toVoice (1, 20).atTime (i));
        block.clear();
        queue.drain (block);
        benchmark::DoNotOptimize (block.data());
    }
    state.SetItemsProcessed (state.iterations() * n);
}

/** The audio thread's share: draining n queued events (plus overflow events when n exceeds the ring). */
void BM_EventQueueDrain (benchmark::State& state)
{
    const auto n = static_cast<int> (state.range (0));
    EventQueue queue (queueCapacity);
    std::vector<EngineEvent> block;
    // Reserved to n, so growing the vector never falls inside the timed drain; for 6144 this
    // exceeds the ring.
    block.reserve (static_cast<size_t> (n));
    for (auto _ : state)
    {
        // The pushes are not timed; only the drain between the two clock reads is.
        for (int i = 0; i < n; ++i)
            queue.push (makeValueEvent (0.5f).atTime (i));
        block.clear();
        const auto start = std::chrono::steady_clock::now();
        queue.drain (block);
        const auto elapsed = std::chrono::duration<double> (std::chrono::steady_clock::now() - start).count();
        benchmark::DoNotOptimize (block.data());
        state.SetIterationTime (elapsed);
    }
    state.SetItemsProcessed (state.iterations() * n);
}
} // namespace

// DenseRange runs 1, 2, 3 and 4 writers.
BENCHMARK (BM_EventQueuePush)->ArgName ("writers")->DenseRange (1, 4)->UseManualTime()->Unit (benchmark::kMillisecond);
BENCHMARK (BM_EventQueuePushGroupsOf3)
    ->ArgName ("writers")
    ->DenseRange (1, 4)
    ->UseManualTime()
    ->Unit (benchmark::kMillisecond);
BENCHMARK (BM_EventQueuePushThenDrainOneThread)->Arg (16)->Arg (256);
BENCHMARK (BM_EventQueueDrain)->Arg (64)->Arg (1024)->Arg (4096)->Arg (6144)->UseManualTime();
