#include "engine/graph/AudioEngine.h"
#include "engine/graph/VoiceManager.h"
#include "tests/engine/TestModules.h"

#include <gtest/gtest.h>

#include <vector>

using namespace testing_modules;

namespace
{
constexpr int echoType = 1100;
constexpr int deferredEchoType = 1101;

/** 1 input, 1 output: y = gain x + 0.5 y (the previous sample), a recursion of its own that
    runs together with its counterparts of the other voices and logs each group's size. A
    deferrable one lets the engine put its groups off until a reader is due. */
class TestBatchedEcho final : public Module
{
public:
    explicit TestBatchedEcho (std::vector<int>& groupLog, bool canDefer = false) noexcept
        : groups (groupLog), deferrable (canDefer)
    {
        numInputs = 1;
        numOutputs = 1;
    }

    void bindPorts() override
    {
        inputs.bind (0, in);
        outputs.bind (0, out);
    }
    bool configure() noexcept override
    {
        stride = inputs.stride (0);
        return true;
    }
    void process (int n) noexcept override
    {
        for (int i = 0; i < n; ++i, in += stride)
        {
            state = gain * *in + 0.5f * state;
            *out++ = state;
        }
    }
    void handleEvent (const EngineEvent& e) noexcept override
    {
        if (e.type == EngineEvent::value)
            gain = e.floatValue;
    }
    int getBatchKey() const noexcept override { return deferrable ? deferredEchoType : echoType; }
    bool isDeferrable() const noexcept override { return deferrable; }
    void processBatch (Module* const* modules, int count, int n) noexcept override
    {
        groups.push_back (count);
        Module::processBatch (modules, count, n);
    }

    std::vector<int>& groups;
    const bool deferrable;
    const float* in = nullptr;
    float* out = nullptr;
    int stride = 0;
    float gain = 1.0f;
    float state = 0.0f;
};

/** Three voices whose last gains (8) the output chain adds (1 and 2) for the host. A plain voice
    is a ramp (5) through a gain (6), the echo (7) and the gain 8. A cycle voice adds (11) the echo
    and a gain (9) of the adder's own output before gain 8. A deferred voice feeds the ramp
    through gains 6 and 9 into deferrable echoes 7 and 10, which an adder (11) reads into gain 8. */
struct ThreeVoices
{
    enum class Shape
    {
        plain,
        deferred,
        cycle
    };

    explicit ThreeVoices (bool batching, Shape shape = Shape::plain)
    {
        engine.setVoiceManager (&voices);
        registerTestModules (engine);
        engine.registerModuleType (echoType, [this] { return std::unique_ptr<Module> (new TestBatchedEcho (groups)); });
        engine.registerModuleType (deferredEchoType,
                                   [this] { return std::unique_ptr<Module> (new TestBatchedEcho (groups, true)); });
        engine.setVoiceBatching (batching);
        engine.addUnsharedOutput (8, 0);
        for (int v = 0; v < 3; ++v)
        {
            engine.addModule (sourceType, v, 5);
            engine.addModule (gainType, v, 6);
            engine.addModule (gainType, v, 8);
            engine.connect (v, 5, 0, v, 6, 0);
            if (shape == Shape::plain)
            {
                engine.addModule (echoType, v, 7);
                engine.connect (v, 6, 0, v, 7, 0);
                engine.connect (v, 7, 0, v, 8, 0);
            }
            else if (shape == Shape::cycle)
            {
                // The echo's output plus half the adder's own previous sample, through gain 9.
                engine.addModule (echoType, v, 7);
                engine.addModule (adderType, v, 11);
                engine.addModule (gainType, v, 9);
                engine.connect (v, 6, 0, v, 7, 0);
                engine.connect (v, 7, 0, v, 11, 0);
                engine.connect (v, 9, 0, v, 11, 1);
                engine.connect (v, 11, 0, v, 9, 0);
                engine.connect (v, 11, 0, v, 8, 0);
            }
            else
            {
                engine.addModule (deferredEchoType, v, 7);
                engine.addModule (gainType, v, 9);
                engine.addModule (deferredEchoType, v, 10);
                engine.addModule (adderType, v, 11);
                engine.connect (v, 6, 0, v, 7, 0);
                engine.connect (v, 5, 0, v, 9, 0);
                engine.connect (v, 9, 0, v, 10, 0);
                engine.connect (v, 7, 0, v, 11, 0);
                engine.connect (v, 10, 0, v, 11, 1);
                engine.connect (v, 11, 0, v, 8, 0);
            }
        }
        engine.addModule (adderType, chain::output, 1);
        engine.addModule (adderType, chain::output, 2);
        engine.connect (0, 8, 0, chain::output, 1, 0);
        engine.connect (1, 8, 0, chain::output, 1, 1);
        engine.connect (chain::output, 1, 0, chain::output, 2, 0);
        engine.connect (2, 8, 0, chain::output, 2, 1);
        engine.setNumOutputs (1);
        engine.routeOutput (0, 2, 0);
        engine.setOutputEnabled (0, true);
        engine.start();
    }

