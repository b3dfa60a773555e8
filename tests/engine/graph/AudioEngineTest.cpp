/*
 * Tests AudioEngine end to end. Modules sit in chains (output, input, voice chains and linked
 * chains) at indices 0–255 and are connected port to port, and host inputs and outputs are routed
 * and enabled separately. process() sorts incoming events by time, keeping arrival order for ties.
 * It cuts the block into sub-blocks of at most 256 samples and at event times, and applies each
 * event at its sub-block's start. Events past the block wait, rebased, for later blocks, and an
 * overflowing event list carries its surplus into the next block. Voice events go through an
 * optional VoiceManager.
 */
#include "engine/graph/AudioEngine.h"
#include "engine/graph/AudioRenderer.h"
#include "engine/graph/Chain.h"
#include "engine/graph/VoiceManager.h"
#include "tests/engine/EngineHarness.h"
#include "tests/engine/TestModules.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

using namespace testing_modules;

namespace
{
/** A recorder in the output chain at index 1, fed by a ramp at index 2, routed to the host. */
struct RecorderGraph
{
    // Builds the graph: the test types are registered, a source goes at output-chain index 2 and a
    // recorder at 1, and port 0 of the source feeds the recorder. The recorder is routed to host
    // channel 0, and an int value of 1 is sent to the source. The events the recorder logs
    // therefore come only from each test.
    RecorderGraph()
    {
        registerTestModules (h.engine);
        h.add (sourceType, 2);
        h.add (recorderType, 1);
        h.connect (2, 0, 1, 0);
        h.listenTo (1, 0);
        h.send (makeIntValueEvent (1).toOutputChain (2)); // ramp
    }

    // Looks up the recorder through the engine each time, so the reference reflects the module
    // currently at index 1.
    TestRecorder& recorder() { return *moduleAt<TestRecorder> (h.engine, chain::output, 1); }

    EngineHarness h;
};
} // namespace

TEST (AudioEngine, CutsLongBlocksIntoSubBlocksOf256)
{
    RecorderGraph g;
    g.h.renderAll (600);
    // 600 samples give two full sub-blocks of 256 and a remainder of 600 − 512 = 88.
    EXPECT_EQ (g.recorder().lengths, (std::vector<int> { 256, 256, 88 }));
}

TEST (AudioEngine, CutsSubBlocksAtEventTimesAndAppliesEventsAtTheirStart)
{
    RecorderGraph g;
    g.h.send (makeValueEvent (1.0f).toOutputChain (1).atTime (0));
    g.h.send (makeValueEvent (2.0f).toOutputChain (1).atTime (300));
    g.h.send (makeValueEvent (3.0f).toOutputChain (1).atTime (100));
    g.h.send (makeValueEvent (4.0f).toOutputChain (1).atTime (100)); // same time: list order kept
    g.h.renderAll (512);

    // The events are sent out of time order and sorted. The 512-sample block is cut at 100 and
    // 300, giving 100, 200 and 512 − 300 = 212.
    EXPECT_EQ (g.recorder().lengths, (std::vector<int> { 100, 200, 212 }));
    const auto& r = g.recorder().received;
    ASSERT_EQ (r.size(), 4u);
    EXPECT_EQ (r[0].atSample, 0);
    EXPECT_EQ (r[0].value, 1.0f);
    EXPECT_EQ (r[1].atSample, 100);
    EXPECT_EQ (r[1].value, 3.0f);
    EXPECT_EQ (r[2].atSample, 100);
    EXPECT_EQ (r[2].value, 4.0f);
    EXPECT_EQ (r[3].atSample, 300);
    EXPECT_EQ (r[3].value, 2.0f);
}

TEST (AudioEngine, EventBeyondTheBlockIsRebasedIntoTheNextBlock)
{
    RecorderGraph g;
    g.h.send (makeValueEvent (7.0f).toOutputChain (1).atTime (600));
    // Time 600 lies past the 512-sample block, so the event stays pending, rebased to 600 − 512 =
    // 88.
    g.h.renderAll (512);
    EXPECT_TRUE (g.recorder().received.empty());
    ASSERT_EQ (g.h.engine.getNumPendingEvents(), 1u);

    g.h.renderAll (100);
    ASSERT_EQ (g.recorder().received.size(), 1u);
    // The recorder counts samples across calls, so the rebased time 88 shows as 512 + 88.
    EXPECT_EQ (g.recorder().received[0].atSample, 512 + 88);
    EXPECT_EQ (g.h.engine.getNumPendingEvents(), 0u);
}

