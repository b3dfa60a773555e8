/*
 * Unit tests for the engine's building blocks: output port flags and cursors, a module's
 * one-sample tick and its clear-outputs event, the pitch-to-frequency curve, aligned buffer
 * helpers, voice slot bookkeeping, the module factory and port table storage. Most tests build
 * objects directly or through the harness. The voice ownership test instead adds modules to voice
 * chain 1 and the output chain, starts the engine and drives it through process with events, then
 * through voiceReleasing and voiceFinished.
 */
#include "engine/graph/Module.h"
#include "engine/graph/Pitch.h"
#include "engine/graph/VoiceManager.h"
#include "tests/engine/EngineHarness.h"
#include "tests/engine/TestModules.h"

#include <gtest/gtest.h>

#include <cmath>
#include <utility>
#include <vector>

using namespace testing_modules;

TEST (Module, OutputFlagsFollowTheirRules)
{
    EngineHarness h;
    registerTestModules (h.engine);
    auto* m = h.add (gainType, 1);
    // getOutput returns a const reference; casting it keeps a live view of the same port, so the
    // flags can be read again after resetOutputs.
    auto& outputs = const_cast<OutputPort&> (m->getOutput (0));
    EXPECT_TRUE (outputs.zero); // a new output starts zero and constant
    EXPECT_TRUE (outputs.constant);

    m->resetOutputs();
    EXPECT_FALSE (outputs.zero || outputs.constant || outputs.changing);
}

TEST (Module, SetConstantAfterSetZeroKeepsZero)
{
    AudioEngine engine;
    OutputPorts ports;
    ASSERT_TRUE (ports.init (1, 1, &engine));
    float* cursor = nullptr;
    ports.bind (0, cursor);
    // Bound before any block, the cursor rests one past the buffer's end, at buffer +
    // portBufferSize; beginBlock then moves it back to the start.
    EXPECT_EQ (cursor, ports[0].buffer + portBufferSize);
    ports.beginBlock();
    EXPECT_EQ (cursor, ports[0].buffer);
    ports.setZero (0);
    // Marking constant after zero leaves zero set; changing is a separate flag, and the next
    // beginBlock clears all three.
    ports.setConstant (0);
    EXPECT_TRUE (ports[0].zero);
    EXPECT_TRUE (ports[0].constant);
    ports.setChanging (0);
    EXPECT_TRUE (ports[0].changing);
    ports.beginBlock();
    EXPECT_FALSE (ports[0].zero || ports[0].constant || ports[0].changing);
}

TEST (Module, BaseTickProcessesOneSample)
{
    // A minimal module whose process only counts its calls and the lengths it is asked for, to see
    // what the base tick passes it.
    struct Counting final : public Module
    {
        void bindPorts() override {}
        bool configure() noexcept override { return true; }
        void process (int n) noexcept override
        {
            lengths += n;
            ++calls;
        }
        void handleEvent (const EngineEvent&) noexcept override {}
        int lengths = 0;
        int calls = 0;
    } m;
    // tick must make one process call with a length of 1.
    m.tick();
    EXPECT_EQ (m.calls, 1);
    EXPECT_EQ (m.lengths, 1);
}

TEST (Module, ClearOutputsEventZeroesBuffersAndLastValues)
{
    EngineHarness h;
    registerTestModules (h.engine);
    h.addSignal (2, { 3.0f });
    h.add (gainType, 1);
    h.connect (2, 0, 1, 0);
    h.listenTo (1, 0);
    // With the gain left at its default, the held signal of 3.0 shows up unchanged in the gain's
    // output buffer.
    h.render (8);
    auto* m = h.engine.getModule (chain::output, 1);
    EXPECT_EQ (m->getOutputBuffer (0)[0], 3.0f);
    // The event is applied directly, outside a render; afterwards every one of the portBufferSize
    // slots must be zero, not only the eight rendered ones, and so must the stored last value.
    h.engine.applyEvent (makeClearOutputsEvent().toOutputChain (1));
    for (int i = 0; i < portBufferSize; ++i)
        ASSERT_EQ (m->getOutputBuffer (0)[i], 0.0f);
    EXPECT_EQ (m->getOutput (0).lastValue, 0.0f);
}

