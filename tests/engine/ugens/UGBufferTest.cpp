/*
 * Tests the buffer that brings a host input into the graph. HostInputRig routes host input 0 into
 * a UGBuffer at index 1 of the input chain. It connects that buffer to a module at index 2 of the
 * output chain, which is routed to host output 0, and starts the engine only after this set-up.
 * run hands one input channel and one output channel to process, along with a list of events. With
 * the silence check on, an all-zero block, including -0.0, is flagged zero, and that flag reaches
 * the output module; the samples themselves pass through unchanged.
 */
#include "engine/ugens/UGBuffer.h"

#include "tests/engine/ugens/UGTestSupport.h"

using namespace ugtest;

namespace
{
/** A UGBuffer fed by host input 0 in the input chain, copied to host output 0. */
struct HostInputRig
{
    AudioEngine engine;
    // Host output 0 is written here; the tests run 16 or 32 samples, within its 256.
    std::vector<float> output = std::vector<float> (256, 0.0f);

    HostInputRig()
    {
        engine.setSampleRate (44100.0f);
        engine.addModule (6, chain::input, 1);
        engine.setNumInputs (1);
        engine.routeInput (0, 1, 0);
        engine.setInputEnabled (0, true);
        engine.addModule (5, chain::output, 2);
        engine.connect (chain::input, 1, 0, chain::output, 2, 0);
        engine.setNumOutputs (1);
        engine.routeOutput (0, 2, 0);
        engine.setOutputEnabled (0, true);
        engine.start();
    }

    Module* buffer() const { return engine.getModule (chain::input, 1); }

    void run (const std::vector<float>& input, const std::vector<EngineEvent>& events = {})
    {
        const float* in[] = { input.data() };
        float* out[] = { output.data() };
        engine.process (in, out, static_cast<int> (input.size()), events.data(), static_cast<int> (events.size()),
                        false);
    }
};
} // namespace

TEST (UGBuffer, SilenceCheckFlagsAllZeroSubBlocks)
{
    struct Case
    {
        const char* name;
        bool check;
        float odd;
        bool zero;
    };
    // A single odd sample at index 9 among zeros: -0.0 still counts as silence and 1e-30 does not.
    // With the check off, no block is flagged.
    const Case cases[] = {
        { "negative zero counts as silence", true, -0.0f, true },
        { "a tiny value does not", true, 1e-30f, false },
        { "without the check nothing is flagged", false, 0.0f, false },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        HostInputRig rig;
        std::vector<float> input (16, 0.0f);
        input[9] = c.odd;
        rig.run (input, { makeSilenceCheckEvent (c.check).toInputChain (1) });
        EXPECT_EQ (rig.buffer()->getOutput (0).zero, c.zero);
        EXPECT_EQ (flagsOf (rig.engine.getModule (chain::output, 2)).zero, c.zero);
        // The buffer's output is not flagged changing in any case.
        EXPECT_FALSE (rig.buffer()->getOutput (0).changing);
        EXPECT_EQ (rig.output[9], c.odd);
    }
}

TEST (UGBuffer, HostSamplesReachTheGraph)
{
    HostInputRig rig;
    // A ramp from 0 rising by 0.01: only the first sample is 0, so the block gets no flags and
    // passes through exactly.
    const auto input = makeSignal (32, [] (int i) { return 0.01f * static_cast<float> (i); });
    rig.run (input, { makeSilenceCheckEvent (true).toInputChain (1) });
    EXPECT_EQ (std::vector<float> (rig.output.begin(), rig.output.begin() + 32), input);
    EXPECT_EQ (flagsOf (rig.buffer()), noFlags);
}