TEST (AudioEngine, EventsWaitUntilTheEngineStarts)
{
    AudioEngine engine;
    registerTestModules (engine);
    engine.addModule (recorderType, chain::output, 1);
    engine.setNumOutputs (1);
    engine.routeOutput (0, 1, 0);

    const EngineEvent e = makeValueEvent (5.0f).toOutputChain (1).atTime (10);
    float out[64] {};
    float* outs[1] = { out };
    // The engine is not started, so the event is kept pending rather than applied.
    engine.process (nullptr, outs, 64, &e, 1, false);
    EXPECT_EQ (engine.getNumPendingEvents(), 1u);

    engine.start();
    engine.process (nullptr, outs, 64, nullptr, 0, false);
    auto* recorder = moduleAt<TestRecorder> (engine, chain::output, 1);
    ASSERT_EQ (recorder->received.size(), 1u);
    // Pending events are not rebased while stopped: the 64 samples processed then do not shift its
    // time.
    EXPECT_EQ (recorder->received[0].atSample, 10); // applied at its unrebased time
}

TEST (AudioEngine, EventsOfEqualTimeFromAnEarlierBlockComeFirst)
{
    RecorderGraph g;
    g.h.send (makeValueEvent (1.0f).toOutputChain (1).atTime (70));
    // The event at 70 is past this 64-sample block, so it waits, rebased to 6.
    g.h.renderAll (64);
    g.h.send (makeValueEvent (2.0f).toOutputChain (1).atTime (6));
    g.h.renderAll (64);
    const auto& r = g.recorder().received;
    ASSERT_EQ (r.size(), 2u);
    EXPECT_EQ (r[0].value, 1.0f);
    EXPECT_EQ (r[1].value, 2.0f);
    // Both land on absolute sample 70 (64 + 6). The one carried from the earlier block goes first,
    // even though the new one came in the same call.
    EXPECT_EQ (r[0].atSample, 70);
    EXPECT_EQ (r[1].atSample, 70);
}

TEST (AudioEngine, EventsBeyondTheReservedListCarryOverInOrder)
{
    // Every batch but the last arrives while the engine is stopped; event i has time
    // (37 i) mod spread and value i. Ten more events at time 0 follow in the next block.
    struct Case
    {
        const char* name;
        std::vector<int> batches;
        int spread;
    };
    const Case cases[] = {
        { "one past the list", { AudioEngine::reservedEvents + 1 }, 1 },
        { "mixed times", { 9000 }, 64 },
        { "both lists full", { 2 * AudioEngine::reservedEvents }, 64 },
        { "gathered while stopped", { 6000, 6000, 6000 }, 3 },
    };
    constexpr int block = 64;
    constexpr int reserved = AudioEngine::reservedEvents;

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        RecorderGraph g;
        g.recorder().received.reserve (3 * reserved);
        // This first block consumes the ramp event and covers samples 0–63, so events of the next
        // block land at 64 plus their time.
        g.h.renderAll (block); // the ramp event, out of the way
        g.h.engine.stop();

        // For example, with spread 64, event 3 gets time 111 mod 64 = 47, so times mix and ties
        // recur.
        const auto timeOf = [&c] (int i) { return (37 * i) % c.spread; };
        int total = 0;
        for (size_t b = 0; b < c.batches.size(); ++b)
        {
            std::vector<EngineEvent> batch;
            for (int i = 0; i < c.batches[b]; ++i, ++total)
                batch.push_back (makeValueEvent (static_cast<float> (total)).toOutputChain (1).atTime (timeOf (total)));
            // Batches other than the last go straight to process() while the engine is stopped, so
            // they pile up as pending events. The last goes through the harness with the next
            // render.
            if (b + 1 < c.batches.size())
                g.h.engine.process (nullptr, nullptr, block, batch.data(), static_cast<int> (batch.size()), false);
            else
                for (const auto& e : batch)
                    g.h.send (e);
        }
        // This render covers samples 64–127.
        g.h.renderAll (block);
        for (int i = 0; i < 10; ++i)
            g.h.send (makeValueEvent (static_cast<float> (total + i)).toOutputChain (1));
        for (int i = 0; i < 3; ++i)
            g.h.renderAll (block);

        // The list takes the first events and applies them at their times; the carried ones
        // follow at the start of the next block, each group in time order, ties in arrival order.
        const int accepted = std::min (total, 2 * reserved);
        struct Expected
        {
            int index;
            long atSample;
        };
        std::vector<Expected> expected;
        const auto addGroup = [&] (int first, int end, long at) {
            std::vector<int> group;
            for (int i = first; i < end; ++i)
                group.push_back (i);
            std::stable_sort (group.begin(), group.end(), [&] (int a, int b) { return timeOf (a) < timeOf (b); });
            for (const int i : group)
                expected.push_back ({ i, at < 0 ? block + timeOf (i) : at });
        };
        // The first `reserved` events go into the list and are applied within samples 64–127.
        addGroup (0, std::min (accepted, reserved), -1);
        // Events reserved through accepted − 1 are carried and applied at the start of the next
        // block, sample 128.
        addGroup (reserved, accepted, 2 * block);
        // The ten events at time 0 join the carried ones at 128 only if both together fit in one
        // list. Otherwise they wait one more block, until 192.
        const long laterAt = accepted - reserved + 10 <= reserved ? 2 * block : 3 * block;
        for (int i = 0; i < 10; ++i)
            expected.push_back ({ total + i, laterAt });

        // Everything past twice the list size is dropped and counted. For "gathered while
        // stopped", that is 18000 − 2 × reserved.
        EXPECT_EQ (g.h.engine.getNumDroppedEvents(), static_cast<size_t> (total - accepted));
        EXPECT_EQ (g.h.engine.getNumPendingEvents(), 0u);
        const auto& r = g.recorder().received;
        ASSERT_EQ (r.size(), expected.size());
        for (size_t k = 0; k < r.size(); ++k)
        {
            ASSERT_EQ (r[k].value, static_cast<float> (expected[k].index)) << "at " << k;
            ASSERT_EQ (r[k].atSample, expected[k].atSample) << "at " << k;
        }
    }
}

