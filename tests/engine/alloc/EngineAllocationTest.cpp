/*
 * Asserts that AudioEngine::process allocates nothing in ordinary blocks or when more events
 * arrive than its reserved list holds. The first test wires five voices, each with a gain feeding
 * a self-looping adder, and mixes voices 0 and 4 at the output. After one uncounted block that
 * activates the voice chains, it counts twenty blocks carrying 200 value events, a refresh and a
 * connection change. The second test feeds batches sized around AudioEngine::reservedEvents, some
 * while the engine is stopped. It then checks that pending events never exceed twice that reserve.
 */
#include "engine/graph/AudioEngine.h"
#include "engine/graph/VoiceManager.h"
#include "tests/engine/TestModules.h"
#include "tests/engine/alloc/AllocationCounter.h"

#include <gtest/gtest.h>

#include <vector>

using namespace testing_modules;

TEST (EngineAllocation, ANormalBlockAllocatesNothing)
{
    VoiceManager_Unmanaged vm (5);
    AudioEngine engine;
    engine.setVoiceManager (&vm);
    engine.addUnsharedOutput (3, 0);
    registerTestModules (engine);
    engine.addModule (hostInputType, chain::input, 1);
    for (int v = 0; v < 5; ++v)
    {
        engine.addModule (gainType, v, 2);
        engine.addModule (adderType, v, 3);
        engine.connect (chain::input, 1, 0, v, 2, 0);
        engine.connect (v, 2, 0, v, 3, 0);
        // The adder's output feeds its own second input, so each voice's graph contains a cycle.
        engine.connect (v, 3, 0, v, 3, 1); // a feedback cycle in every voice
    }
    engine.addModule (adderType, chain::output, 1);
    // Only voices 0 and 4 reach the output adder.
    engine.connect (0, 3, 0, chain::output, 1, 0);
    engine.connect (4, 3, 0, chain::output, 1, 1);
    engine.setNumInputs (1);
    engine.setNumOutputs (1);
    engine.routeInput (0, 1, 0);
    engine.routeOutput (0, 1, 0);
    engine.setInputEnabled (0, true);
    engine.setOutputEnabled (0, true);
    engine.setSampleRate (48000.0f);
    engine.start();

    std::vector<float> in (512, 0.25f), out (512);
    const float* ins[1] = { in.data() };
    float* outs[1] = { out.data() };

    std::vector<EngineEvent> events;
    for (int v = 0; v < 5; ++v)
        events.push_back (makeChainActiveEvent (true).toVoice (v, 0));
    // This block only activates the five voice chains and is kept outside the count.
    engine.process (ins, outs, 512, events.data(), static_cast<int> (events.size()), false);

    // Normal blocks: parameter events at various times, a refresh, a connection change.
    std::vector<EngineEvent> blockEvents;
    for (int i = 0; i < 200; ++i)
        blockEvents.push_back (makeValueEvent (0.5f).toAllVoices (2).atTime ((i * 37) % 700));
    blockEvents.push_back (makeRefreshEvent().atTime (100));
    blockEvents.push_back (makeConnectEvent (0, 2, 0, 1).toAllVoices (3).atTime (200));

    const long allocations = allocation_counter::countDuring ([&] {
        for (int block = 0; block < 20; ++block)
        {
            const int n = block % 2 == 0 ? 512 : 37;
            engine.process (ins, outs, n, blockEvents.data(), static_cast<int> (blockEvents.size()), false);
        }
    });
    EXPECT_EQ (allocations, 0);
    EXPECT_NE (out[0], 0.0f);
}

TEST (EngineAllocation, EventsBeyondTheReservedListAllocateNothing)
{
    // Each case is a run of blocks of 64 samples; the engine starts before block startAt and
    // the events of the first block lie `later` samples further on.
    struct Case
    {
        const char* name;
        std::vector<int> batches;
        // Index of the batch before which start() is called; the batches before it arrive while
        // the engine is stopped.
        int startAt;
        int later;
    };
    constexpr int reserved = AudioEngine::reservedEvents;
    const Case cases[] = {
        { "one past the list", { reserved + 1 }, 0, 0 },
        { "a full list of later events, then more", { reserved, 500, 500 }, 0, 5000 },
        { "gathered while stopped past both lists", { reserved, reserved, 1000, 0, 0 }, 3, 0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        AudioEngine engine;
        registerTestModules (engine);
        engine.addModule (gainType, chain::output, 1);
        engine.setNumOutputs (1);
        engine.routeOutput (0, 1, 0);
        engine.setOutputEnabled (0, true);

        std::vector<std::vector<EngineEvent>> batches;
        int total = 0;
        for (const int count : c.batches)
        {
            // Only the first batch is shifted by later. Times are offset + total % 1000, with
            // total running across batches, so in the second case the first batch lies at 5000 and
            // above, far past a 64-sample block.
            const int offset = batches.empty() ? c.later : 0;
            batches.emplace_back();
            for (int i = 0; i < count; ++i, ++total)
                batches.back().push_back (makeValueEvent (1.0f).toOutputChain (1).atTime (offset + total % 1000));
        }

        std::vector<float> out (64);
        float* outs[1] = { out.data() };
        const long allocations = allocation_counter::countDuring ([&] {
            for (size_t b = 0; b < batches.size(); ++b)
            {
                if (static_cast<int> (b) == c.startAt)
                    engine.start();
                // No inputs were configured, so a null input array is passed.
                engine.process (nullptr, outs, 64, batches[b].data(), static_cast<int> (batches[b].size()), false);
            }
        });
        EXPECT_EQ (allocations, 0);
        // The bound is two reserved lists, however many events the case sent.
        EXPECT_LE (engine.getNumPendingEvents(), static_cast<size_t> (2 * reserved));
    }
}