TEST (PitchToFrequency, MatchesTheEqualTemperedScale)
{
    // The argument maps to a note by note = 64 + 64x, so 5/64 is note 69, which must give exactly
    // 440 Hz.
    EXPECT_EQ (pitchToFrequency (5.0f / 64.0f), 440.0f);

    struct Case
    {
        float note;
    };
    // Every integer note from 0 to 127 is compared with 440 * 2^((note - 69) / 12) within a
    // relative error of 2e-4.
    for (float note = 0.0f; note <= 127.0f; note += 1.0f)
    {
        const float x = (note - 64.0f) / 64.0f;
        const double expected = 440.0 * std::pow (2.0, (note - 69.0) / 12.0);
        EXPECT_NEAR (pitchToFrequency (x) / expected, 1.0, 2e-4) << note;
    }
    // 17/64 is note 81 and -7/64 is note 57, one octave above and below 440 Hz.
    EXPECT_NEAR (pitchToFrequency (17.0f / 64.0f), 880.0f, 0.2f);
    EXPECT_NEAR (pitchToFrequency (-7.0f / 64.0f), 220.0f, 0.1f);
}

TEST (Buffers, AlignedAllocationAndFill)
{
    // Space for 100 floats; the block must start on a 16-byte boundary.
    auto* block = static_cast<float*> (allocAligned (100 * sizeof (float)));
    ASSERT_NE (block, nullptr);
    EXPECT_EQ (reinterpret_cast<uintptr_t> (block) % 16, 0u);
    // Counts of 0, 1 and those around 16 check that fillBuffer writes exactly count values and
    // nothing past them; the block is reset to zeros before each count.
    for (const int count : { 0, 1, 15, 16, 17, 64, 100 })
    {
        fillBuffer (block, 0.0f, 100);
        fillBuffer (block, 2.5f, count);
        for (int i = 0; i < 100; ++i)
            ASSERT_EQ (block[i], i < count ? 2.5f : 0.0f) << count << " " << i;
    }
    float copy[100];
    copyBuffer (copy, block, sizeof copy);
    EXPECT_EQ (copy[0], 2.5f);
    freeAligned (block);
    // The test expects freeAligned to accept nullptr.
    freeAligned (nullptr);
}

TEST (VoiceManager, SlotsAndReleaseStamps)
{
    VoiceManager_Unmanaged vm (5);
    EXPECT_EQ (vm.getNumVoices(), 5);
    EXPECT_EQ (vm.getVoiceLimit(), 5);
    EXPECT_EQ (vm.getNumActiveVoices(), 0);

    // Each markReleasing stamps words[1] with the next number, 1 then 2, and sets state 2; a
    // releasing voice still counts as in use and as active.
    vm.markReleasing (1);
    vm.markReleasing (3);
    EXPECT_EQ (vm.getSlot (1).words[1], 1);
    EXPECT_EQ (vm.getSlot (3).words[1], 2);
    EXPECT_EQ (vm.getSlot (3).state, 2);
    EXPECT_TRUE (vm.isVoiceInUse (3));
    EXPECT_EQ (vm.getNumActiveVoices(), 2);

    // freeVoice ends the use and sets the stamp to -1; index 17, beyond the five voices, reports
    // not in use.
    vm.freeVoice (3);
    EXPECT_FALSE (vm.isVoiceInUse (3));
    EXPECT_EQ (vm.getSlot (3).words[1], -1);
    EXPECT_FALSE (vm.isVoiceInUse (17));
}