    /** Renders n samples in blocks of 100 with the voices on and settings that differ per voice. */
    std::vector<float> render (std::vector<EngineEvent> events, int n)
    {
        std::vector<float> result (static_cast<size_t> (n));
        for (int done = 0; done < n; done += 100)
        {
            float* outs[1] = { result.data() + done };
            engine.process (nullptr, outs, std::min (100, n - done), events.data(), static_cast<int> (events.size()),
                            false);
            events.clear();
        }
        return result;
    }

    VoiceManager_Unmanaged voices { 3 };
    AudioEngine engine;
    std::vector<int> groups;
};

std::vector<EngineEvent> voicesOn (std::initializer_list<int> on)
{
    std::vector<EngineEvent> events;
    for (int v : on)
    {
        events.push_back (makeChainActiveEvent (true).toVoice (v, 0));
        events.push_back (makeIntValueEvent (1).toVoice (v, 5));
        events.push_back (makeValueEvent (0.25f * static_cast<float> (v + 1)).toVoice (v, 6));
        events.push_back (makeValueEvent (1.0f + static_cast<float> (v)).toVoice (v, 7));
        events.push_back (makeValueEvent (-0.5f * static_cast<float> (v + 1)).toVoice (v, 8).atTime (130));
    }
    return events;
}
} // namespace

TEST (VoiceBatching, GivesWhatTheVoicesGiveOneAfterAnother)
{
    for (const auto& on : { std::vector<int> { 0, 1, 2 }, std::vector<int> { 0, 2 }, std::vector<int> { 1 } })
    {
        SCOPED_TRACE (on.size());
        ThreeVoices alone (false), together (true);
        std::vector<EngineEvent> events;
        for (int v : on)
            for (const auto& e : voicesOn ({ v }))
                events.push_back (e);

        const auto expected = alone.render (events, 700);
        const auto result = together.render (events, 700);
        ASSERT_EQ (result, expected);
        EXPECT_NE (expected[699], 0.0f);

        // Sub-blocks of 100 (cut at 130 in the second block, at the gain event): one group each,
        // as large as the number of voices on; the engine without batching forms none.
        EXPECT_TRUE (alone.groups.empty());
        EXPECT_EQ (together.groups, std::vector<int> (8, static_cast<int> (on.size())));
    }
}

TEST (VoiceBatching, VoicesWithFeedbackCyclesGiveWhatTheyGiveOneAfterAnother)
{
    for (const auto& on : { std::vector<int> { 0, 1, 2 }, std::vector<int> { 1, 2 } })
    {
        SCOPED_TRACE (on.size());
        ThreeVoices alone (false, ThreeVoices::Shape::cycle), together (true, ThreeVoices::Shape::cycle);
        std::vector<EngineEvent> events;
        for (int v : on)
        {
            for (const auto& e : voicesOn ({ v }))
                events.push_back (e);
            events.push_back (makeValueEvent (0.5f).toVoice (v, 9));
        }

        const auto expected = alone.render (events, 700);
        const auto result = together.render (events, 700);
        ASSERT_EQ (result, expected);
        EXPECT_NE (expected[699], 0.0f);
        EXPECT_TRUE (together.engine.getChain (on.front())->hasCycle());
        // The echoes, off the cycle, still run together.
        EXPECT_EQ (together.groups, std::vector<int> (8, static_cast<int> (on.size())));
    }
}

TEST (VoiceBatching, GivesEachVoiceOutputsOfItsOwn)
{
    // Two voices of four modules with one output each: shared, the pool holds one buffer per
    // module index (8 registered as unshared: one per voice); with batching every voice module
    // has its own.
    ThreeVoices alone (false), together (true);
    EXPECT_EQ (alone.engine.getNumPooledBuffers(), 3u + 3u + 2u);
    EXPECT_EQ (together.engine.getNumPooledBuffers(), 3u * 4u + 2u);
}