TEST (AudioEngine, EngineTargetDropsModuleEventsButRefreshActsAnywhere)
{
    RecorderGraph g;
    g.h.renderAll (16);
    // An event with the default engine target −999 must not reach any module.
    g.h.send (makeValueEvent (1.0f)); // target -999
    g.h.renderAll (16);
    EXPECT_TRUE (g.recorder().received.empty());

    auto* output = g.h.engine.getChain (chain::output);
    EXPECT_TRUE (output->isOrderClean());
    // A refresh event, applied directly, still marks the output chain's order as needing work.
    EngineEvent refresh = makeRefreshEvent().toTarget (-2);
    g.h.engine.applyEvent (refresh);
    EXPECT_FALSE (output->isOrderClean());
}

// The output starts at 1 in every case, so each accumulate expectation is the overwrite
// expectation plus 1.
TEST (AudioEngine, HostOutputsHonourFlagsAndAccumulate)
{
    struct Case
    {
        const char* name;
        TestSignal::Flags flags;
        bool accumulate;
        std::vector<float> expected;
    };
    const std::vector<float> signal { 2.0f, 3.0f, 4.0f, 5.0f };
    // A zero flag writes zeros or adds nothing. A constant flag uses only the first sample (2).
    // The per-sample flag uses all four.
    const Case cases[] = {
        { "zero, overwrite", TestSignal::Flags::zero, false, { 0, 0, 0, 0 } },
        { "zero, accumulate", TestSignal::Flags::zero, true, { 1, 1, 1, 1 } },
        { "constant, overwrite", TestSignal::Flags::constant, false, { 2, 2, 2, 2 } },
        { "constant, accumulate", TestSignal::Flags::constant, true, { 3, 3, 3, 3 } },
        { "per sample, overwrite", TestSignal::Flags::perSample, false, { 2, 3, 4, 5 } },
        { "per sample, accumulate", TestSignal::Flags::perSample, true, { 3, 4, 5, 6 } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        EngineHarness h;
        h.addSignal (1, signal, c.flags);
        h.listenTo (1, 0);
        h.engine.start();
        std::vector<float> out (4, 1.0f);
        float* outs[1] = { out.data() };
        h.engine.process (nullptr, outs, 4, nullptr, 0, c.accumulate);
        EXPECT_EQ (out, c.expected);
    }
}

TEST (AudioEngine, DisabledRoutesFeedZerosAndLeaveOutputsUntouched)
{
    AudioEngine engine;
    registerTestModules (engine);
    engine.addModule (hostInputType, chain::input, 1);
    engine.addModule (gainType, chain::output, 1);
    engine.connect (chain::input, 1, 0, chain::output, 1, 0);
    engine.setNumInputs (1);
    engine.setNumOutputs (2);
    engine.routeInput (0, 1, 0);
    engine.routeOutput (0, 1, 0);
    engine.routeOutput (1, 1, 0);
    // Only output 0 is enabled, and input 0 is not, so the gain reads zeros and output 1 is never
    // written.
    engine.setOutputEnabled (0, true);
    engine.start();

    const std::vector<float> in { 1, 2, 3, 4 };
    std::vector<float> out0 (4, 9.0f), out1 (4, 9.0f);
    const float* ins[1] = { in.data() };
    float* outs[2] = { out0.data(), out1.data() };

    engine.process (ins, outs, 4, nullptr, 0, false);
    EXPECT_EQ (out0, (std::vector<float> { 0, 0, 0, 0 })); // input route disabled
    EXPECT_EQ (out1, (std::vector<float> (4, 9.0f)));      // output route disabled

    engine.setInputEnabled (0, true);
    engine.process (ins, outs, 4, nullptr, 0, false);
    // With the input route enabled, the gain's output equals the host input.
    EXPECT_EQ (out0, in);
}

TEST (AudioEngine, SampleRateChangesOnlyWhenItReallyChanges)
{
    struct RateCounter final : public Module
    {
        // Counts every setSampleRate call the engine makes to it.
        RateCounter() noexcept { wantsSampleRate = true; }
        void bindPorts() override {}
        bool configure() noexcept override { return true; }
        void process (int) noexcept override {}
        void handleEvent (const EngineEvent&) noexcept override {}
        void setSampleRate (float) override { ++calls; }
        int calls = 0;
    };

    AudioEngine engine;
    engine.registerModuleType (2000, [] { return std::unique_ptr<Module> (new RateCounter()); });
    engine.addModule (2000, chain::output, 1);
    auto* counter = moduleAt<RateCounter> (engine, chain::output, 1);

    engine.setSampleRate (44100.0f);
    // 44100.00003f rounds to the same float as 44100.0f, so it is no change. Zero and negative
    // rates are ignored, which leaves one call.
    engine.setSampleRate (44100.00003f);
    engine.setSampleRate (0.0f);
    engine.setSampleRate (-48000.0f);
    EXPECT_EQ (counter->calls, 1);
    EXPECT_EQ (engine.getSampleRate(), 44100.0f);

    struct RateCase
    {
        float rate;
        int controlInterval;
    };
    for (const auto c : { RateCase { 44100.0f, 17 }, RateCase { 48000.0f, 19 }, RateCase { 96000.0f, 38 } })
    {
        engine.setSampleRate (c.rate);
        EXPECT_EQ (engine.getControlInterval(), c.controlInterval) << c.rate;
    }
    // Inside the loop, 44100 repeats the current rate, so only 48000 and 96000 add calls: 1 + 2 =
    // 3.
    EXPECT_EQ (counter->calls, 3);

    // A module created after the rate is known gets it at once.
    engine.addModule (2000, chain::output, 2);
    // The new module gets the current rate once, as it is added.
    EXPECT_EQ (moduleAt<RateCounter> (engine, chain::output, 2)->calls, 1);
}

TEST (AudioEngine, AutomaticAndOutOfRangeIndicesAreRefused)
{
    AudioEngine engine;
    registerTestModules (engine);
    // Negative indices and indices of 256 and above are refused, and the error text names 256.
    for (const int index : { -1, 256, 20001, -5 })
    {
        SCOPED_TRACE (index);
        EXPECT_EQ (engine.addModule (gainType, chain::output, index), -1);
        EXPECT_NE (engine.getLastError().find ("256"), std::string::npos);
    }
    EXPECT_EQ (engine.getChain (chain::output)->getNumModules(), 0);
    // Refused adds leave no module and take no pooled buffer, while 255, the top of the range, is
    // accepted.
    EXPECT_EQ (engine.getNumPooledBuffers(), 0u);
    EXPECT_EQ (engine.addModule (gainType, chain::output, 255), 255);
}

TEST (AudioEngine, UnregisteredTypeCreatesNothing)
{
    AudioEngine engine;
    // An unknown type number fails with −1, and the error text names the number.
    EXPECT_EQ (engine.addModule (4242, chain::output, 3), -1);
    EXPECT_NE (engine.getLastError().find ("4242"), std::string::npos);
    EXPECT_EQ (engine.getModule (chain::output, 3), nullptr);
    EXPECT_EQ (engine.getNumPooledBuffers(), 0u);
}

TEST (AudioEngine, VoiceEventsWithoutAVoiceManagerAreIgnored)
{
    AudioEngine engine;
    engine.start();
    // With no voice manager set, none of these voice events changes anything.
    for (const auto& e : { makeMaxVoicesEvent (3), makeStartVoicesEvent (1, 60), makeVoiceLimitEvent (2),
                           makeGateEvent (true).toVoicesOfKey (60, 1), makeGateEvent (true).toAllVoices (1) })
        engine.applyEvent (e);
    engine.requestReleaseAll();
    float out[8] {};
    float* outs[1] = { out };
    engine.process (nullptr, outs, 8, nullptr, 0, false);
    EXPECT_EQ (engine.getNumActiveVoices(), 0);
    // The engine's voice limit stays at its default of 1.
    EXPECT_EQ (engine.getVoiceLimitOfEngine(), 1);
}

TEST (AudioEngine, MaxVoicesIsClampedToOneToFive)
{
    VoiceManager_Unmanaged vm (5);
    AudioEngine engine;
    engine.setVoiceManager (&vm);
    // Requests are clamped into 1–5: 0 becomes 1, 9 becomes 5 and 3 stays 3.
    for (const auto& [n, expected] : { std::pair { 0, 1 }, std::pair { 9, 5 }, std::pair { 3, 3 } })
    {
        engine.applyEvent (makeMaxVoicesEvent (n));
        EXPECT_EQ (engine.getVoiceLimitOfEngine(), expected) << n;
    }
}

TEST (AudioEngine, VoiceRangesReachTheRightChains)
{
    struct Case
    {
        int first, end;
        std::vector<int> reached;
    };
    // Ranges are half-open and clipped to the five voices: [−3, 2) reaches 0 and 1, [7, 9) reaches
    // nothing, and [2, 3) reaches only 2.
    const Case cases[] = {
        { 0, 9999, { 0, 1, 2, 3, 4 } }, { 3, 9999, { 3, 4 } }, { 7, 9, {} }, { 2, 3, { 2 } }, { -3, 2, { 0, 1 } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.first);
        VoiceManager_Unmanaged vm (5);
        AudioEngine engine;
        engine.setVoiceManager (&vm);
        registerTestModules (engine);
        for (int v = 0; v < 5; ++v)
            engine.addModule (recorderType, v, 4);

        engine.applyEvent (makeValueEvent (1.0f).toVoiceRange (c.first, c.end, 4));
        std::vector<int> reached;
        for (int v = 0; v < 5; ++v)
            if (! moduleAt<TestRecorder> (engine, v, 4)->received.empty())
                reached.push_back (v);
        EXPECT_EQ (reached, c.reached);
    }

    // A single voice target n > 0, and voice 0 through a range.
    VoiceManager_Unmanaged vm (5);
    AudioEngine engine;
    engine.setVoiceManager (&vm);
    registerTestModules (engine);
    for (int v = 0; v < 5; ++v)
        engine.addModule (recorderType, v, 4);
    EngineEvent toThree = makeValueEvent (1.0f);
    // A target of 3 set directly, with no range builder, reaches voice 3 alone.
    toThree.target = 3;
    toThree.module = 4;
    engine.applyEvent (toThree);
    engine.applyEvent (makeValueEvent (1.0f).toVoice (0, 4));
    EXPECT_EQ (moduleAt<TestRecorder> (engine, 0, 4)->received.size(), 1u);
    EXPECT_EQ (moduleAt<TestRecorder> (engine, 1, 4)->received.size(), 0u);
    EXPECT_EQ (moduleAt<TestRecorder> (engine, 3, 4)->received.size(), 1u);
}

TEST (AudioEngine, UnmanagedVoiceStartsNothingAndKeySearchReachesNothing)
{
    VoiceManager_Unmanaged vm (5);
    AudioEngine engine;
    engine.setVoiceManager (&vm);
    registerTestModules (engine);
    engine.addModule (recorderType, 1, 4);

    // The unmanaged manager starts no voice, and a key search through it finds no voice.
    engine.applyEvent (makeStartVoicesEvent (1, 60));
    for (int v = 0; v < 5; ++v)
        EXPECT_FALSE (engine.getChain (v)->isActive());
    engine.applyEvent (makeValueEvent (1.0f).toVoicesOfKey (60, 4));
    EXPECT_TRUE (moduleAt<TestRecorder> (engine, 1, 4)->received.empty());
}

namespace
{
/** Starts voices 0, 1, 2 ... (value + voice) up to the limit it is given; finds the voices it is told. */
class CountingVoiceManager final : public VoiceManager
{
public:
    // Its behaviour is fixed: starts are limited by its own counts, and key searches return
    // whatever is in found.
    explicit CountingVoiceManager (int voices) : VoiceManager (voices) {}

    int startVoices (int value, int, int maxVoices, VoiceStart* out) noexcept override
    {
        // Starts the lowest voices, as many as the smallest of the limit passed in, numVoices and
        // maxStarts, giving voice i the value value + i.
        const int n = std::min ({ maxVoices, numVoices, maxStarts });
        for (int i = 0; i < n; ++i)
            out[i] = { i, value + i };
        return n;
    }

    int findVoices (int, int* out) noexcept override
    {
        // Ignores the key and reports found as is, duplicates and order included.
        std::copy (found.begin(), found.end(), out);
        return static_cast<int> (found.size());
    }

    std::vector<int> found;
};
} // namespace

TEST (AudioEngine, VoiceStartsHonourTheSmallerOfBothLimits)
{
    struct Case
    {
        int engineLimit; // 0: no type-4 event, the engine's limit stays 1
        int managerLimit;
        int started;
    };
    // Starts equal the smaller of the engine limit (default 1, clamped to 5) and the manager
    // limit. For example, {5, 2} starts 2 voices, and {9, 9} starts 5.
    const Case cases[] = { { 0, 5, 1 }, { 3, 5, 3 }, { 5, 2, 2 }, { 9, 9, 5 } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << c.engineLimit << " / " << c.managerLimit);
        CountingVoiceManager vm (5);
        AudioEngine engine;
        engine.setVoiceManager (&vm);
        if (c.engineLimit != 0)
            engine.applyEvent (makeMaxVoicesEvent (c.engineLimit));
        engine.applyEvent (makeVoiceLimitEvent (c.managerLimit));
        engine.applyEvent (makeStartVoicesEvent (10, 60));

        for (int v = 0; v < 5; ++v)
        {
            EXPECT_EQ (engine.getChain (v)->isActive(), v < c.started) << v;
            // Started voices get the start value plus their voice number, from 10 up. Voices not
            // started keep 0.
            EXPECT_EQ (engine.getChain (v)->getVoiceValue(), v < c.started ? 10 + v : 0) << v;
        }
    }
}

