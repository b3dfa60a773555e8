#include "engine/graph/Chain.h"
#include "engine/graph/AudioEngine.h"
#include "engine/graph/VoiceManager.h"
#include "tests/engine/EngineHarness.h"
#include "tests/engine/TestModules.h"

#include <gtest/gtest.h>

using namespace testing_modules;

TEST (Chain, OrdersModulesAfterTheirSources)
{
    EngineHarness h;
    registerTestModules (h.engine);
    // C(3) <- B(2) <- A(1), added in the order C, A, B.
    h.add (gainType, 3);
    h.addSignal (1, { 1.0f, 2.0f });
    h.add (gainType, 2);
    h.connect (1, 0, 2, 0);
    h.connect (2, 0, 3, 0);
    h.listenTo (3, 0);

    EXPECT_EQ (h.render (2), (std::vector<float> { 1.0f, 2.0f }));
    auto* c = h.engine.getChain (chain::output);
    EXPECT_EQ (c->getOrderIndices(), (std::vector<int> { 1, 2, 3 }));
    EXPECT_FALSE (c->hasCycle());
}

TEST (Chain, FeedbackLoopReadsTheLaterModuleOneSampleLate)
{
    EngineHarness h;
    registerTestModules (h.engine);
    // A(2) = signal + B; B(3) = A. A is added first, so the order is A, B and A reads B late.
    h.add (adderType, 2);
    h.add (gainType, 3);
    h.addSignal (4, { 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f });
    h.connect (4, 0, 2, 0);
    h.connect (3, 0, 2, 1);
    h.connect (2, 0, 3, 0);
    h.listenTo (3, 0);
    h.send (makeValueEvent (0.5f).toOutputChain (3));

    // B's first output is A's first sample; A's next sample adds B's previous one.
    const auto out = h.render (6, 4);
    EXPECT_EQ (out, (std::vector<float> { 0.5f, 0.25f, 0.125f, 0.0625f, 0.03125f, 0.015625f }));

    auto* c = h.engine.getChain (chain::output);
    EXPECT_TRUE (c->hasCycle());
    const auto order = c->getOrderIndices();
    ASSERT_EQ (order.size(), 3u);
    EXPECT_EQ (order[1], 2);
    EXPECT_EQ (order[2], 3);
    EXPECT_TRUE (h.engine.getModule (chain::output, 2)->isOnCycle());
    EXPECT_TRUE (h.engine.getModule (chain::output, 3)->isOnCycle());
    EXPECT_FALSE (h.engine.getModule (chain::output, 4)->isOnCycle());
}

TEST (Chain, FeedbackStaysExactAcrossFullLengthSubBlocks)
{
    // A(2) = signal + B, B(3) = A / 2, A added first. Blocks of 600 give sub-blocks of 256, 256
    // and 88: the previous sub-block's last sample of B, parked in the buffer's last slot, must
    // not be confused with the sample B writes there at the end of a full sub-block.
    EngineHarness h;
    registerTestModules (h.engine);
    h.add (adderType, 2);
    h.add (gainType, 3);
    std::vector<float> signal (900);
    for (size_t i = 0; i < signal.size(); ++i)
        signal[i] = static_cast<float> ((i * 7) % 13) - 6.0f;
    h.addSignal (4, signal);
    h.connect (4, 0, 2, 0);
    h.connect (3, 0, 2, 1);
    h.connect (2, 0, 3, 0);
    h.listenTo (3, 0);
    h.send (makeValueEvent (0.5f).toOutputChain (3));

    std::vector<float> expected;
    float b = 0.0f;
    for (const float x : signal)
    {
        b = 0.5f * (x + b);
        expected.push_back (b);
    }
    EXPECT_EQ (h.render (900, 600), expected);
}

