/*
 * Builds a graph from the product modules: a pitch tracker on the input chain, and on the output
 * chain a note ratio, a shift module, balance, a stereo filter and a sync-time quantiser, each fed
 * by constant sources. The test then checks that the engine allocates nothing while it processes.
 * It covers both 44.1 kHz and 48 kHz, blocks of 512 and of 37 samples, every message these modules
 * take, and a reset request, all measured after 50 warm-up blocks.
 */
#include "engine/graph/AudioEngine.h"
#include "processor/modules/ProductModules.h"
#include "tests/engine/TestModules.h"
#include "tests/engine/alloc/AllocationCounter.h"

#include <gtest/gtest.h>

#include <vector>

using namespace testing_modules;

namespace
{
// Input chain: host input at 1 and 2, the tracker at 3. Output chain: the scale ratio, a shift
// module driven by it, balance, filter and a sync-time quantiser, with constant sources.
struct ProductGraph
{
    // The constructor registers the module types, wires the graph, routes it and starts it before
    // any block is processed.
    AudioEngine engine;

    explicit ProductGraph (float rate)
    {
        registerTestModules (engine);
        registerProductModules (engine);
        engine.setSampleRate (rate);

        engine.addModule (hostInputType, chain::input, 1);
        engine.addModule (hostInputType, chain::input, 2);
        engine.addModule (productModule::pitchGuess, chain::input, 3);
        // The left host input, at index 1, feeds the tracker's first input.
        engine.connect (chain::input, 1, 0, chain::input, 3, 0);

        constexpr int out = chain::output;
        engine.addModule (productModule::noteRatio, out, 4);
        engine.connect (chain::input, 3, 0, out, 4, 0);
        source (5, 300.0f);
        source (6, 0.6f);
        engine.addModule (productModule::shift, out, 7);
        // The setting and the sample rate are applied while the graph is built, outside the
        // counted blocks.
        engine.applyModuleSetting (out, 7, { settingMaxDelayMs, 4210 });
        engine.getModule (out, 7)->setSampleRate (rate);
        engine.connect (chain::input, 1, 0, out, 7, 0);
        engine.connect (chain::input, 2, 0, out, 7, 1);
        // The shift module's inputs 0 and 1 take the stereo audio, input 2 the 300 constant, input
        // 3 the note ratio and input 4 the 0.6 constant.
        engine.connect (out, 5, 0, out, 7, 2);
        engine.connect (out, 4, 0, out, 7, 3);
        engine.connect (out, 6, 0, out, 7, 4);
        source (9, 0.3f);
        engine.addModule (productModule::balance, out, 8);
        engine.connect (out, 7, 0, out, 8, 0);
        engine.connect (out, 7, 1, out, 8, 1);
        engine.connect (out, 9, 0, out, 8, 2);
        source (11, 0.2f);
        source (12, 0.7f);
        engine.addModule (productModule::stereoSatFilter, out, 10);
        engine.connect (out, 8, 0, out, 10, 0);
        engine.connect (out, 8, 1, out, 10, 1);
        engine.connect (out, 11, 0, out, 10, 2);
        engine.connect (out, 12, 0, out, 10, 3);
        source (14, 125.0f);
        source (15, 0.52f);
        engine.addModule (productModule::syncTimeQuantizer, out, 13);
        engine.connect (out, 14, 0, out, 13, 0);
        engine.connect (out, 15, 0, out, 13, 1);

        engine.setNumInputs (2);
        // Outputs 0 and 1 carry the filter's stereo pair, and output 2 carries the quantiser's
        // output.
        engine.setNumOutputs (3);
        for (int i = 0; i < 2; ++i)
        {
            engine.routeInput (i, 1 + i, 0);
            engine.setInputEnabled (i, true);
            engine.routeOutput (i, 10, i);
            engine.setOutputEnabled (i, true);
        }
        engine.routeOutput (2, 13, 0);
        engine.setOutputEnabled (2, true);
        engine.start();
    }

    void source (int index, float value)
    {
        engine.addModule (sourceType, chain::output, index);
        // A value event addressed to the source's index on the output chain sets the constant the
        // source produces.
        engine.applyEvent (EngineEvent (EngineEvent::value).toOutputChain (index).withFloat (value));
    }
};

// Builds an event of the given type for an output-chain module, to be delivered at the given
// sample time within a block.
EngineEvent to (int32_t type, int module, int time) { return EngineEvent (type).toOutputChain (module).atTime (time); }

TEST (ProductAllocation, ANormalBlockAllocatesNothing)
{
    for (const float rate : { 44100.0f, 48000.0f })
    {
        SCOPED_TRACE (rate);
        ProductGraph graph (rate);
        std::vector<float> left (512), right (512), o0 (512), o1 (512), o2 (512);
        for (size_t i = 0; i < left.size(); ++i)
        {
            // A square wave with a period of 100 samples at 0.5, with the right channel inverted.
            left[i] = 0.5f * static_cast<float> ((i % 100) < 50 ? 1 : -1);
            right[i] = -left[i];
        }
        const float* ins[] = { left.data(), right.data() };
        float* outs[] = { o0.data(), o1.data(), o2.data() };

        // Every message the modules take, at times spread over the block.
        std::vector<EngineEvent> events {
            to (productMessage::shiftMode, 7, 10).withInt (1),
            to (productMessage::grainSize, 7, 20).withFloat (45.0f),
            to (productMessage::grainRange, 7, 30).withFloat (20.0f),
            to (productMessage::grainShape, 7, 40).withFloat (30.0f),
            to (productMessage::modulationOn, 7, 50).withInt (1),
            to (productMessage::modulationDepth, 7, 60).withFloat (200.0f),
            to (productMessage::shiftMode, 7, 300).withInt (2),
            to (productMessage::key, 4, 70).withInt (5),
            to (productMessage::scaleMode, 4, 80).withInt (3),
            to (productMessage::diatonicInterval, 4, 90).withInt (11),
            to (productMessage::historyLength, 4, 100).withInt (4),
            EngineEvent (productMessage::historyLength).toInputChain (3).atTime (110).withInt (6),
            to (productMessage::monoHost, 8, 120).withInt (1),
            to (productMessage::monoHost, 8, 400).withInt (0),
            to (EngineEvent::filterType, 10, 130).withInt (1),
            to (EngineEvent::filterType, 10, 450).withInt (2),
            to (productMessage::syncGrid, 13, 140).withFloat (0.0625f),
            to (productMessage::shiftMode, 7, 500).withInt (0),
        };

        // 50 uncounted blocks of 512 samples, 25600 samples in all, before anything is counted.
        for (int block = 0; block < 50; ++block)
            graph.engine.process (ins, outs, 512, nullptr, 0, false);

        const long allocations = allocation_counter::countDuring ([&] {
            for (int block = 0; block < 40; ++block)
            {
                // The reset is requested inside the counted span, so the reset path must also run
                // without allocating.
                if (block == 20)
                    graph.engine.requestReset();
                // Events are sent only on every third block, so blocks 0, 6, 12 and so on get them
                // with 512 samples, while blocks 3, 9, 15 and so on get the same list, with times
                // up to 500, in a block of only 37 samples.
                const int n = block % 2 == 0 ? 512 : 37;
                graph.engine.process (ins, outs, n, events.data(),
                                      block % 3 == 0 ? static_cast<int> (events.size()) : 0, false);
            }
        });
        EXPECT_EQ (allocations, 0);
        // A nonzero first sample shows that audio reached output 0, so the counted blocks were not
        // silent no-ops.
        EXPECT_NE (o0[0], 0.0f);
    }
}
} // namespace