TEST (AudioEngine, KeyTargetReachesTheFoundVoicesInsideTheRange)
{
    CountingVoiceManager vm (5);
    vm.found = { 3, 1, 4, 0 };
    AudioEngine engine;
    engine.setVoiceManager (&vm);
    registerTestModules (engine);
    for (int v = 0; v < 5; ++v)
        engine.addModule (recorderType, v, 4);

    // Of the found voices 3, 1, 4 and 0, only those inside [1, 4) are reached: 1 and 3.
    engine.applyEvent (makeValueEvent (1.0f).toVoicesOfKeyInRange (60, 1, 4, 4));
    std::vector<size_t> received;
    for (int v = 0; v < 5; ++v)
        received.push_back (moduleAt<TestRecorder> (engine, v, 4)->received.size());
    EXPECT_EQ (received, (std::vector<size_t> { 0, 1, 0, 1, 0 }));
}

TEST (AudioEngine, ConnectEventsToTheEngineOrAKeySearchAreIgnored)
{
    VoiceManager_Unmanaged vm (2);
    AudioEngine engine;
    engine.setVoiceManager (&vm);
    registerTestModules (engine);
    engine.addModule (gainType, 0, 3);
    engine.addModule (gainType, 1, 3);

    // A connect event aimed at the engine target or at a key search connects nothing in any voice.
    engine.applyEvent (makeConnectEvent (0, 1, 0, 0).toTarget (chain::engine));
    engine.applyEvent (makeConnectEvent (0, 1, 0, 0).toVoicesOfKey (60, 3));
    for (int v = 0; v < 2; ++v)
        EXPECT_EQ (engine.getModule (v, 3)->getSource (0).chain, chain::none);
}

