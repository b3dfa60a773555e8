#include "engine/events/EventSort.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

//==============================================================================

namespace
{
enum class Pattern
{
    manyTimes, // nearly all times different
    oneTime,   // every event at the same time
    twoTimes,
    threeTimes,     // too few times for a full internal buffer on the larger lists
    fewTimes,       // twenty times: internal buffers only partly filled
    someTimes,      // about n / 16 different times: buffers partly fillable
    negativeTimes,  // spread around zero, including the extremes of the time word
    ascending,      // already sorted, with runs of equal times
    descending,     // reversed, every time different
    descendingRuns, // reversed runs of equal times
    nearlySorted    // ascending with a few events moved far away
};

const char* nameOf (Pattern p)
{
    switch (p)
    {
        case Pattern::manyTimes:
            return "manyTimes";
        case Pattern::oneTime:
            return "oneTime";
        case Pattern::twoTimes:
            return "twoTimes";
        case Pattern::threeTimes:
            return "threeTimes";
        case Pattern::fewTimes:
            return "fewTimes";
        case Pattern::someTimes:
            return "someTimes";
        case Pattern::negativeTimes:
            return "negativeTimes";
        case Pattern::ascending:
            return "ascending";
        case Pattern::descending:
            return "descending";
        case Pattern::descendingRuns:
            return "descendingRuns";
        case Pattern::nearlySorted:
            return "nearlySorted";
    }
    return "?";
}

/** Builds n events with times following the pattern. Every event carries its original position
    in intValue and values derived from it in the other words, so that a comparison with a
    stable reference sort checks the order of equal times and that events move whole. */
std::vector<EngineEvent> makeEvents (Pattern pattern, int n, uint32_t seed)
{
    std::mt19937 rng (seed);
    const auto uniform = [&rng] (int32_t lo, int32_t hi) {
        return std::uniform_int_distribution<int32_t> (lo, hi) (rng);
    };

    std::vector<EngineEvent> events (static_cast<std::size_t> (n));
    const int32_t constantTime = uniform (-5, 600);

    for (int i = 0; i < n; ++i)
    {
        int32_t t = 0;

        switch (pattern)
        {
            case Pattern::manyTimes:
                t = uniform (0, 1 << 30);
                break;
            case Pattern::oneTime:
                t = constantTime;
                break;
            case Pattern::twoTimes:
                t = uniform (0, 1) * 7;
                break;
            case Pattern::threeTimes:
                t = uniform (-1, 1) * 300;
                break;
            case Pattern::fewTimes:
                t = uniform (0, 19);
                break;
            case Pattern::someTimes:
                t = uniform (0, std::max (1, n / 16));
                break;
            case Pattern::negativeTimes:
                t = uniform (-100000, 100000);
                break;
            case Pattern::ascending:
                t = i / 3;
                break;
            case Pattern::descending:
                t = n - i;
                break;
            case Pattern::descendingRuns:
                t = (n - i) / 5;
                break;
            case Pattern::nearlySorted:
                t = i;
                break;
        }

        auto& e = events[static_cast<std::size_t> (i)];
        e = makeIntValueEvent (i).toVoiceRange (i % 5, 9000 + i, i % 256).withKey (-i).atTime (t);
        e.target = 100 + i;
        e.type = 10002 + i % 12;
        e.floatValue = static_cast<float> (i) * 0.25f;
        e.srcChain = 2 * i;
        e.srcModule = 3 * i;
        e.srcPort = 4 * i;
        e.input = 5 * i;
    }

    if (pattern == Pattern::negativeTimes && n >= 2)
    {
        events.front().time = std::numeric_limits<int32_t>::max();
        events.back().time = std::numeric_limits<int32_t>::min();
    }

    if (pattern == Pattern::nearlySorted && n > 0)
        for (int k = 0; k < 1 + n / 100; ++k)
            events[static_cast<std::size_t> (uniform (0, n - 1))].time = uniform (0, n);

    return events;
}

std::vector<EngineEvent> stableSorted (std::vector<EngineEvent> events)
{
    std::stable_sort (events.begin(), events.end(), EngineEvent::isEarlier);
    return events;
}

/** Compares all thirteen words; returns the first position that differs, or the size. */
std::size_t firstDifference (const std::vector<EngineEvent>& a, const std::vector<EngineEvent>& b)
{
    const auto n = std::min (a.size(), b.size());
    for (std::size_t i = 0; i < n; ++i)
        if (std::memcmp (&a[i], &b[i], sizeof (EngineEvent)) != 0)
            return i;
    return a.size() == b.size() ? a.size() : n;
}

void expectSortsLikeStableSort (Pattern pattern, int n, uint32_t seed)
{
    SCOPED_TRACE (std::string (nameOf (pattern)) + ", n = " + std::to_string (n) + ", seed = " + std::to_string (seed));

    auto events = makeEvents (pattern, n, seed);
    const auto expected = stableSorted (events);

    sortEvents (events.data(), events.data() + events.size());

    const auto diff = firstDifference (events, expected);
    ASSERT_EQ (diff, expected.size()) << "time " << events[diff].time << " from position " << events[diff].intValue
                                      << ", expected time " << expected[diff].time << " from position "
                                      << expected[diff].intValue;
}

std::vector<int> testLengths()
{
    std::vector<int> lengths;
    for (int n = 0; n <= 64; ++n)
        lengths.push_back (n);
    for (int n : { 100, 511, 512, 513, 1000, 1023, 1024, 1025, 2048, 4096, 5000 })
        lengths.push_back (n);
    return lengths;
}

class EventSortPatternTest : public ::testing::TestWithParam<Pattern>
{};

TEST_P (EventSortPatternTest, MatchesStableSortAtEveryLength)
{
    for (int n : testLengths())
        for (uint32_t seed : { 1u, 2u, 3u })
            expectSortsLikeStableSort (GetParam(), n, seed * 7919u + static_cast<uint32_t> (n));
}

INSTANTIATE_TEST_SUITE_P (Patterns, EventSortPatternTest,
                          ::testing::Values (Pattern::manyTimes, Pattern::oneTime, Pattern::twoTimes,
                                             Pattern::threeTimes, Pattern::fewTimes, Pattern::someTimes,
                                             Pattern::negativeTimes, Pattern::ascending, Pattern::descending,
                                             Pattern::descendingRuns, Pattern::nearlySorted),
                          [] (const ::testing::TestParamInfo<Pattern>& p) { return std::string (nameOf (p.param)); });

TEST (EventSort, EqualTimesKeepListOrder)
{
    // Events pending from an earlier block precede new ones of the same time.
    std::vector<EngineEvent> events {
        makeValueEvent (1.0f).atTime (5),  makeValueEvent (2.0f).atTime (0), makeGateEvent (true).atTime (5),
        makeValueEvent (3.0f).atTime (-2), makeGateEvent (false).atTime (5), makeValueEvent (4.0f).atTime (0),
    };

    sortEvents (events.data(), events.data() + events.size());

    ASSERT_EQ (events.size(), 6u);
    EXPECT_EQ (events[0].floatValue, 3.0f);
    EXPECT_EQ (events[1].floatValue, 2.0f);
    EXPECT_EQ (events[2].floatValue, 4.0f);
    EXPECT_EQ (events[3].floatValue, 1.0f);
    EXPECT_EQ (events[4].type, EngineEvent::gate);
    EXPECT_TRUE (events[4].getGate());
    EXPECT_EQ (events[5].type, EngineEvent::gate);
    EXPECT_FALSE (events[5].getGate());
}

} // namespace
