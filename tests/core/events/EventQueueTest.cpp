#include "core/events/EventQueue.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace
{
EngineEvent numbered (int n) { return makeIntValueEvent (n); }

std::vector<int> numbersOf (const std::vector<EngineEvent>& events)
{
    std::vector<int> result;
    for (const auto& e : events)
        result.push_back (e.intValue);
    return result;
}

std::vector<int> range (int from, int to)
{
    std::vector<int> r;
    for (int i = from; i < to; ++i)
        r.push_back (i);
    return r;
}

template <int N>
CompoundEvent<N> group (std::initializer_list<int> numbers)
{
    CompoundEvent<N> g;
    for (auto n : numbers)
        g.add (numbered (n));
    return g;
}
} // namespace

TEST (EventQueue, DrainsInPushOrderAndAppends)
{
    EventQueue q (16);
    for (int i = 0; i < 5; ++i)
        q.push (numbered (i));
    std::vector<EngineEvent> out { numbered (-1) };
    q.drain (out);
    EXPECT_EQ (numbersOf (out), (std::vector<int> { -1, 0, 1, 2, 3, 4 }));
    EXPECT_TRUE (q.isEmpty());
}

TEST (EventQueue, EventIsCopiedWordForWord)
{
    EventQueue q (4);
    const auto e = makeConnectEvent (-2, 3, 1, 2).toVoice (4, 17).atTime (99).withKey (60);
    q.push (e);
    std::vector<EngineEvent> out;
    q.drain (out);
    ASSERT_EQ (out.size(), 1u);
    EXPECT_EQ (std::memcmp (&out[0], &e, sizeof (EngineEvent)), 0);
}

TEST (EventQueue, DrainOfEmptyQueueAppendsNothing)
{
    EventQueue q (16);
    std::vector<EngineEvent> out;
    q.drain (out);
    EXPECT_TRUE (out.empty());
}

TEST (EventQueue, EventBeyondTheRingGoesToOverflowAndFollowsTheRing)
{
    EventQueue q (4096);
    for (int i = 0; i < 4097; ++i)
        q.push (numbered (i));
    EXPECT_TRUE (q.hasOverflow());

    std::vector<EngineEvent> out;
    out.reserve (8192);
    q.drain (out);
    EXPECT_EQ (numbersOf (out), range (0, 4097));
    EXPECT_FALSE (q.hasOverflow());

    // The next push uses the ring again.
    q.push (numbered (5000));
    EXPECT_FALSE (q.hasOverflow());
    out.clear();
    q.drain (out);
    EXPECT_EQ (numbersOf (out), (std::vector<int> { 5000 }));
}

TEST (EventQueue, RingWrapsAroundManyTimes)
{
    EventQueue q (8);
    std::vector<EngineEvent> out;
    int next = 0;
    for (int round = 0; round < 100; ++round)
    {
        for (int i = 0; i < 5; ++i)
            q.push (numbered (next++));
        q.drain (out);
    }
    EXPECT_EQ (numbersOf (out), range (0, 500));
    EXPECT_FALSE (q.hasOverflow());
}

TEST (EventQueue, GroupWithoutRoomGoesWhollyToOverflow)
{
    EventQueue q (4);
    q.push (numbered (1));
    q.push (numbered (2));
    q.push (numbered (3));
    q.pushCompound (group<2> ({ 10, 11 })); // one free slot: the group must not be split
    EXPECT_TRUE (q.hasOverflow());

    // Everything after an overflow follows it there, even though a ring slot is free.
    q.push (numbered (4));

    std::vector<EngineEvent> out;
    q.drain (out);
    EXPECT_EQ (numbersOf (out), (std::vector<int> { 1, 2, 3, 10, 11, 4 }));
}

TEST (EventQueue, GroupLargerThanTheRingAlwaysOverflows)
{
    EventQueue q (4);
    q.pushCompound (group<5> ({ 1, 2, 3, 4, 5 }));
    EXPECT_TRUE (q.hasOverflow());
    std::vector<EngineEvent> out;
    q.drain (out);
    EXPECT_EQ (numbersOf (out), (std::vector<int> { 1, 2, 3, 4, 5 }));
}

TEST (EventQueue, GroupThatFitsStaysInTheRing)
{
    EventQueue q (4);
    q.push (numbered (1));
    q.pushCompound (group<3> ({ 2, 3, 4 }));
    EXPECT_FALSE (q.hasOverflow());
    std::vector<EngineEvent> out;
    q.drain (out);
    EXPECT_EQ (numbersOf (out), (std::vector<int> { 1, 2, 3, 4 }));
}

TEST (EventQueue, EmptyGroupLeavesTheQueueUntouched)
{
    EventQueue q (1);
    q.push (numbered (1));
    q.pushCompound (CompoundEvent<3>());
    EXPECT_FALSE (q.hasOverflow());
    std::vector<EngineEvent> out;
    q.drain (out);
    EXPECT_EQ (numbersOf (out), (std::vector<int> { 1 }));
}

TEST (EventQueue, ZeroCapacitySendsEverythingThroughOverflowInOrder)
{
    EventQueue q (0);
    q.push (numbered (1));
    q.pushCompound (group<2> ({ 2, 3 }));
    q.push (numbered (4));
    EXPECT_TRUE (q.hasOverflow());
    std::vector<EngineEvent> out;
    q.drain (out);
    EXPECT_EQ (numbersOf (out), (std::vector<int> { 1, 2, 3, 4 }));
}

TEST (EventQueue, OverflowBeyondItsReservedRoomKeepsOrder)
{
    EventQueue q (2);
    for (int i = 0; i < 300; ++i)
    {
        if (i % 3 == 0)
            q.pushCompound (group<2> ({ 1000 + i, 2000 + i }));
        q.push (numbered (i));
    }
    std::vector<EngineEvent> out;
    q.drain (out);
    std::vector<int> expected;
    for (int i = 0; i < 300; ++i)
    {
        if (i % 3 == 0)
        {
            expected.push_back (1000 + i);
            expected.push_back (2000 + i);
        }
        expected.push_back (i);
    }
    EXPECT_EQ (numbersOf (out), expected);
}