TEST (AudioEngine, ConnectEventConnectsInsideEveryVoice)
{
    VoiceManager_Unmanaged vm (5);
    AudioEngine engine;
    engine.setVoiceManager (&vm);
    registerTestModules (engine);
    for (int v = 0; v < 5; ++v)
    {
        engine.addModule (sourceType, v, 2);
        engine.addModule (gainType, v, 3);
    }

    // A source chain of 0 is read per voice: each voice v connects from module 2 in its own chain
    // v.
    engine.applyEvent (makeConnectEvent (0, 2, 0, 0).toAllVoices (3));
    for (int v = 0; v < 5; ++v)
    {
        const auto s = engine.getModule (v, 3)->getSource (0);
        EXPECT_EQ (s.chain, v);
        EXPECT_EQ (s.module, 2);
    }

    // From a fixed chain into every voice.
    engine.addModule (sourceType, chain::input, 1);
    // A fixed chain such as the input chain stays the source chain in every voice.
    engine.applyEvent (makeConnectEvent (chain::input, 1, 0, 0).toAllVoices (3));
    EXPECT_EQ (engine.getModule (4, 3)->getSource (0).chain, chain::input);
}

TEST (AudioEngine, LinkedChainGetsTheModuleAndConnectionFirst)
{
    VoiceManager_Unmanaged vm (3);
    AudioEngine engine;
    engine.setVoiceManager (&vm);
    registerTestModules (engine);
    // Chain 2 is linked to voice chain 1, so its modules and connections are made in chain 1.
    engine.addLinkedChain (2, 1);

    EXPECT_EQ (engine.addModule (gainType, 2, 7), 7);
    EXPECT_NE (engine.getModule (1, 7), nullptr);
    EXPECT_EQ (engine.getModule (0, 7), nullptr);

    engine.addModule (sourceType, 2, 6);
    engine.connect (2, 6, 0, 2, 7, 0);
    // A connection inside chain 2 shows chain 1 as its source chain. A connection from the input
    // chain keeps the input chain as its source.
    EXPECT_EQ (engine.getModule (1, 7)->getSource (0).chain, 1);
    engine.connect (chain::input, 6, 0, 2, 7, 0);
    EXPECT_EQ (engine.getModule (1, 7)->getSource (0).chain, chain::input);
}