TEST (VoiceManager, VoiceFinishedWaitsForEveryOwningModule)
{
    // A module with one output that takes its ownsVoice flag from the event; finish sets the
    // voiceFinished flag it inherits from Module.
    struct Owner final : public Module
    {
        Owner() noexcept { numOutputs = 1; }
        void bindPorts() override { outputs.bind (0, out); }
        bool configure() noexcept override { return true; }
        void process (int) noexcept override {}
        void handleEvent (const EngineEvent& e) noexcept override
        {
            if (e.type == EngineEvent::ownsVoice)
                ownsVoice = e.getOwnsVoice();
        }
        void finish() { voiceFinished = true; }
        float* out = nullptr;
    };

    VoiceManager_Unmanaged vm (2);
    AudioEngine engine;
    engine.setVoiceManager (&vm);
    // Registered under id 3000 so addModule can create it by type.
    engine.registerModuleType (3000, [] { return std::unique_ptr<Module> (new Owner()); });
    registerTestModules (engine);
    engine.addModule (3000, 1, 1);
    engine.addModule (3000, 1, 2);
    engine.addModule (adderType, chain::output, 1);
    engine.connect (1, 1, 0, chain::output, 1, 0);
    engine.connect (1, 2, 0, chain::output, 1, 1);
    engine.setNumOutputs (1);
    engine.routeOutput (0, 1, 0);
    engine.start();

    // The first event switches voice chain 1 on; the other two mark modules 1 and 2 in it as
    // owning the voice.
    std::vector<EngineEvent> events { makeChainActiveEvent (true).toVoice (1, 0),
                                      makeOwnsVoiceEvent (true).toVoice (1, 1),
                                      makeOwnsVoiceEvent (true).toVoice (1, 2) };
    float out[4] {};
    float* outs[1] = { out };
    engine.process (nullptr, outs, 4, events.data(), 3, false);
    // Puts voice slot 1 into state 2, as checked below.
    engine.voiceReleasing (1);

    moduleAt<Owner> (engine, 1, 1)->finish();
    // Only module 1 has finished, so the chain stays active and the slot stays in state 2.
    engine.voiceFinished (1);
    EXPECT_TRUE (engine.getChain (1)->isActive());
    EXPECT_EQ (vm.getSlot (1).state, 2);

    moduleAt<Owner> (engine, 1, 2)->finish();
    // With both owners finished the chain switches off and the slot returns to state 0.
    engine.voiceFinished (1);
    EXPECT_FALSE (engine.getChain (1)->isActive());
    EXPECT_EQ (vm.getSlot (1).state, 0);
}

TEST (ModuleFactory, KeepsTheFirstFunctionAndRefusesUnknownIds)
{
    ModuleFactory factory;
    // Registering id 7 twice keeps the first function, so create builds a TestGain; id 36, never
    // registered, gives nullptr.
    factory.registerType (7, [] { return std::unique_ptr<Module> (new TestGain()); });
    factory.registerType (7, [] { return std::unique_ptr<Module> (new TestAdder()); });
    auto m = factory.create (7);
    ASSERT_NE (m, nullptr);
    EXPECT_NE (dynamic_cast<TestGain*> (m.get()), nullptr);
    EXPECT_EQ (factory.create (36), nullptr);
}

TEST (Module, PortTablesLieOneAfterAnotherAndStartDefault)
{
    AudioEngine engine;
    // Tables of several sizes, including one larger than a whole storage chunk: each starts with
    // default ports, and no table overlaps another.
    const int sizes[] = { 1, 2, 6, 3000, 1, 2 };
    std::vector<std::pair<const char*, const char*>> spans;
    for (const int size : sizes)
    {
        // Each table must come back with default ports: no source chain, no cursor and silent
        // reads.
        auto* table = engine.makePortTable<InputPort> (size);
        ASSERT_NE (table, nullptr);
        for (int i = 0; i < size; ++i)
        {
            EXPECT_EQ (table[i].srcChain, chain::none);
            EXPECT_EQ (table[i].cursor, nullptr);
            EXPECT_EQ (table[i].mode, ReadMode::silence);
            table[i].srcModule = size; // written through, to find overlaps below
        }
        spans.emplace_back (reinterpret_cast<const char*> (table), reinterpret_cast<const char*> (table + size));
    }
    // Pairwise check that no two tables share any byte.
    for (size_t a = 0; a < spans.size(); ++a)
        for (size_t b = a + 1; b < spans.size(); ++b)
            EXPECT_TRUE (spans[a].second <= spans[b].first || spans[b].second <= spans[a].first) << a << " " << b;

    // Small tables made one after another are neighbours, so preparing walks compact memory.
    EXPECT_EQ (spans[1].first, spans[0].second);
    EXPECT_EQ (spans[2].first, spans[1].second);
    // The 3000-port table is not checked as a neighbour of the tables beside it; the two small
    // tables after it are.
    EXPECT_EQ (spans[5].first, spans[4].second);
    // Asking for zero ports gives nullptr.
    EXPECT_EQ (engine.makePortTable<OutputPort> (0), nullptr);

    // Ports made without an engine get a table of their own.
    InputPorts detached;
    // With nullptr for the engine, init still succeeds and both ports start unconnected.
    ASSERT_TRUE (detached.init (nullptr, 2));
    EXPECT_FALSE (detached.isConnected (0));
    EXPECT_FALSE (detached.isConnected (1));
}
