/*
 * Tests for EventQueue, a queue with a fixed ring of slots and an overflow list behind it. Each
 * test pushes single events or CompoundEvent groups, drains them into a vector reserved up front,
 * and compares the intValue of every event received with the push order. Together the tests cover
 * wrap-around, the hand-over from ring to overflow and back, groups that must stay whole, zero
 * capacity, and drains that take only as many events as the vector's spare capacity allows, so the
 * rest follow in later drains.
 */
#include "core/events/EventQueue.h"

#include <gtest/gtest.h>

#include <cstring>
#include <ostream>
#include <string>
#include <vector>

namespace
{
// Events differ only in their intValue, which numbersOf reads back, so every comparison below is a
// comparison of push order.
EngineEvent numbered (int n) { return makeIntValueEvent (n); }

std::vector<int> numbersOf (const std::vector<EngineEvent>& events)
{
    std::vector<int> result;
    for (const auto& e : events)
        result.push_back (e.intValue);
    return result;
}

// Half-open and ascending: range (0, 3) gives { 0, 1, 2 }.
std::vector<int> range (int from, int to)
{
    std::vector<int> r;
    for (int i = from; i < to; ++i)
        r.push_back (i);
    return r;
}

/** An empty event vector with room for n events, as the audio thread reserves its block's list. */
std::vector<EngineEvent> withRoomFor (size_t n)
{
    // The reserve matters because a drain appends only as many events as fit in the spare
    // capacity, as EventQueueRoomTest checks.
    std::vector<EngineEvent> v;
    v.reserve (n);
    return v;
}

// N is the group's fixed capacity; the numbers are added in list order.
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
    auto out = withRoomFor (16);
    // A placeholder already in the vector shows that a drain appends after it instead of clearing
    // the vector.
    out.push_back (numbered (-1));
    q.drain (out);
    EXPECT_EQ (numbersOf (out), (std::vector<int> { -1, 0, 1, 2, 3, 4 }));
    EXPECT_TRUE (q.isEmpty());
}

TEST (EventQueue, EventIsCopiedWordForWord)
{
    EventQueue q (4);
    // Voice, time and key are all set, so the byte comparison below covers more than the default
    // fields.
    const auto e = makeConnectEvent (-2, 3, 1, 2).toVoice (4, 17).atTime (99).withKey (60);
    q.push (e);
    auto out = withRoomFor (4);
    q.drain (out);
    ASSERT_EQ (out.size(), 1u);
    EXPECT_EQ (std::memcmp (&out[0], &e, sizeof (EngineEvent)), 0);
}

TEST (EventQueue, DrainOfEmptyQueueAppendsNothing)
{
    EventQueue q (16);
    auto out = withRoomFor (1024);
    q.drain (out);
    EXPECT_TRUE (out.empty());
}

TEST (EventQueue, EventBeyondTheRingGoesToOverflowAndFollowsTheRing)
{
    EventQueue q (4096);
    // One event more than the ring holds: events 0 to 4095 fill the ring and 4096 goes to the
    // overflow, yet the drain still yields 0 to 4096 in order.
    for (int i = 0; i < 4097; ++i)
        q.push (numbered (i));
    EXPECT_TRUE (q.hasOverflow());

    auto out = withRoomFor (8192);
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
    auto out = withRoomFor (500);
    int next = 0;
    // Five pushes a round into eight slots moves the write position past the ring's end every two
    // rounds or so, 100 times in all.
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
    // Three of the four slots are taken, so the two-event group does not fit and neither of its
    // events goes into the last slot.
    q.pushCompound (group<2> ({ 10, 11 })); // one free slot: the group must not be split
    EXPECT_TRUE (q.hasOverflow());

    // Everything after an overflow follows it there, even though a ring slot is free.
    q.push (numbered (4));

    auto out = withRoomFor (1024);
    q.drain (out);
    EXPECT_EQ (numbersOf (out), (std::vector<int> { 1, 2, 3, 10, 11, 4 }));
}

