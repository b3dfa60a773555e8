/*
 * Tests a mixer that adds the inputs connected to any of its ports sample by sample, with port
 * numbers up to 31 in use. Zero-flagged inputs contribute nothing, constant inputs are added as
 * one value to every sample, and sums run in input-port order so float rounding matches a
 * left-to-right scalar sum. Even an all-silent or all-constant mix is not reported as constant.
 */
#include "engine/ugens/UGMixer.h"

#include "tests/engine/ugens/UGTestSupport.h"

using namespace ugtest;
using testing_modules::EngineHarness;

TEST (UGMixer, AllSilentIsZeroAndStillMarkedChanging)
{
    EngineHarness h;
    h.addSignal (40, {}, Flags::zero);
    auto* mix = addUG<UGMixer> (h, 21, 2);
    h.connect (40, 0, 2, 5);
    h.listenTo (2, 0);
    EXPECT_EQ (h.render (8), std::vector<float> (8, 0.0f));
    // No input carries signal, yet the output reports all three flags set.
    EXPECT_EQ (flagsOf (mix), (PortFlags { true, true, true }));
}

TEST (UGMixer, SumsOnlyTheInputsThatAreNotSilent)
{
    // Values run from -0.4 up to 0.7 across the 12 samples.
    const auto signal = makeSignal (12, [] (int i) { return 0.1f * static_cast<float> (i) - 0.4f; });
    EngineHarness h;
    h.addSignal (40, { 0.25f }, Flags::constant);
    h.addSignal (41, signal, Flags::changing);
    h.addSignal (42, {}, Flags::zero);
    auto* mix = addUG<UGMixer> (h, 21, 2);
    h.connect (40, 0, 2, 3);
    h.connect (41, 0, 2, 17);
    h.connect (42, 0, 2, 0);
    h.listenTo (2, 0);
    const auto out = h.render (12);
    for (size_t i = 0; i < out.size(); ++i)
        EXPECT_EQ (out[i], 0.25f + signal[i]);
    EXPECT_EQ (flagsOf (mix), changingFlags);
}

TEST (UGMixer, ConstantInputsStillGiveAFullBuffer)
{
    EngineHarness h;
    h.addSignal (40, { 0.5f }, Flags::constant);
    h.addSignal (41, { -0.125f }, Flags::constant);
    auto* mix = addUG<UGMixer> (h, 21, 2);
    h.connect (40, 0, 2, 0);
    h.connect (41, 0, 2, 31);
    h.listenTo (2, 0);
    // 0.5 + (-0.125) = 0.375 in every one of the 7 samples.
    EXPECT_EQ (h.render (7), std::vector<float> (7, 0.375f));
    EXPECT_FALSE (flagsOf (mix).constant);
    // The stored buffer itself must hold the sum up to its last rendered sample, not just a single
    // constant value.
    EXPECT_EQ (mix->getOutputBuffer (0)[6], 0.375f);
}

TEST (UGMixer, EveryCountSumsInInputOrder)
{
    // Terms whose float sum depends on the order: each input adds 1e8, -1e8 or a small value.
    for (const int count : { 1, 2, 3, 5, 8, 13, 31, 32 })
    {
        SCOPED_TRACE (count);
        EngineHarness h;
        auto* mix = addUG<UGMixer> (h, 21, 2);
        std::vector<std::vector<float>> signals;
        for (int k = 0; k < count; ++k)
        {
            // Inputs alternate +1e8, -1e8 and 0.37. At 1e8 a float's spacing is 8, so the small
            // per-sample offsets survive or vanish depending on the order of additions.
            const float scale = k % 3 == 0 ? 1e8f : (k % 3 == 1 ? -1e8f : 0.37f);
            signals.push_back (
                makeSignal (21, [scale, k] (int i) { return scale + static_cast<float> (i * (k + 1)); }));
            h.addSignal (100 + k, signals.back());
            // Input k goes to port k, so port order is creation order.
            h.connect (100 + k, 0, 2, k);
        }
        h.listenTo (2, 0);
        const auto out = h.render (21);
        for (size_t i = 0; i < out.size(); ++i)
        {
            // The reference adds left to right from input 0, the order the mixer must follow.
            float expected = signals[0][i];
            for (size_t k = 1; k < signals.size(); ++k)
                expected += signals[k][i];
            ASSERT_EQ (out[i], expected) << "sample " << i;
        }
        EXPECT_EQ (flagsOf (mix), changingFlags);
    }
}

TEST (UGMixer, EverySimdLevelGivesTheScalarSums)
{
    // Per-sample and constant inputs mixed (a constant one is added as a constant).
    expectEverySimdLevelGivesTheScalarBits ([] (EngineHarness& h) {
        addUG<UGMixer> (h, 21, 40);
        for (int i = 0; i < 6; ++i)
        {
            // Inputs 1 and 4 are constants, 1.25 and 4.25. The other four are 700-sample noise
            // signals, each with its own seed.
            const bool changing = i % 3 != 1;
            h.addSignal (1 + i,
                         changing ? edgyNoise (700, 11u + static_cast<unsigned> (i))
                                  : std::vector<float> { 0.25f + static_cast<float> (i) },
                         changing ? Flags::perSample : Flags::constant);
            h.connect (1 + i, 0, 40, i);
        }
        h.listenTo (40, 0);
    });
}
