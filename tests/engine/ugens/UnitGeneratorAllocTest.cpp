// Runs a graph holding one of every basic unit generator through many blocks, with events and with
// inputs switching between silent, constant and per-sample, and counts every call of the global
// operator new while the engine processes.

#include "engine/graph/AudioEngine.h"
#include "engine/graph/Module.h"
#include "engine/ugens/UGDbgDump.h"
#include "tests/engine/EngineHarness.h"
#include "tests/engine/alloc/AllocationCounter.h"
#include "tests/support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <unistd.h>

namespace
{
using testing_modules::TestSignal;
namespace fs = std::filesystem;

// Factory type ids of the unit generators in the graph; each id also fixes the module's index
// through at().
enum Type : int
{
    dbgDump = 0,
    inertia = 1,
    adsr = 2,
    fadeIn = 3,
    fadeOut = 4,
    copy = 5,
    buffer = 6,
    multiply = 7,
    smoother = 8,
    noise = 9,
    constant = 10,
    add = 11,
    add4 = 12,
    subtract = 13,
    divide = 14,
    crossfade = 15,
    phasorHz = 16,
    phasorTuned = 17,
    phasorTempo = 18,
    mixer = 21,
    wrap = 23,
    sampleAndHold = 25,
    bounds = 26,
    lfo = 27,
    state = 29,
    chainState = 30,
    compare = 31,
    selectIn = 32,
    levelMeter = 33
};

/** The graph: signals at 100 to 102, each unit generator at index 1 + its type id, all summed by
    the mixer at 200, which the host output reads. */
class AllUnitGenerators
{
public:
    // Builds and starts the graph: three test signals, every unit generator, the mixer at 200 that
    // sums them, and a buffer in the input chain fed from host input 0.
    AllUnitGenerators()
    {
        engine.registerModuleType (testing_modules::signalType,
                                   [] { return std::unique_ptr<Module> (new TestSignal()); });
        engine.setSampleRate (48000.0f);

        for (int i = 0; i < 3; ++i)
        {
            engine.addModule (testing_modules::signalType, chain::output, 100 + i);
            signals[i] = static_cast<TestSignal*> (engine.getModule (chain::output, 100 + i));
            // Each signal holds 1024 samples of a sine of amplitude 1.5 whose frequency grows with
            // i + 1, more than the largest block of 1000.
            for (int k = 0; k < 1024; ++k)
                signals[i]->signal.push_back (std::sin (0.01f * static_cast<float> (k * (i + 1))) * 1.5f);
        }

        // The buffer and the mixer are left out of this list: the buffer goes into the input chain
        // and the mixer sits at index 200.
        const int types[] = { dbgDump,   inertia,  adsr,        fadeIn,      fadeOut,  copy,          multiply,
                              smoother,  noise,    constant,    add,         add4,     subtract,      divide,
                              crossfade, phasorHz, phasorTuned, phasorTempo, wrap,     sampleAndHold, bounds,
                              lfo,       state,    chainState,  compare,     selectIn, levelMeter };
        for (const int t : types)
            engine.addModule (t, chain::output, at (t));
        engine.addModule (mixer, chain::output, 200);

        // Inputs: every input of every unit generator reads one of the three signals.
        for (const int t : types)
        {
            auto* m = engine.getModule (chain::output, at (t));
            for (int i = 0; i < m->getNumInputs(); ++i)
                engine.connect (chain::output, 100 + (t + i) % 3, 0, chain::output, at (t), i);
        }
        // The LFO reads the phasor, and one adder sits on a feedback cycle of its own.
        engine.connect (chain::output, at (phasorHz), 0, chain::output, at (lfo), 0);
        // Input 1 of the adder takes the adder's own output, so the processing order has to deal
        // with a cycle.
        engine.connect (chain::output, at (add), 0, chain::output, at (add), 1);

        // Mixer inputs are handed out in order; modules without outputs, such as the dump and the
        // level meter, take none, and the buffer takes the next one after all the unit generators.
        int mixerInput = 0;
        for (const int t : types)
            if (engine.getModule (chain::output, at (t))->getNumOutputs() > 0)
                engine.connect (chain::output, at (t), 0, chain::output, 200, mixerInput++);

        // Host audio enters through a buffer in the input chain.
        engine.addModule (buffer, chain::input, at (buffer));
        engine.setNumInputs (1);
        engine.routeInput (0, at (buffer), 0);
        engine.setInputEnabled (0, true);
        engine.connect (chain::input, at (buffer), 0, chain::output, 200, mixerInput++);

        engine.setNumOutputs (1);
        engine.routeOutput (0, 200, 0);
        engine.setOutputEnabled (0, true);
        engine.start();
        // makeEvents queues 33 events per block, which fits in this reserved capacity.
        events.reserve (64);
    }

    static int at (int type) { return 1 + type; }