TEST (ChainRuns, NeighboursThatReadNoneOfEachOtherRunInOneBatch)
{
    // Output chain: a ramp (1) read by echoes 2, 3 and 4 (each its own gain) and echo 5, which
    // reads echo 2 and so must run after it, alone. The host listens to all four.
    std::vector<int> groups;
    AudioEngine engine;
    registerTestModules (engine);
    engine.registerModuleType (echoType, [&groups] { return std::unique_ptr<Module> (new TestBatchedEcho (groups)); });
    for (int index : { 2, 3, 4, 5 })
        engine.addUnsharedOutput (index, 0);
    engine.addModule (sourceType, chain::output, 1);
    for (int index : { 2, 3, 4, 5 })
        engine.addModule (echoType, chain::output, index);
    for (int index : { 2, 3, 4 })
        engine.connect (chain::output, 1, 0, chain::output, index, 0);
    engine.connect (chain::output, 2, 0, chain::output, 5, 0);
    engine.setNumOutputs (4);
    for (int channel = 0; channel < 4; ++channel)
    {
        engine.routeOutput (channel, 5 - channel, 0);
        engine.setOutputEnabled (channel, true);
    }
    engine.start();

    std::vector<EngineEvent> events { makeIntValueEvent (1).toOutputChain (1) };
    for (int index : { 2, 3, 4, 5 })
        events.push_back (makeValueEvent (0.5f * static_cast<float> (index)).toOutputChain (index));

    float state[6] {};
    long ramp = 0;
    std::vector<float> host (4 * 100);
    for (int block = 0; block < 5; ++block)
    {
        float* outs[4] = { host.data(), host.data() + 100, host.data() + 200, host.data() + 300 };
        engine.process (nullptr, outs, 100, events.data(), static_cast<int> (events.size()), false);
        events.clear();

        for (int i = 0; i < 100; ++i)
        {
            const auto x = static_cast<float> (ramp++);
            for (int index : { 2, 3, 4 })
                state[index] = 0.5f * static_cast<float> (index) * x + 0.5f * state[index];
            state[5] = 2.5f * state[2] + 0.5f * state[5];
            for (int index : { 2, 3, 4, 5 })
            {
                const auto& port = engine.getModule (chain::output, index)->getOutput (0);
                ASSERT_EQ (port.buffer[i], state[index]) << "block " << block << " sample " << i << " module " << index;
            }
            for (int channel = 0; channel < 4; ++channel)
                ASSERT_EQ (host[static_cast<size_t> (100 * channel + i)], state[5 - channel]);
        }
    }
    // One group of the three independent echoes per block; echo 5 runs on its own.
    EXPECT_EQ (groups, std::vector<int> (5, 3));
}

TEST (VoiceBatching, DeferrableGroupsWaitForTheirFirstReader)
{
    for (const auto& on : { std::vector<int> { 0, 1, 2 }, std::vector<int> { 0, 2 }, std::vector<int> { 1 } })
    {
        SCOPED_TRACE (on.size());
        ThreeVoices alone (false, ThreeVoices::Shape::deferred), together (true, ThreeVoices::Shape::deferred);
        std::vector<EngineEvent> events;
        for (int v : on)
        {
            events.push_back (makeChainActiveEvent (true).toVoice (v, 0));
            events.push_back (makeIntValueEvent (1).toVoice (v, 5));
            events.push_back (makeValueEvent (0.25f * static_cast<float> (v + 1)).toVoice (v, 6));
            events.push_back (makeValueEvent (-0.75f * static_cast<float> (v + 1)).toVoice (v, 9));
            events.push_back (makeValueEvent (1.0f + static_cast<float> (v)).toVoice (v, 7));
            events.push_back (makeValueEvent (2.0f - static_cast<float> (v)).toVoice (v, 10).atTime (130));
        }

        const auto expected = alone.render (events, 700);
        const auto result = together.render (events, 700);
        ASSERT_EQ (result, expected);
        EXPECT_NE (expected[699], 0.0f);

        // Both echoes of every voice on wait for the adder: one group of two per voice on in each
        // of the eight sub-blocks (cut at 130 by the gain event); none without batching.
        EXPECT_TRUE (alone.groups.empty());
        EXPECT_EQ (together.groups, std::vector<int> (8, 2 * static_cast<int> (on.size())));
    }
}
