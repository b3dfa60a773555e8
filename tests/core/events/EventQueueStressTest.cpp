#include "core/events/EventQueue.h"

#include <gtest/gtest.h>

#include <atomic>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace
{
// Each event carries who wrote it and its place in that writer's sequence:
// intValue = writer, key = sequence number, srcModule = group id (-1 for single events),
// srcPort = position in the group, input = group size.
EngineEvent tagged (int writer, int sequence, int groupId, int position, int size)
{
    return makeIntValueEvent (writer)
        .withKey (sequence)
        .withSourceModule (groupId)
        .withSourcePort (position)
        .withInput (size);
}

struct StressCase
{
    int capacity;
    int writers;
    int eventsPerWriter;
};

class EventQueueStressTest : public ::testing::TestWithParam<StressCase>
{};
} // namespace

TEST_P (EventQueueStressTest, NothingLostOrReorderedAndGroupsStayWhole)
{
    const auto& c = GetParam();
    EventQueue queue (c.capacity);
    std::atomic<int> writersDone { 0 };
    std::vector<int> pushed (static_cast<size_t> (c.writers), 0); // each writer fills its own slot

    std::vector<std::thread> writers;
    for (int w = 0; w < c.writers; ++w)
    {
        writers.emplace_back ([&queue, &writersDone, &pushed, w, &c] {
            std::mt19937 random (static_cast<std::uint32_t> (1234 + w));
            std::uniform_int_distribution<int> pick (0, 9);
            int sequence = 0, groupId = 0;
            while (sequence < c.eventsPerWriter)
            {
                const auto kind = pick (random);
                if (kind < 6)
                {
                    queue.push (tagged (w, sequence++, -1, 0, 1));
                }
                else
                {
                    // Groups of 2, 3 and 5, as parameter callbacks push them.
                    const int size = kind < 8 ? 2 : (kind < 9 ? 3 : 5);
                    CompoundEvent<5> group;
                    for (int i = 0; i < size; ++i)
                        group.add (tagged (w, sequence++, groupId, i, size));
                    ++groupId;
                    queue.pushCompound (group);
                }
            }
            pushed[static_cast<size_t> (w)] = sequence;
            writersDone.fetch_add (1);
        });
    }

    std::vector<EngineEvent> received;
    received.reserve (static_cast<size_t> (c.writers * (c.eventsPerWriter + 5)));
    std::vector<EngineEvent> block;
    block.reserve (8192);
    for (;;)
    {
        // Read the flag before draining: once the last writer finished, drains continue until
        // everything it pushed has arrived.
        const bool allDone = writersDone.load() == c.writers;
        block.clear();
        queue.drain (block);
        // A drain takes no more than the block has room for.
        ASSERT_LE (block.size(), 8192u);
        received.insert (received.end(), block.begin(), block.end());
        if (allDone && queue.isEmpty())
            break;
        std::this_thread::yield();
    }
    for (auto& t : writers)
        t.join();

    std::vector<int> nextSequence (static_cast<size_t> (c.writers), 0);
    for (size_t k = 0; k < received.size(); ++k)
    {
        const auto& e = received[k];
        ASSERT_GE (e.intValue, 0);
        ASSERT_LT (e.intValue, c.writers);
        auto& expected = nextSequence[static_cast<size_t> (e.intValue)];
        ASSERT_EQ (e.key, expected) << "writer " << e.intValue << " at " << k;
        ++expected;

        if (e.srcPort > 0)
        {
            // A group's events are consecutive in the stream: never split, never interleaved.
            ASSERT_GT (k, 0u);
            const auto& previous = received[k - 1];
            ASSERT_EQ (previous.intValue, e.intValue);
            ASSERT_EQ (previous.srcModule, e.srcModule);
            ASSERT_EQ (previous.srcPort, e.srcPort - 1);
        }
    }
    EXPECT_EQ (nextSequence, pushed); // nothing lost at the end either
    EXPECT_TRUE (queue.isEmpty());
    EXPECT_FALSE (queue.hasOverflow());
}

INSTANTIATE_TEST_SUITE_P (
    Loads, EventQueueStressTest,
    ::testing::Values (StressCase { 4096, 4, 50000 }, // the product's ring: mostly lock-free
                       StressCase { 64, 4, 30000 },   // a small ring: overflow in constant use
                       StressCase { 7, 3, 20000 },    // capacity not a power of two, groups that barely fit
                       StressCase { 0, 2, 10000 }),   // everything through the overflow list
    [] (const ::testing::TestParamInfo<StressCase>& param) {
        return "ring" + std::to_string (param.param.capacity) + "_writers" + std::to_string (param.param.writers);
    });

TEST (EventQueueStress, AudioThreadMayPushWhileOthersDo)
{
    // The audio thread pushes (mapped controllers) between its own drains.
    EventQueue queue (32);
    std::atomic<bool> stop { false };
    std::thread other ([&] {
        int n = 0;
        while (! stop.load())
            queue.push (makeIntValueEvent (1).withKey (n++));
    });

    std::vector<EngineEvent> out;
    out.reserve (1 << 12);
    int ownSequence = 0;
    int next[2] = { 0, 0 };
    int blocksWithOwnEventPending = 0;
    for (int block = 0; block < 2000; ++block)
    {
        queue.push (makeIntValueEvent (0).withKey (ownSequence++));
        out.clear();
        queue.drain (out);
        for (const auto& e : out)
            ASSERT_EQ (e.key, next[e.intValue]++) << "writer " << e.intValue;
        // Its own event waits only when the overflow list was locked or the block was full.
        if (next[0] != ownSequence)
            ++blocksWithOwnEventPending;
    }
    stop.store (true);
    other.join();

    // Nothing is lost: the rest arrives, in order, in the next blocks.
    while (! queue.isEmpty())
    {
        out.clear();
        queue.drain (out);
        for (const auto& e : out)
            ASSERT_EQ (e.key, next[e.intValue]++) << "writer " << e.intValue;
    }
    EXPECT_EQ (next[0], ownSequence);
    RecordProperty ("blocksWithOwnEventPending", blocksWithOwnEventPending);
}