TEST (AudioEngine, ConnectingTheSameSourceAgainRequestsNothing)
{
    RecorderGraph g;
    g.h.renderAll (8);
    auto* output = g.h.engine.getChain (chain::output);
    ASSERT_TRUE (output->isOrderClean());
    // This is the same connection the constructor already made, so the chain's order stays clean.
    g.h.engine.connect (chain::output, 2, 0, chain::output, 1, 0);
    EXPECT_TRUE (output->isOrderClean());
}

TEST (AudioEngine, NewInactiveSourceIsProcessedFromTheNextSubBlock)
{
    EngineHarness h;
    registerTestModules (h.engine);
    h.add (gainType, 1);
    h.addSignal (3, { 5.0f }, TestSignal::Flags::constant);
    h.listenTo (1, 0);
    // Nothing feeds the gain yet, so its output is silent.
    EXPECT_EQ (h.render (4), (std::vector<float> (4, 0.0f)));

    h.send (makeConnectEvent (chain::output, 3, 0, 0).toOutputChain (1).atTime (2));
    // The connection applies at sample 2, and the signal module, inactive until then, runs from
    // that sub-block on.
    EXPECT_EQ (h.render (4), (std::vector<float> { 0.0f, 0.0f, 5.0f, 5.0f }));
}

TEST (AudioEngine, UnsharedOutputsKeepEachVoiceApart)
{
    for (const bool unshared : { false, true })
    {
        SCOPED_TRACE (unshared);
        VoiceManager_Unmanaged vm (2);
        AudioEngine engine;
        engine.setVoiceManager (&vm);
        registerTestModules (engine);
        // Without this call, port 0 of index 5 uses one buffer for both voices.
        if (unshared)
            engine.addUnsharedOutput (5, 0);

        for (int v = 0; v < 2; ++v)
            engine.addModule (sourceType, v, 5);
        engine.addModule (adderType, chain::output, 1);
        engine.connect (0, 5, 0, chain::output, 1, 0);
        engine.connect (1, 5, 0, chain::output, 1, 1);
        engine.setNumOutputs (1);
        engine.routeOutput (0, 1, 0);
        engine.setOutputEnabled (0, true);
        engine.start();

        // Voice 0 plays a ramp (per sample), voice 1 a ramp too but from 1000.
        std::vector<EngineEvent> events { makeChainActiveEvent (true).toVoice (0, 0),
                                          makeChainActiveEvent (true).toVoice (1, 0),
                                          makeIntValueEvent (1).toVoice (0, 5), makeIntValueEvent (1).toVoice (1, 5) };
        float out[4] {};
        float* outs[1] = { out };
        // A one-sample block applies activation and ramp mode. Voice 0's ramp writes 0 and moves
        // on to 1.
        engine.process (nullptr, outs, 1, events.data(), static_cast<int> (events.size()), false);
        moduleAt<TestSource> (engine, 1, 5)->counter = 1000;
        engine.process (nullptr, outs, 4, nullptr, 0, false);

        // Shared: both mixer inputs read voice 1's samples (the last written).
        const float expected0 = unshared ? 1.0f + 1000.0f : 2000.0f;
        EXPECT_EQ (out[0], expected0);
        // Unshared adds one buffer for voice 1's port to those of the shared case.
        EXPECT_EQ (engine.getNumPooledBuffers(), unshared ? 3u : 2u);
    }
}

