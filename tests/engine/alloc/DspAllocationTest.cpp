/*
 * Drives engine modules and standalone DSP classes through their per-block work and asserts that
 * none of it allocates. The first test builds a chain of output-chain modules fed by two host
 * inputs and a constant source. One uncounted setup block sends the initial values, and then
 * twenty counted blocks of alternating length carry timed events. The second test runs a resampler
 * into a pitch tracker and changes transposer settings inside the count. It then checks that the
 * tracker found the 220 Hz tone, so the counted code did real work.
 */
#include "engine/dsp/PitchTracker.h"
#include "engine/dsp/PolyphaseResampler.h"
#include "engine/dsp/ScaleTransposer.h"
#include "engine/graph/AudioEngine.h"
#include "tests/engine/TestModules.h"
#include "tests/engine/alloc/AllocationCounter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using namespace testing_modules;

TEST (DspAllocation, DelayFilterAndPanBlocksAllocateNothing)
{
    AudioEngine engine;
    registerTestModules (engine);
    engine.addModule (hostInputType, chain::input, 1);
    engine.addModule (hostInputType, chain::input, 2);

    // signal -> delay -> echo -> resonant filter -> one-pole -> pan -> widen, with per-sample
    // and constant controls.
    engine.addModule (19, chain::output, 1);
    engine.addModule (20, chain::output, 2);
    engine.addModule (24, chain::output, 3);
    engine.addModule (34, chain::output, 4);
    engine.addModule (22, chain::output, 5);
    engine.addModule (28, chain::output, 6);
    engine.addModule (sourceType, chain::output, 10);
    // Host input 0 reaches module 1 as its first input, and host input 1, the control ramp,
    // reaches it as its second.
    engine.connect (chain::input, 1, 0, chain::output, 1, 0);
    engine.connect (chain::input, 2, 0, chain::output, 1, 1);
    engine.connect (chain::output, 1, 0, chain::output, 2, 0);
    // Source module 10 supplies a constant third input to modules 2 and 3; the setup block sets
    // its value to 0.4.
    engine.connect (chain::output, 10, 0, chain::output, 2, 2);
    engine.connect (chain::output, 2, 0, chain::output, 3, 0);
    engine.connect (chain::input, 2, 0, chain::output, 3, 1);
    engine.connect (chain::output, 10, 0, chain::output, 3, 2);
    engine.connect (chain::output, 3, 0, chain::output, 4, 0);
    engine.connect (chain::output, 4, 0, chain::output, 5, 0);
    engine.connect (chain::input, 2, 0, chain::output, 5, 1);
    engine.connect (chain::output, 5, 0, chain::output, 6, 0);
    engine.connect (chain::output, 5, 1, chain::output, 6, 1);
    // Maximum delay lengths are set before start(), so any sizing they cause happens outside the
    // counted blocks.
    engine.applyModuleSetting (chain::output, 1, { settingMaxDelayMs, 200 });
    engine.applyModuleSetting (chain::output, 2, { settingMaxDelayMs, 200 });
    engine.setNumInputs (2);
    engine.setNumOutputs (2);
    engine.routeInput (0, 1, 0);
    engine.routeInput (1, 2, 0);
    engine.routeOutput (0, 6, 0);
    engine.routeOutput (1, 6, 1);
    for (int i = 0; i < 2; ++i)
    {
        engine.setInputEnabled (i, true);
        engine.setOutputEnabled (i, true);
    }
    engine.setSampleRate (48000.0f);
    engine.start();

    // The signal is a sine advancing 0.05 radians per sample, and the control ramps from 0.2 at
    // sample 0 to 0.711 at sample 511.
    std::vector<float> signal (512), control (512), left (512), right (512);
    for (size_t i = 0; i < 512; ++i)
    {
        signal[i] = std::sin (0.05f * static_cast<float> (i));
        control[i] = 0.2f + 0.001f * static_cast<float> (i);
    }
    const float* ins[2] = { signal.data(), control.data() };
    float* outs[2] = { left.data(), right.data() };

    std::vector<EngineEvent> setup {
        makeValueEvent (0.4f).toOutputChain (10),  makeValueEvent (20.0f).toOutputChain (1),
        makeValueEvent (30.0f).toOutputChain (2),  makeFilterTypeEvent (2).toOutputChain (3),
        makeFilterTypeEvent (1).toOutputChain (4), makeValueEvent (1.5f).toOutputChain (6)
    };
    // This first block sends the initial values and filter types and is not counted, so first-use
    // work in it does not fail the test.
    engine.process (ins, outs, 512, setup.data(), static_cast<int> (setup.size()), false);

    std::vector<EngineEvent> blockEvents { makeValueEvent (25.0f).toOutputChain (1).atTime (100),
                                           makeFilterTypeEvent (3).toOutputChain (4).atTime (200),
                                           makeValueEvent (0.3f).toOutputChain (5).atTime (300) };
    // Blocks alternate between 512 and 37 samples. In the 37-sample blocks, all three event times
    // (100, 200, 300) lie past the block's length.
    const long allocations = allocation_counter::countDuring ([&] {
        for (int block = 0; block < 20; ++block)
            engine.process (ins, outs, block % 2 == 0 ? 512 : 37, blockEvents.data(),
                            static_cast<int> (blockEvents.size()), false);
    });
    EXPECT_EQ (allocations, 0);
    // A non-zero first output sample shows that the graph actually produced sound while being
    // counted.
    EXPECT_NE (left[0], 0.0f);
}

TEST (DspAllocation, TrackerResamplerAndTransposerAllocateNothing)
{
    PitchTracker tracker (44100.0f, 1024, 1024, 14);
    PolyphaseResampler resampler;
    resampler.setRates (48000, 44100, 32);
    ScaleTransposer transposer;

    std::vector<float> input (4800), analysis (256);
    // This is 4800 samples at 48 kHz, 0.1 s of a 220 Hz sine at amplitude 0.5.
    for (size_t i = 0; i < input.size(); ++i)
        input[i] = 0.5f * std::sin (2.0f * 3.1415927f * 220.0f * static_cast<float> (i) / 48000.0f);

    float last = 0.0f;
    const long allocations = allocation_counter::countDuring ([&] {
        resampler.setInput (input.data());
        resampler.setNumInputSamples (static_cast<int> (input.size()));
        // The loop runs until the resampler has consumed all input. The tracker is fed only when
        // the 256-sample output window has been filled completely, so a final partial window is
        // never analysed.
        while (resampler.getNumInputSamples() > 0)
        {
            resampler.setOutput (analysis.data());
            resampler.setNumOutputSamples (256);
            resampler.process();
            if (resampler.getNumOutputSamples() == 0)
                last = tracker.process (256, analysis.data());
        }
        // Changing the history length and resetting are also inside the count, so they must reuse
        // existing storage.
        tracker.setHistoryLength (8);
        tracker.reset();
        // Twelve keys also walk the mode through key % 10 and the interval arguments through key %
        // 8 and key % 2.
        for (int key = 0; key < 12; ++key)
        {
            transposer.setKey (key);
            transposer.setMode (key % 10);
            transposer.setInterval (key % 8, key % 2);
        }
    });
    EXPECT_EQ (allocations, 0);
    // A 1 Hz tolerance on the last estimate confirms that the tracker locked onto the 220 Hz
    // input.
    EXPECT_NEAR (last, 220.0f, 1.0f);
}