TEST (EventQueue, GroupLargerThanTheRingAlwaysOverflows)
{
    EventQueue q (4);
    // Five events can never fit into four slots, even with the ring empty.
    q.pushCompound (group<5> ({ 1, 2, 3, 4, 5 }));
    EXPECT_TRUE (q.hasOverflow());
    auto out = withRoomFor (1024);
    q.drain (out);
    EXPECT_EQ (numbersOf (out), (std::vector<int> { 1, 2, 3, 4, 5 }));
}

TEST (EventQueue, GroupThatFitsStaysInTheRing)
{
    EventQueue q (4);
    q.push (numbered (1));
    // One event plus a group of three fills the four slots exactly, so nothing overflows.
    q.pushCompound (group<3> ({ 2, 3, 4 }));
    EXPECT_FALSE (q.hasOverflow());
    auto out = withRoomFor (1024);
    q.drain (out);
    EXPECT_EQ (numbersOf (out), (std::vector<int> { 1, 2, 3, 4 }));
}

TEST (EventQueue, EmptyGroupLeavesTheQueueUntouched)
{
    EventQueue q (1);
    q.push (numbered (1));
    // The ring of one slot is already full, yet an empty group pushes nothing and starts no
    // overflow.
    q.pushCompound (CompoundEvent<3>());
    EXPECT_FALSE (q.hasOverflow());
    auto out = withRoomFor (1024);
    q.drain (out);
    EXPECT_EQ (numbersOf (out), (std::vector<int> { 1 }));
}

TEST (EventQueue, ZeroCapacitySendsEverythingThroughOverflowInOrder)
{
    // With no ring slots at all, singles and groups keep their relative order in the overflow
    // list.
    EventQueue q (0);
    q.push (numbered (1));
    q.pushCompound (group<2> ({ 2, 3 }));
    q.push (numbered (4));
    EXPECT_TRUE (q.hasOverflow());
    auto out = withRoomFor (1024);
    q.drain (out);
    EXPECT_EQ (numbersOf (out), (std::vector<int> { 1, 2, 3, 4 }));
}

TEST (EventQueue, OverflowBeyondItsReservedRoomKeepsOrder)
{
    // With only two ring slots, nearly all of the 300 singles and 100 two-event groups (500
    // events) go through the overflow list, which has to grow past its reserved room without
    // reordering anything.
    EventQueue q (2);
    for (int i = 0; i < 300; ++i)
    {
        if (i % 3 == 0)
            q.pushCompound (group<2> ({ 1000 + i, 2000 + i }));
        q.push (numbered (i));
    }
    auto out = withRoomFor (1024);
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

TEST (EventQueue, IsEmptyOnlyWhenNothingWaitsAnywhere)
{
    struct Case
    {
        int capacity;
        int singles;   // pushed one by one
        int groupSize; // then one group of this size (0: none)
    };
    const Case cases[] = {
        { 0, 1, 0 },  // everything in the overflow list
        { 0, 0, 2 },  //
        { 2, 3, 0 },  // the ring full, one event beyond it
        { 4, 0, 5 },  // a group larger than the ring
        { 4, 3, 2 },  // a group without room
        { 16, 3, 0 }, // the ring alone
    };
    // Each case leaves events in a different place; isEmpty must see them whether they sit in the
    // ring, the overflow list or both.
    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << "capacity " << c.capacity << ", " << c.singles << " + " << c.groupSize);
        EventQueue q (c.capacity);
        EXPECT_TRUE (q.isEmpty());
        for (int i = 0; i < c.singles; ++i)
            q.push (numbered (i));
        if (c.groupSize > 0)
        {
            CompoundEvent<5> g;
            for (int i = 0; i < c.groupSize; ++i)
                g.add (numbered (100 + i));
            q.pushCompound (g);
        }
        EXPECT_FALSE (q.isEmpty());

        auto out = withRoomFor (64);
        q.drain (out);
        // For example { 2, 3, 0 } fills both ring slots and puts the third event in the overflow,
        // and one drain returns all three.
        EXPECT_EQ (out.size(), static_cast<size_t> (c.singles + c.groupSize));
        EXPECT_TRUE (q.isEmpty());
    }
}