TEST (AudioEngine, PooledBuffersAreFreedWithTheirModules)
{
    AudioEngine engine;
    registerTestModules (engine);
    engine.addModule (gainType, chain::output, 4);
    engine.addModule (gainType, chain::input, 4);
    // The same index in two chains uses one pooled buffer, which is freed only when the last of
    // those modules goes.
    EXPECT_EQ (engine.getNumPooledBuffers(), 1u);
    EXPECT_TRUE (engine.removeModule (chain::output, 4));
    EXPECT_EQ (engine.getNumPooledBuffers(), 1u);
    EXPECT_TRUE (engine.removeModule (chain::input, 4));
    EXPECT_EQ (engine.getNumPooledBuffers(), 0u);
    // Removing an empty index returns false.
    EXPECT_FALSE (engine.removeModule (chain::input, 4));
}

TEST (AudioEngine, OutputBuffersAreAlignedApartZeroedAndReused)
{
    AudioEngine engine;
    engine.addUnsharedOutput (7, 0);
    // More buffers than one slab holds: every buffer is cache-line aligned, starts zeroed and
    // overlaps no other.
    std::vector<float*> buffers;
    for (int i = 0; i < 150; ++i)
    {
        auto* b = engine.acquireOutputBuffer (7, 0);
        ASSERT_NE (b, nullptr);
        EXPECT_EQ (reinterpret_cast<uintptr_t> (b) % 64, 0u);
        EXPECT_TRUE (std::all_of (b, b + portBufferSize, [] (float v) { return v == 0.0f; }));
        // Each buffer is filled with its own number, so overlapping buffers would overwrite each
        // other's values before the next check.
        std::fill (b, b + portBufferSize, static_cast<float> (i + 1));
        buffers.push_back (b);
    }
    for (size_t i = 0; i < buffers.size(); ++i)
        EXPECT_TRUE (std::all_of (buffers[i], buffers[i] + portBufferSize, [i] (float v) {
            return v == static_cast<float> (i + 1);
        })) << i;

    // A released buffer is handed out again, zeroed.
    engine.releaseOutputBuffer (7, 0, buffers[3]);
    // A release returns the buffer to the pool, so the count drops by one.
    EXPECT_EQ (engine.getNumPooledBuffers(), buffers.size() - 1);
    auto* again = engine.acquireOutputBuffer (7, 0);
    EXPECT_EQ (again, buffers[3]);
    EXPECT_TRUE (std::all_of (again, again + portBufferSize, [] (float v) { return v == 0.0f; }));
}

