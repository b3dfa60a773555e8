/*
 * Tests for FifoIndex, the position bookkeeping of a bounded queue. tryReserve returns the start
 * position of a run of free slots or -1 when the run does not fit, commit publishes a reserved
 * run, and advanceRead frees slots once they have been read. The tests check capacity limits, that
 * a later commit waits for an earlier reservation, and positions beyond 32 bits.
 */
#include "core/events/FifoIndex.h"

#include <gtest/gtest.h>

#include <thread>

TEST (FifoIndex, ReservesUntilFullAndReusesReadSlots)
{
    FifoIndex index (4);
    EXPECT_TRUE (index.isEmpty());
    // Capacity 4: a run of three gets positions 0 to 2, and only one slot is left.
    EXPECT_EQ (index.tryReserve (3), 0);
    EXPECT_EQ (index.tryReserve (2), -1); // one slot left
    EXPECT_EQ (index.tryReserve (1), 3);
    EXPECT_EQ (index.tryReserve (1), -1);

    index.commit (0, 3);
    index.commit (3, 1);
    EXPECT_FALSE (index.isEmpty());
    // committedPosition reports the last published position, 3, not a count.
    EXPECT_EQ (index.committedPosition(), 3);

    index.advanceRead (2);
    EXPECT_EQ (index.readPosition(), 2);
    // Reading two positions frees two slots, so positions 4 and 5 fit and the index is full again.
    EXPECT_EQ (index.tryReserve (2), 4);
    EXPECT_EQ (index.tryReserve (1), -1);
}

TEST (FifoIndex, RequestLargerThanCapacityNeverFits)
{
    FifoIndex index (4);
    EXPECT_EQ (index.tryReserve (5), -1);
    FifoIndex none (0);
    EXPECT_EQ (none.tryReserve (1), -1);
}

TEST (FifoIndex, LaterCommitWaitsForTheEarlierReservation)
{
    FifoIndex index (64);
    for (int i = 0; i < 10; ++i)
        index.commit (index.tryReserve (1), 1);
    index.advanceRead (10);

    const auto first = index.tryReserve (1);
    const auto second = index.tryReserve (1);
    ASSERT_EQ (first, 10);
    ASSERT_EQ (second, 11);

    // The second writer finishes first; its commit must not publish anything until the first's.
    std::thread secondWriter ([&] { index.commit (second, 1); });
    // Whether or not the thread has reached its commit yet, nothing past position 9 is visible
    // until position 10 is committed.
    EXPECT_TRUE (index.isEmpty());
    EXPECT_EQ (index.committedPosition(), 9);

    index.commit (first, 1);
    secondWriter.join();
    // Committing the first reservation releases the waiting second one, so both are published.
    EXPECT_EQ (index.committedPosition(), 11);
}

TEST (FifoIndex, PositionsGoPastThirtyTwoBits)
{
    // A position that a 32-bit counter could not hold: reached by reserving in large runs.
    FifoIndex index (1 << 20);
    // 2^31 + 5, reached in 2048 runs of 2^20 positions, each committed and read before the next.
    const std::int64_t target = (std::int64_t { 1 } << 31) + 5;
    std::int64_t p = 0;
    while (p + (1 << 20) <= target)
    {
        p = index.tryReserve (1 << 20);
        ASSERT_GE (p, 0);
        index.commit (p, 1 << 20);
        index.advanceRead (1 << 20);
        p += 1 << 20;
    }
    const auto last = index.tryReserve (1);
    EXPECT_EQ (last, p);
    EXPECT_GT (last, std::int64_t { INT32_MAX });
    index.commit (last, 1);
    EXPECT_FALSE (index.isEmpty());
    // The read position has followed past 2^31 as well.
    EXPECT_EQ (index.readPosition(), last);
}