    /** Queues the events of block b: gates, values, shapes and modes that change every block. */
    void makeEvents (int b)
    {
        events.clear();
        // The gate is on in blocks whose number mod 4 is 0 or 1, so it opens and closes every two
        // blocks; block 5 gives 5 % 4 = 1, which is on.
        const bool on = b % 4 < 2;
        const auto to = [this] (EngineEvent e, int type, int time) {
            events.push_back (e.toOutputChain (at (type)).atTime (time));
        };
        to (makeGateEvent (on), adsr, 3);
        to (makeGateEvent (on), fadeIn, 0);
        to (makeGateEvent (on), fadeOut, 5);
        to (makeAttackTimeEvent (1.0f + static_cast<float> (b % 3)), adsr, 0);
        to (makeDecayTimeEvent (static_cast<float> (b % 2)), adsr, 0);
        to (makeSustainLevelEvent (0.25f * static_cast<float> (b % 3)), adsr, 1);
        to (makeReleaseTimeEvent (2.0f), adsr, 0);
        to (makeGateOptionBEvent (b % 5 == 0), adsr, 0);
        to (makeValueEvent (b % 3 == 0 ? 0.0f : 1.5f), inertia, 7);
        to (makeRiseTimeEvent (static_cast<float> (b % 3)), inertia, 0);
        to (makeTimeModeEvent (b % 2), inertia, 0);
        to (makeSmoothingEvent (0.1f), smoother, 0);
        to (makeSmoothingEvent (0.5f), state, 0);
        // These ten modules get one shared value that alternates between 0 and 0.75 from block to
        // block.
        for (const int t :
             { add, subtract, multiply, divide, constant, wrap, crossfade, selectIn, sampleAndHold, compare })
            to (makeValueEvent (b % 2 == 0 ? 0.0f : 0.75f), t, 2);
        to (makeCompareModeEvent (b % 7), compare, 0);
        to (makeUpperBoundEvent (0.5f), bounds, 0);
        to (makeLowerBoundEvent (b % 2 == 0 ? -0.5f : 0.2f), bounds, 0);
        to (makeWaveformEvent (b % 5), lfo, 4);
        to (makeSyncNumeratorEvent (b % 4), phasorTempo, 0);
        to (makeResyncModeEvent (b % 2), phasorTempo, 0);
        to (makeNoiseFlagEvent (b % 2 == 0), noise, 0);
        to (makeDumpModeEvent (b % 4), dbgDump, 0);
        to (makeClearOutputsEvent(), copy, 6);
        events.push_back (makeRefreshEvent().atTime (9));
    }

    void setSignalFlags (int b)
    {
        // Offsetting by i puts the three signals in different states in every block: at b = 1,
        // signal 100 is changing, 101 is constant and 102 is zero.
        const TestSignal::Flags cycle[] = { TestSignal::Flags::perSample, TestSignal::Flags::changing,
                                            TestSignal::Flags::constant, TestSignal::Flags::zero };
        for (int i = 0; i < 3; ++i)
        {
            signals[i]->flags = cycle[(b + i) % 4];
            // The position goes back to 0 before each block; the largest block, 1000 samples,
            // stays within the 1024 samples written.
            signals[i]->position = 0;
        }
    }

    void process (int n)
    {
        // One host input and one host output, each a 1024-float array, so n must stay at or below
        // 1024.
        const float* in[] = { input };
        float* out[] = { output };
        engine.process (in, out, n, events.data(), static_cast<int> (events.size()), false);
    }

    AudioEngine engine;
    TestSignal* signals[3] = {};
    std::vector<EngineEvent> events;
    float input[1024] = {};
    float output[1024] = {};
};

class UnitGeneratorAllocTest : public ::testing::Test
{
protected:
    // A temporary folder for the dump module's file; SetUp checks it before making it the default
    // dump folder.
    TemporaryFolder made { "ugens-alloc" };
    fs::path dir = made.path();

    void SetUp() override
    {
        ASSERT_TRUE (made.isValid());
        UGDbgDump::setDefaultFolder (dir.string());
    }
    // The default folder is static, so it is cleared here before the temporary folder is
    // destroyed.
    void TearDown() override { UGDbgDump::setDefaultFolder ({}); }
};
} // namespace

TEST_F (UnitGeneratorAllocTest, ProcessingAllocatesNothing)
{
    AllUnitGenerators graph;
    for (int i = 0; i < 1024; ++i)
        graph.input[i] = i % 64 < 32 ? 0.0f : 0.3f;

    // The first block opens the dump file and builds the processing order.
    graph.makeEvents (0);
    graph.process (256);

    // Block sizes are picked by b % 9 and include odd lengths such as 1, 7 and 13; b = 6 gives
    // 1000.
    const int sizes[] = { 64, 128, 512, 1, 13, 256, 1000, 7, 300 };
    long total = 0;
    for (int b = 1; b < 120; ++b)
    {
        graph.makeEvents (b);
        graph.setSignalFlags (b);
        graph.engine.setTempo (b % 2 == 0 ? 120.0f : 121.0f);
        graph.engine.setPlaying (b % 6 < 3, false);
        graph.engine.setPpqPosition (0.1 * b);
        // A reset is requested on blocks 17, 34, 51, 68, 85, 102 and 119, so processing after a
        // reset is counted too.
        if (b % 17 == 0)
            graph.engine.requestReset();

        // Only the process call is counted; building events, setting flags and changing the
        // transport all happen outside it.
        const long allocations = allocation_counter::countDuring ([&] { graph.process (sizes[b % 9]); });
        total += allocations;
        EXPECT_EQ (allocations, 0) << "block " << b;
    }
    EXPECT_EQ (total, 0);
    EXPECT_TRUE (fs::exists (dir / "dbgdump1.wav"));
}
