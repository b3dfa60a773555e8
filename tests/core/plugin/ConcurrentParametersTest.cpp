#include "tests/core/plugin/TestCore.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

using namespace core_testing;

// Four writers set one parameter each while an audio thread processes blocks: every value must
// reach the engine, and each writer's values in the order it set them.
TEST (ConcurrentParametersTest, ChangesFromFourThreadsReachTheEngineInOrderPerThread)
{
    TestCore core;
    core.prepareToPlay (44100.0, 128);
    constexpr int perThread = 3000;
    {
        // The defaults set at start-up reach the engine first; the test looks only at what follows.
        juce::AudioBuffer<float> buffer (2, 64);
        juce::MidiBuffer midi;
        core.processBlock (buffer, midi);
        core.getEventLog().received.clear();
    }

    std::atomic<bool> writing { true };
    std::thread audio ([&] {
        juce::AudioBuffer<float> buffer (2, 128);
        juce::MidiBuffer midi;
        while (writing.load())
        {
            buffer.clear();
            core.processBlock (buffer, midi);
        }
    });

    std::vector<std::thread> writers;
    for (int lane = 0; lane < numLanes; ++lane)
        writers.emplace_back ([&core, lane] {
            for (int k = 1; k <= perThread; ++k)
                core.setValue (firstLaneParam + lane, 0, static_cast<float> (k) / perThread);
        });

    for (auto& w : writers)
        w.join();
    writing.store (false);
    audio.join();

    // Whatever is still queued arrives with the next block.
    juce::AudioBuffer<float> buffer (2, 64);
    juce::MidiBuffer midi;
    core.processBlock (buffer, midi);

    std::vector<std::vector<float>> perLane (numLanes);
    for (const auto& entry : core.getEventLog().received)
        if (entry.lane >= firstLaneParam && entry.lane < firstLaneParam + numLanes)
            perLane[static_cast<size_t> (entry.lane - firstLaneParam)].push_back (entry.value);

    for (int lane = 0; lane < numLanes; ++lane)
    {
        const auto& values = perLane[static_cast<size_t> (lane)];
        ASSERT_EQ (values.size(), static_cast<size_t> (perThread)) << lane;
        for (int k = 0; k < perThread; ++k)
            ASSERT_FLOAT_EQ (values[static_cast<size_t> (k)], static_cast<float> (k + 1) / perThread)
                << "lane " << lane << " position " << k;
    }
}
