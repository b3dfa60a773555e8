/*
 * Checks that sortEvents orders events in place without allocating and with the same result as
 * std::stable_sort. A preliminary check shows that the counter sees an allocation at all. Lists of
 * sizes around 512, 1024 and 2048 are built with few, some or all-distinct times, and each event's
 * original index is stored so that the order of equal times can be compared.
 */
#include "engine/events/EventSort.h"
#include "tests/engine/alloc/AllocationCounter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

TEST (EventSortAllocation, SortingAllocatesNothing)
{
    // The counter must see an allocation, or this test would pass for any code.
    EXPECT_GT (allocation_counter::countDuring ([] {
                   void* volatile p = ::operator new (16);
                   ::operator delete (p);
               }),
               0);

    // A fixed seed makes every run sort the same lists.
    std::mt19937 rng (7);
    std::vector<std::vector<EngineEvent>> lists;
    for (const int n : { 2, 3, 5, 8, 9, 33, 100, 511, 512, 513, 1024, 1025, 2048, 5000 })
        for (const int distinctTimes : { 3, 20, n })
        {
            std::uniform_int_distribution<int> time (0, distinctTimes - 1);
            std::vector<EngineEvent> list (static_cast<size_t> (n));
            for (size_t i = 0; i < list.size(); ++i)
            {
                list[i].time = time (rng);
                // intValue keeps the original position, so equal-time events reveal whether their
                // order was kept.
                list[i].intValue = static_cast<int> (i);
            }
            lists.push_back (std::move (list));
        }

    auto expected = lists;
    for (auto& list : expected)
        std::stable_sort (list.begin(), list.end(), EngineEvent::isEarlier);

    const long allocations = allocation_counter::countDuring ([&] {
        for (auto& list : lists)
            sortEvents (list.data(), list.data() + list.size());
    });
    EXPECT_EQ (allocations, 0);

    for (size_t i = 0; i < lists.size(); ++i)
        for (size_t k = 0; k < lists[i].size(); ++k)
            ASSERT_EQ (lists[i][k].intValue, expected[i][k].intValue) << "list " << i << " event " << k;
}