TEST (AudioEngine, TakenIndexIsRefusedAndChangesNothing)
{
    struct Case
    {
        const char* name;
        int chainId;
        int linkedTo; // -999: no linked chain
        // The chain that already holds a module at index 4.
        int takenIn;
    };
    const Case cases[] = {
        { "output chain", chain::output, chain::none, chain::output },
        { "input chain", chain::input, chain::none, chain::input },
        { "voice chain", 1, chain::none, 1 },
        { "linked chain of a voice", 2, 1, 1 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        VoiceManager_Unmanaged vm (3);
        AudioEngine engine;
        engine.setVoiceManager (&vm);
        registerTestModules (engine);
        if (c.linkedTo != chain::none)
            engine.addLinkedChain (c.chainId, c.linkedTo);

        ASSERT_EQ (engine.addModule (gainType, c.takenIn, 4), 4);
        auto* first = engine.getModule (c.takenIn, 4);
        const auto buffers = engine.getNumPooledBuffers();

        // Index 4 is already taken in that chain, or in the chain it is linked to, so the add
        // fails and its error text names the index.
        EXPECT_EQ (engine.addModule (recorderType, c.chainId, 4), -1);
        EXPECT_NE (engine.getLastError().find ("index 4"), std::string::npos) << engine.getLastError();
        EXPECT_EQ (engine.getModule (c.takenIn, 4), first);
        EXPECT_EQ (engine.getChain (c.takenIn)->getNumModules(), 1);
        // A linked chain holds no modules of its own; its module went to the voice it is linked
        // to.
        EXPECT_EQ (engine.getChain (c.chainId)->getNumModules(), c.chainId == c.takenIn ? 1 : 0);
        EXPECT_EQ (engine.getNumPooledBuffers(), buffers);

        std::unique_ptr<Module> extra (new TestGain());
        EXPECT_FALSE (engine.getChain (c.takenIn)->addModule (extra, 4));
        // The refused module stays owned by the caller instead of being consumed.
        EXPECT_NE (extra, nullptr);

        // The one module there is the one that goes, with its buffer.
        EXPECT_TRUE (engine.removeModule (c.takenIn, 4));
        EXPECT_EQ (engine.getChain (c.takenIn)->getNumModules(), 0);
        EXPECT_EQ (engine.getNumPooledBuffers(), 0u);
    }
}

TEST (AudioEngine, ResetRequestResetsEveryModuleOnce)
{
    RecorderGraph g;
    g.h.renderAll (8);
    const int before = g.recorder().resets;
    g.h.engine.requestReset();
    g.h.renderAll (8);
    g.h.renderAll (8);
    // A reset request is carried out once, at the next process, and a later block does not repeat
    // it.
    EXPECT_EQ (g.recorder().resets, before + 1);
}

TEST (AudioRenderer, ForwardsToItsEngine)
{
    AudioRenderer renderer;
    EXPECT_STREQ (AudioRenderer::getVersion(), "2.0.5");
    // A meter lookup for an empty index returns null instead of failing.
    EXPECT_EQ (renderer.getModuleMeter (chain::output, 9), nullptr);
    EXPECT_EQ (renderer.getNumActiveVoices(), 0);
    registerTestModules (renderer.getEngine());
    EXPECT_TRUE (renderer.setNumOutputs (2));
    EXPECT_EQ (renderer.getNumOutputs(), 2);
    EXPECT_EQ (renderer.addModule (gainType, chain::output, 3), 3);
    EXPECT_NE (renderer.getModule (chain::output, 3), nullptr);
}
