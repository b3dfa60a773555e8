/*
 * Stresses ParameterManagerImpl with two threads writing the same parameter in every round, while
 * the main thread plays the DSP side. Each change reaches QueueingHooks, which spins a
 * pseudo-random number of times before pushing a value event into the EventQueue, so the two
 * threads' pushes can land in either order. RoundGate releases both writers into a round. The main
 * thread waits until both have counted themselves finished, drains the queue and keeps the last
 * event's value as the value the DSP would hold. The test expects that value, in every round, to
 * equal the stored normalised value mapped through the 0 to 100 linear curve.
 */
#include "core/events/EventQueue.h"
#include "core/params/ParameterCurves.h"
#include "core/params/ParameterHooks.h"
#include "core/params/ParameterManagerImpl.h"
#include "core/util/AsyncBroadcaster.h"
#include "core/util/ModifiedFlag.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <thread>
#include <vector>

namespace
{
/** Turns each change into an engine event, as the product's change callbacks do. The work before
    the push varies, so that two threads' deliveries overtake each other now and then. */
struct QueueingHooks : ParameterHooks
{
    explicit QueueingHooks (EventQueue& q) : queue (q) {}

    void parameterChanged (int samplePosition, int index, float dspValue) override
    {
        // Each thread keeps its own seed, mixed with the hash of its thread id, so the two writers
        // get different delay sequences.
        thread_local std::uint32_t seed =
            12345u + static_cast<std::uint32_t> (std::hash<std::thread::id>() (std::this_thread::get_id()));
        // A linear congruential step. Only its top byte is used below, because the high bits of
        // such a generator vary the most.
        seed = seed * 1664525u + 1013904223u;
        // The mask gives 0 to 63 spins. For example, a top byte of 200 gives 200 & 63 = 8 spins.
        // The atomic add gives the loop a side effect that the compiler must keep.
        for (auto spins = (seed >> 24) & 63u; spins > 0; --spins)
            busy.fetch_add (1, std::memory_order_relaxed);
        queue.push (makeValueEvent (dspValue).withKey (index).atTime (samplePosition));
    }
    juce::String getChoiceText (int, int) override { return {}; }
    juce::String getValueText (int, float) override { return {}; }

    EventQueue& queue;
    std::atomic<std::uint32_t> busy { 0 };
};

/** A spin barrier for two threads and the main thread, reusable round after round. */
class RoundGate
{
public:
    void waitForRound (int round) const
    {
        // Spins until the main thread publishes this round or a later one.
        while (current.load() < round)
            std::this_thread::yield();
    }
    void startRound (int round) { current.store (round); }

private:
    std::atomic<int> current { 0 };
};
} // namespace

TEST (ParameterManagerStress, TheDspEndsWithTheStoredValueWhenTwoThreadsSetOneParameter)
{
    constexpr int rounds = 20000;
    EventQueue queue (4096);
    QueueingHooks hooks (queue);
    AsyncBroadcaster parameterBroadcaster (30), status (30);
    ModifiedFlag modified (status);
    ParameterManagerImpl manager (parameterBroadcaster, hooks, modified);
    manager.setNumParameters (1);
    manager.setDspCurve (0, ParameterCurve::linear, 0.0f, 100.0f);
    manager.setValue (0, 0, 0.0f);

    RoundGate gate;
    std::atomic<int> finished { 0 };
    const auto writer = [&] (int which) {
        for (int round = 1; round <= rounds; ++round)
        {
            gate.waitForRound (round);
            // Distinct values every round, different for the two threads.
            const auto value = static_cast<float> ((round * 7 + which * 3) % 1000) / 1000.0f;
            manager.setValue (0, 0, value);
            // Each writer adds one per round, so round r is complete once the count reaches 2 * r.
            finished.fetch_add (1);
        }
    };
    std::thread first (writer, 0), second (writer, 1);

    std::vector<EngineEvent> block;
    block.reserve (4096);
    float dspValue = 0.0f;
    int mismatches = 0;
    for (int round = 1; round <= rounds; ++round)
    {
        gate.startRound (round);
        while (finished.load() < 2 * round)
            std::this_thread::yield();

        // Drains until the queue reports empty. Only the final event of the last non-empty block
        // counts, because the DSP keeps only the latest value.
        while (! queue.isEmpty())
        {
            block.clear();
            queue.drain (block);
            if (! block.empty())
                dspValue = block.back().floatValue;
        }
        // Maps the stored normalised value onto the 0 to 100 curve set above, so 0.038 becomes
        // 3.8, the scale the events carry.
        const auto stored = normalisedToLinear (manager.getValue (0), 0.0f, 100.0f);
        if (dspValue != stored)
            ++mismatches;
    }
    first.join();
    second.join();
    EXPECT_EQ (mismatches, 0);
}
