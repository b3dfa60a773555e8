#include "core/events/EventQueue.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

namespace
{
/** A group whose events are handed out only once the gate opens: a writer copying it into the
    overflow list holds the queue's lock until then, as a writer that was preempted there would. */
struct GatedGroup final : EventsCollection
{
    int size() const noexcept override { return 2; }
    const EngineEvent* at (int i) const noexcept override
    {
        entered.store (true);
        while (! open.load())
            std::this_thread::yield();
        return &events[static_cast<size_t> (i)];
    }

    EngineEvent events[2] = { makeIntValueEvent (10), makeIntValueEvent (11) };
    mutable std::atomic<bool> entered { false };
    std::atomic<bool> open { false };
};

std::vector<int> numbersOf (const std::vector<EngineEvent>& events)
{
    std::vector<int> result;
    for (const auto& e : events)
        result.push_back (e.intValue);
    return result;
}
} // namespace

TEST (EventQueueLock, DrainDoesNotWaitForAWriterHoldingTheOverflowLock)
{
    EventQueue q (4);
    for (int i = 0; i < 5; ++i) // the fifth overflows
        q.push (makeIntValueEvent (i));

    GatedGroup group;
    std::thread writer ([&] { q.pushCompound (group); });
    while (! group.entered.load())
        std::this_thread::yield();

    // Should the drain wait for the lock after all, this opens it so that the test ends, and the
    // writer is then no longer inside. The deadline is far beyond any drain on a loaded machine.
    std::thread watchdog ([&] {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds (60);
        while (! group.open.load() && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for (std::chrono::milliseconds (1));
        group.open.store (true);
    });

    std::vector<EngineEvent> out;
    out.reserve (64);
    q.drain (out);
    const bool writerStillInside = ! group.open.load();

    EXPECT_TRUE (writerStillInside) << "the drain waited for the writer's lock";
    // The ring's events arrive; the overflow waits for a drain that finds the lock free.
    EXPECT_EQ (numbersOf (out), (std::vector<int> { 0, 1, 2, 3 }));
    EXPECT_FALSE (q.isEmpty());

    group.open.store (true);
    writer.join();
    watchdog.join();

    out.clear();
    q.drain (out);
    EXPECT_EQ (numbersOf (out), (std::vector<int> { 4, 10, 11 }));
    EXPECT_TRUE (q.isEmpty());
}