TEST (Chain, CyclesMadeOrBrokenWhileRunningChangeHowTheChainRuns)
{
    // A(2) = signal + B, B(3) = A / 2, first without the feedback connection, then with it,
    // then without it again; the order is made again after each change.
    EngineHarness h;
    registerTestModules (h.engine);
    h.add (adderType, 2);
    h.add (gainType, 3);
    std::vector<float> signal (36);
    for (size_t i = 0; i < signal.size(); ++i)
        signal[i] = static_cast<float> ((i * 5) % 11) - 5.0f;
    h.addSignal (4, signal);
    h.connect (4, 0, 2, 0);
    h.connect (2, 0, 3, 0);
    h.listenTo (3, 0);
    h.send (makeValueEvent (0.5f).toOutputChain (3));

    // The first sample read through the new feedback connection is B's remembered last value,
    // which only samples processed on a cycle set: still 0 then.
    std::vector<float> expected;
    float b = 0.0f;
    for (size_t i = 0; i < signal.size(); ++i)
    {
        const bool feedback = i > 12 && i < 24;
        b = 0.5f * (signal[i] + (feedback ? b : 0.0f));
        expected.push_back (b);
    }

    auto* c = h.engine.getChain (chain::output);
    auto out = h.render (12, 4);
    EXPECT_FALSE (c->hasCycle());

    auto connect = makeConnectEvent (chain::output, 3, 0, 1);
    h.send (connect.toOutputChain (2));
    h.send (makeRefreshEvent().toTarget (chain::engine));
    auto more = h.render (12, 4);
    out.insert (out.end(), more.begin(), more.end());
    EXPECT_TRUE (c->hasCycle());

    auto disconnect = makeConnectEvent (chain::none, 0, 0, 1);
    h.send (disconnect.toOutputChain (2));
    h.send (makeRefreshEvent().toTarget (chain::engine));
    more = h.render (12, 4);
    out.insert (out.end(), more.begin(), more.end());
    EXPECT_FALSE (c->hasCycle());

    EXPECT_EQ (out, expected);
}

TEST (Chain, SelfConnectionPutsTheModuleOnACycle)
{
    EngineHarness h;
    registerTestModules (h.engine);
    h.add (adderType, 2);
    h.addSignal (3, { 1.0f });
    h.connect (3, 0, 2, 0);
    h.connect (2, 0, 2, 1);
    h.listenTo (2, 0);
    // Running sum of ones: each sample adds the previous output.
    EXPECT_EQ (h.render (5, 2), (std::vector<float> { 1, 2, 3, 4, 5 }));
    EXPECT_TRUE (h.engine.getModule (chain::output, 2)->isOnCycle());
}

TEST (Chain, ModulesThatFeedNoOutputAreNeverProcessed)
{
    EngineHarness h;
    registerTestModules (h.engine);
    h.add (recorderType, 2);
    h.add (recorderType, 3); // not routed, feeds nothing
    h.addSignal (4, { 1.0f });
    h.connect (4, 0, 2, 0);
    h.connect (4, 0, 3, 0);
    h.listenTo (2, 0);
    h.render (64);
    EXPECT_EQ (moduleAt<TestRecorder> (h.engine, chain::output, 2)->processed, 64);
    EXPECT_EQ (moduleAt<TestRecorder> (h.engine, chain::output, 3)->processed, 0);
    EXPECT_FALSE (h.engine.getModule (chain::output, 3)->isActive());
}

TEST (Chain, SourceAtIndexZeroIsNotActivatedByWhatItFeeds)
{
    EngineHarness h;
    registerTestModules (h.engine);
    h.add (gainType, 2);
    h.addSignal (0, { 3.0f });
    h.connect (0, 0, 2, 0);
    h.listenTo (2, 0);
    h.render (4);
    EXPECT_FALSE (h.engine.getModule (chain::output, 0)->isActive());
}

TEST (Chain, InputsOfSwitchedOffOrSilentSourcesReadTheSilentBuffer)
{
    VoiceManager_Unmanaged vm (1);
    AudioEngine engine;
    engine.setVoiceManager (&vm);
    registerTestModules (engine);
    engine.addModule (sourceType, 0, 1);
    engine.addModule (gainType, chain::output, 1);
    engine.addModule (gainType, chain::output, 2);
    engine.connect (0, 1, 0, chain::output, 1, 0);
    engine.setNumOutputs (2);
    engine.routeOutput (0, 1, 0);
    engine.routeOutput (1, 2, 0);
    engine.start();

    float a[4] {}, b[4] {};
    float* outs[2] = { a, b };
    engine.process (nullptr, outs, 4, nullptr, 0, false);

    const auto& unconnected = engine.getModule (chain::output, 2)->getInput (0);
    EXPECT_TRUE (unconnected.zero);
    EXPECT_TRUE (unconnected.constant);
    EXPECT_EQ (unconnected.mode, ReadMode::silence);

    // Voice chain 0 is switched off: its module reads as silence.
    const auto& offChain = engine.getModule (chain::output, 1)->getInput (0);
    EXPECT_EQ (offChain.mode, ReadMode::silence);

    // Switched on, the source (value 0) reports zero and the reader points at the silent buffer.
    const EngineEvent on = makeChainActiveEvent (true).toVoice (0, 0);
    engine.getModule (0, 1)->getOutputBuffer (0)[0] = 42.0f; // stale contents must not leak
    engine.process (nullptr, outs, 4, &on, 1, false);
    EXPECT_EQ (offChain.mode, ReadMode::normal);
    EXPECT_TRUE (offChain.zero);
    EXPECT_EQ (*offChain.cursor, engine.getSilentBuffer());
}

