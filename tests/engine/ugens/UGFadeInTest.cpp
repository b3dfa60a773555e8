/*
 * Tests the fade-in unit, type id 3, placed at index 2. A constant 0.8 signal at index 1 feeds it,
 * and the harness listens to its output. Each test sends gate, attack-time or reset requests to
 * the output chain and checks the rendered samples. Before a gate the output is silent and its
 * flags are zero. After a gate the gain climbs linearly to one.
 */
#include "engine/ugens/UGFadeIn.h"

#include "tests/engine/ugens/UGTestSupport.h"

using namespace ugtest;
using testing_modules::EngineHarness;

namespace
{
struct FadeRig
{
    EngineHarness h { 48000.0f };
    UGFadeIn* fade = nullptr;

    explicit FadeRig (Flags inputFlags)
    {
        h.addSignal (1, { 0.8f }, inputFlags);
        fade = addUG<UGFadeIn> (h, 3, 2);
        h.connect (1, 0, 2, 0);
        h.listenTo (2, 0);
    }
};
} // namespace

TEST (UGFadeIn, SilentUntilTheGateThenRisesOverTheFadeTime)
{
    // A constant input and a per-sample input must give the same ramp.
    for (const Flags flags : { Flags::constant, Flags::perSample })
    {
        SCOPED_TRACE (static_cast<int> (flags));
        FadeRig r (flags);
        EXPECT_EQ (r.h.render (64), std::vector<float> (64, 0.0f));
        EXPECT_EQ (flagsOf (r.fade), zeroFlags);

        r.h.send (makeGateEvent (true).toOutputChain (2));
        const auto out = r.h.render (1024);
        // 15 ms at 48 kHz: the gain rises by 1/720 per sample.
        EXPECT_FLOAT_EQ (out[0], 0.8f / 720.0f);
        // out[0] is already one step up, so out[i] is 0.8·(i+1)/720. That makes out[359] =
        // 0.8·360/720 = 0.4, the halfway point.
        EXPECT_NEAR (out[359], 0.8f * 0.5f, 1e-5f);
        EXPECT_NEAR (out[718], 0.8f, 0.8f / 720.0f);
        // out[719] reaches the full gain of 720/720, so every sample from 720 on must be exactly
        // the input.
        for (size_t i = 720; i < out.size(); ++i)
            ASSERT_EQ (out[i], 0.8f) << "sample " << i;
    }
}

TEST (UGFadeIn, ZeroFadeTimePassesTheInputAtOnce)
{
    FadeRig r (Flags::perSample);
    r.h.send (makeAttackTimeEvent (0.0f).toOutputChain (2));
    r.h.send (makeGateEvent (true).toOutputChain (2));
    EXPECT_EQ (r.h.render (8), std::vector<float> (8, 0.8f));
}

TEST (UGFadeIn, ResetRestartsTheNextOpeningFromSilence)
{
    FadeRig r (Flags::constant);
    r.h.send (makeGateEvent (true).toOutputChain (2));
    r.h.render (1024);
    r.h.engine.requestReset();
    // A reset while the fade is open leaves it open. Only the next gate restarts the rise, and its
    // first sample is one step, 1/720, above silence.
    EXPECT_EQ (r.h.render (4), std::vector<float> (4, 0.8f)) << "an open fade stays open";
    r.h.send (makeGateEvent (true).toOutputChain (2));
    EXPECT_FLOAT_EQ (r.h.render (4)[0], 0.8f / 720.0f);
}