namespace
{
// The last test case sets pushedBetween, and 50 is the cap on extra events, so the loop can end.
struct RoomCase
{
    const char* name;
    int capacity;
    int events;           // pushed before the first drain, numbered from 0
    size_t room;          // free room of the vector at each drain
    size_t alreadyInside; // events the vector holds before each drain
    int pushedBetween;    // more events pushed after each drain
};

// Lets gtest print the case's name in failure messages instead of its raw bytes.
void PrintTo (const RoomCase& c, std::ostream* os) { *os << c.name; }

class EventQueueRoomTest : public ::testing::TestWithParam<RoomCase>
{};
} // namespace

TEST_P (EventQueueRoomTest, DrainTakesOnlyWhatFitsAndTheRestFollowsInOrder)
{
    const auto& c = GetParam();
    EventQueue q (c.capacity);
    int next = 0;
    for (; next < c.events; ++next)
        q.push (numbered (next));

    std::vector<int> received;
    auto out = withRoomFor (c.alreadyInside + c.room);
    // reserve may give more than was asked, so the test compares against the capacity it actually
    // got.
    const auto reserved = out.capacity();
    const auto* storage = out.data();
    // The limit of 1000 drains ends the loop if the queue never empties.
    for (int drains = 0; drains < 1000 && ! q.isEmpty(); ++drains)
    {
        // Each round refills the same storage with placeholders; assign within the capacity does
        // not reallocate.
        out.assign (c.alreadyInside, numbered (-1));
        q.drain (out);
        // Never more than the vector had room for: it was not reallocated.
        ASSERT_LE (out.size(), reserved);
        EXPECT_EQ (out.capacity(), reserved);
        EXPECT_EQ (out.data(), storage);
        // Something arrives in every drain while events wait.
        EXPECT_GT (out.size(), c.alreadyInside);
        for (size_t k = 0; k < out.size(); ++k)
            if (k < c.alreadyInside)
                EXPECT_EQ (out[k].intValue, -1);
            else
                received.push_back (out[k].intValue);
        for (int i = 0; i < c.pushedBetween && next < c.events + 50; ++i)
            q.push (numbered (next++));
    }
    EXPECT_TRUE (q.isEmpty());
    EXPECT_FALSE (q.hasOverflow());
    EXPECT_EQ (received, range (0, next));
}

// In RoomForOne, for example, each drain has room for one event and one more is pushed after it,
// until next reaches 59, so the 59 events arrive one drain at a time.
INSTANTIATE_TEST_SUITE_P (
    Cases, EventQueueRoomTest,
    ::testing::Values (RoomCase { "RingOnly", 16, 10, 3, 0, 0 }, RoomCase { "RingAndOverflow", 4, 40, 3, 0, 0 },
                       RoomCase { "OverflowOnly", 0, 25, 4, 0, 0 },
                       RoomCase { "OverflowLargerThanItsReservedRoom", 8, 500, 64, 0, 0 },
                       RoomCase { "VectorAlreadyHoldsEvents", 4, 30, 5, 7, 0 },
                       RoomCase { "MorePushedWhileOverflowWaits", 4, 30, 3, 0, 2 },
                       RoomCase { "ExactlyOneRingful", 8, 8, 8, 0, 0 }, RoomCase { "RoomForOne", 2, 9, 1, 0, 1 }),
    [] (const ::testing::TestParamInfo<RoomCase>& param) { return std::string (param.param.name); });

TEST (EventQueue, GroupsKeepTheirOrderWhenADrainStopsInsideThem)
{
    // Event 0 and the group 1 to 3 fill the ring, the group 4 to 6 and then 7 go to the overflow,
    // and with room for only two events a drain can stop between 1 and 2 or between 4 and 5.
    EventQueue q (4);
    q.push (numbered (0));
    q.pushCompound (group<3> ({ 1, 2, 3 }));
    q.pushCompound (group<3> ({ 4, 5, 6 })); // overflows
    q.push (numbered (7));
    std::vector<int> received;
    auto out = withRoomFor (2);
    while (! q.isEmpty())
    {
        out.clear();
        q.drain (out);
        ASSERT_FALSE (out.empty());
        for (const auto& e : out)
            received.push_back (e.intValue);
    }
    EXPECT_EQ (received, range (0, 8));
}
