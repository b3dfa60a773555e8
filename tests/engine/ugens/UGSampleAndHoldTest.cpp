#include "engine/ugens/UGSampleAndHold.h"

#include "engine/simd/SimdLevel.h"
#include "tests/engine/ugens/UGTestSupport.h"

#include <algorithm>
#include <vector>

using namespace ugtest;
using testing_modules::EngineHarness;
using testing_modules::TestSignal;

namespace
{
struct HoldRig
{
    EngineHarness h;
    TestSignal* signal = nullptr;
    TestSignal* trigger = nullptr;
    UGSampleAndHold* hold = nullptr;

    explicit HoldRig (float threshold)
    {
        signal = h.addSignal (1, {});
        trigger = h.addSignal (3, {});
        hold = addUG<UGSampleAndHold> (h, 25, 2);
        h.connect (1, 0, 2, 0);
        h.connect (3, 0, 2, 1);
        h.listenTo (2, 0);
        h.send (makeValueEvent (threshold).toOutputChain (2));
    }

    void feed (std::vector<float> s, Flags sf, std::vector<float> t, Flags tf)
    {
        signal->signal = std::move (s);
        signal->flags = sf;
        signal->position = 0;
        trigger->signal = std::move (t);
        trigger->flags = tf;
        trigger->position = 0;
    }
};
} // namespace

TEST (UGSampleAndHold, SamplesOnlyWhenTheTriggerRisesThroughTheThreshold)
{
    HoldRig r (0.5f);
    r.feed ({ 10, 11, 12, 13, 14, 15 }, Flags::perSample, { 0.2f, 0.5f, 0.7f, 0.9f, 0.3f, 0.6f }, Flags::changing);
    EXPECT_EQ (r.h.render (6), (std::vector<float> { 0, 0, 12, 12, 12, 15 }));
    EXPECT_EQ (flagsOf (r.hold), changingFlags);
}

TEST (UGSampleAndHold, AConstantTriggerHoldsEvenAcrossTheThreshold)
{
    HoldRig r (0.5f);
    r.feed ({ 1, 2, 3, 4 }, Flags::perSample, { 0.9f, 0.1f, 0.1f, 0.1f }, Flags::perSample);
    EXPECT_EQ (r.h.render (4), (std::vector<float> { 1, 1, 1, 1 }));

    // The trigger now lies above the threshold and lay below it: still no sampling.
    r.feed ({ 7, 8 }, Flags::perSample, { 0.9f }, Flags::constant);
    EXPECT_EQ (r.h.render (4), std::vector<float> (4, 1.0f));
    EXPECT_EQ (flagsOf (r.hold), constantFlags);
}

TEST (UGSampleAndHold, ResetKeepsTheHeldValueAndDeactivationClearsIt)
{
    HoldRig r (0.2f);
    r.feed ({ 5, 5, 5, 5 }, Flags::perSample, { 0.9f, 0.9f, 0.9f, 0.9f }, Flags::perSample);
    EXPECT_EQ (r.h.render (4), std::vector<float> (4, 5.0f));

    r.feed ({ 7, 7, 7, 7 }, Flags::perSample, { 0.9f, 0.9f, 0.9f, 0.9f }, Flags::perSample);
    r.h.engine.requestReset();
    EXPECT_EQ (r.h.render (4), std::vector<float> (4, 5.0f));

    // With the previous trigger back at 0 a trigger above a threshold of at least 0 samples at once.
    r.hold->deactivate();
    r.feed ({ 8, 8, 8, 8 }, Flags::perSample, { 0.9f, 0.9f, 0.9f, 0.9f }, Flags::perSample);
    EXPECT_EQ (r.h.render (4), std::vector<float> (4, 8.0f));
}

TEST (UGSampleAndHold, SilentSignalAndNothingHeldIsZero)
{
    HoldRig r (0.5f);
    r.feed ({}, Flags::zero, { 0.9f, 0.1f }, Flags::changing);
    r.h.render (2);
    EXPECT_EQ (flagsOf (r.hold), zeroFlags);
    // A tick samples whatever the flags.
    r.feed ({ 3.0f }, Flags::constant, { 0.9f }, Flags::constant);
    r.h.render (1);
    r.hold->deactivate();
    EXPECT_EQ (tickSamples (r.hold, 1)[0], 3.0f);
}

TEST (UGSampleAndHold, EveryBlockLengthHoldsWhatSampleBySampleHolds)
{
    // Rises on every position of a group of four, two in a row, touches of the threshold and a
    // trigger that starts above it; then rises far apart, with long stretches below and above
    // the threshold between them and one on every position of a group of sixteen; a changing
    // and a constant signal; the rises looked for four and sixteen samples at a time.
    std::vector<float> signal, dense, sparse;
    unsigned seed = 17;
    for (int i = 0; i < 700; ++i)
    {
        seed = seed * 1664525u + 1013904223u;
        signal.push_back (static_cast<float> (seed >> 8) / 16777216.0f - 0.5f);
        const unsigned r = (seed >> 4) % 8;
        dense.push_back (r == 0 ? 0.5f : (r < 4 ? 0.9f : 0.1f));
        const int phase = i % 53;
        sparse.push_back (phase < 20 + i / 53 % 16 ? 0.1f : (phase == 40 ? 0.5f : 0.9f));
    }
    dense[0] = 0.9f;

    for (const auto level : allSimdLevels)
    {
        ScopedSimdLevel scope (level);
        if (! scope.isExact())
            continue;
        for (const auto* trigger : { &dense, &sparse })
            for (const bool constantSignal : { false, true })
            {
                SCOPED_TRACE (testing::Message() << simdLevelName (level) << " sparse " << (trigger == &sparse)
                                                 << " constant " << constantSignal);
                std::vector<float> expected;
                float held = 0.0f, previous = 0.0f;
                for (size_t i = 0; i < trigger->size(); ++i)
                {
                    if (previous <= 0.5f && (*trigger)[i] > 0.5f)
                        held = constantSignal ? 0.25f : signal[i];
                    previous = (*trigger)[i];
                    expected.push_back (held);
                }
                for (const auto& blocks :
                     std::vector<std::vector<int>> { { 1 }, { 3, 5, 7 }, { 128 }, { 4, 13, 64 }, { 17, 100, 36 } })
                {
                    HoldRig r (0.5f);
                    r.feed (constantSignal ? std::vector<float> { 0.25f } : signal,
                            constantSignal ? Flags::constant : Flags::perSample, *trigger, Flags::perSample);
                    std::vector<float> out;
                    for (size_t k = 0; out.size() < trigger->size(); ++k)
                    {
                        const int n =
                            std::min (blocks[k % blocks.size()], static_cast<int> (trigger->size() - out.size()));
                        const auto block = r.h.renderAll (n);
                        out.insert (out.end(), block[0].begin(), block[0].end());
                    }
                    EXPECT_EQ (out, expected);
                }
            }
    }
}