TEST (Chain, SwitchedOffVoiceKeepsItsOldOrderUntilSwitchedOn)
{
    VoiceManager_Unmanaged vm (1);
    AudioEngine engine;
    engine.setVoiceManager (&vm);
    registerTestModules (engine);
    engine.addModule (sourceType, 0, 2);
    engine.addModule (gainType, 0, 1);
    engine.connect (0, 2, 0, 0, 1, 0);
    engine.addModule (gainType, chain::output, 1);
    engine.connect (0, 1, 0, chain::output, 1, 0);
    engine.setNumOutputs (1);
    engine.routeOutput (0, 1, 0);
    engine.start();

    float a[4] {};
    float* outs[1] = { a };
    engine.process (nullptr, outs, 4, nullptr, 0, false); // first sub-block orders every chain
    auto* voice = engine.getChain (0);
    EXPECT_TRUE (voice->isOrderClean());
    EXPECT_EQ (voice->getOrderIndices(), (std::vector<int> { 2, 1 }));

    const EngineEvent refresh = makeRefreshEvent();
    engine.process (nullptr, outs, 4, &refresh, 1, false);
    EXPECT_FALSE (voice->isOrderClean());
    EXPECT_EQ (voice->getOrderIndices(), (std::vector<int> { 2, 1 }));

    const EngineEvent on = makeChainActiveEvent (true).toVoice (0, 0);
    engine.process (nullptr, outs, 4, &on, 1, false);
    EXPECT_TRUE (voice->isOrderClean());
}

TEST (Chain, SwitchingOffResetsEveryModule)
{
    VoiceManager_Unmanaged vm (1);
    AudioEngine engine;
    engine.setVoiceManager (&vm);
    registerTestModules (engine);
    engine.addModule (recorderType, 0, 1); // never active: nothing reads it
    engine.addModule (recorderType, 0, 2);
    auto* voice = engine.getChain (0);
    voice->setActive (true);
    voice->setActive (false);
    EXPECT_EQ (moduleAt<TestRecorder> (engine, 0, 1)->resets, 1);
    EXPECT_EQ (moduleAt<TestRecorder> (engine, 0, 2)->resets, 1);
    voice->setActive (false);
    EXPECT_EQ (moduleAt<TestRecorder> (engine, 0, 1)->resets, 1);
}

TEST (Chain, LinkedChainCopiesACleanOrder)
{
    VoiceManager_Unmanaged vm (2);
    AudioEngine engine;
    engine.setVoiceManager (&vm);
    registerTestModules (engine);
    engine.addLinkedChain (1, 0);
    engine.addModule (gainType, 1, 3);
    engine.addModule (sourceType, 1, 2);
    engine.connect (1, 2, 0, 1, 3, 0);
    engine.addModule (adderType, chain::output, 1);
    engine.connect (0, 3, 0, chain::output, 1, 0);
    engine.connect (1, 3, 0, chain::output, 1, 1);
    engine.setNumOutputs (1);
    engine.routeOutput (0, 1, 0);
    engine.start();

    float a[4] {};
    float* outs[1] = { a };
    engine.process (nullptr, outs, 4, nullptr, 0, false);
    EXPECT_EQ (engine.getChain (0)->getOrderIndices(), (std::vector<int> { 2, 3 }));

    // Make chain 0 clean and chain 1 dirty: chain 1 copies chain 0's order.
    engine.getChain (1)->markOrderDirty();
    engine.getChain (1)->setActive (true);
    EXPECT_TRUE (engine.getChain (1)->updateOrder());
    EXPECT_EQ (engine.getChain (1)->exportOrder(), engine.getChain (0)->exportOrder());
    EXPECT_EQ (engine.getChain (1)->getOrderIndices(), (std::vector<int> { 2, 3 }));
}

TEST (Chain, RefusesAModuleBeyondItsCapacity)
{
    AudioEngine engine;
    registerTestModules (engine);
    for (int i = 0; i < Chain::maxModules; ++i)
        ASSERT_EQ (engine.addModule (gainType, chain::output, i), i);
    auto* c = engine.getChain (chain::output);
    std::unique_ptr<Module> extra (new TestGain());
    EXPECT_FALSE (c->addModule (extra, 3));
    EXPECT_NE (extra, nullptr); // not taken
}
