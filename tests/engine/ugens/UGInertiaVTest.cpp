#include "engine/ugens/UGInertiaV.h"

#include "tests/engine/ugens/UGTestSupport.h"

using namespace ugtest;
using testing_modules::EngineHarness;

namespace
{
struct GlideRig
{
    EngineHarness h { 48000.0f };
    UGInertiaV* glide = nullptr;

    GlideRig()
    {
        glide = addUG<UGInertiaV> (h, 1, 2);
        h.listenTo (2, 0);
        // The first block after construction always jumps; get past it.
        EXPECT_EQ (h.render (16), std::vector<float> (16, 0.0f));
        EXPECT_EQ (flagsOf (glide), zeroFlags);
    }

    void send (EngineEvent e) { h.send (e.toOutputChain (2)); }
};
} // namespace

TEST (UGInertiaV, RisesLinearlyOverTheRiseTimeAndLandsExactly)
{
    GlideRig r;
    r.send (makeRiseTimeEvent (10.0f));
    r.send (makeValueEvent (1.0f));
    const auto out = r.h.render (512, 512);
    EXPECT_EQ (flagsOf (r.glide), noFlags);
    EXPECT_EQ (out[0], 0.0f) << "the first sample after the event carries the old value";
    EXPECT_FLOAT_EQ (out[1], 1.0f / 480.0f);
    EXPECT_NEAR (out[240], 0.5f, 1e-5f);
    size_t landed = 0;
    while (landed < out.size() && out[landed] != 1.0f)
        ++landed;
    EXPECT_TRUE (landed == 480 || landed == 481) << "landed at " << landed;
    for (size_t i = landed; i < out.size(); ++i)
        ASSERT_EQ (out[i], 1.0f);

    EXPECT_EQ (r.h.render (8), std::vector<float> (8, 1.0f));
    EXPECT_EQ (flagsOf (r.glide), constantFlags);
}

TEST (UGInertiaV, ANewValueDuringAGlideTakesTheFullTimeAgain)
{
    GlideRig r;
    r.send (makeFallTimeEvent (10.0f));
    r.send (makeValueEvent (-1.0f));
    const auto first = r.h.render (240);
    const float reached = first.back() - 1.0f / 480.0f;
    r.send (makeValueEvent (-2.0f));
    const auto second = r.h.render (4);
    EXPECT_FLOAT_EQ (second[0], reached);
    EXPECT_NEAR (second[1] - second[0], (-2.0f - reached) / 480.0f, 1e-6f);
}

TEST (UGInertiaV, AZeroTimeReachesTheTargetOnTheSecondSample)
{
    for (const float t : { 0.0f, 1e-6f, -1e-7f })
    {
        SCOPED_TRACE (t);
        GlideRig r;
        r.send (makeRiseTimeEvent (t));
        r.send (makeValueEvent (0.7f));
        const auto out = r.h.render (4);
        EXPECT_EQ (out, (std::vector<float> { 0.0f, 0.7f, 0.7f, 0.7f }));
    }
}

TEST (UGInertiaV, AtTargetTheOutputIsConstantOrZero)
{
    GlideRig r;
    r.send (makeValueEvent (0.0f));
    r.h.render (4);
    EXPECT_EQ (flagsOf (r.glide), zeroFlags);

    r.send (makeRiseTimeEvent (0.0f));
    r.send (makeValueEvent (0.5f));
    r.h.render (4);
    r.send (makeValueEvent (0.5f));
    EXPECT_EQ (r.h.render (4), std::vector<float> (4, 0.5f));
    EXPECT_EQ (flagsOf (r.glide), constantFlags);

    r.send (makeFallTimeEvent (0.0f));
    r.send (makeValueEvent (5e-7f));
    r.h.render (4);
    r.h.render (4);
    EXPECT_EQ (flagsOf (r.glide), zeroFlags);
}

TEST (UGInertiaV, ResetJumpsToTheTargetOnlyWithJumpFirst)
{
    for (const bool jump : { true, false })
    {
        SCOPED_TRACE (jump);
        GlideRig r;
        r.send (makeJumpFirstEvent (jump));
        r.send (makeRiseTimeEvent (100.0f));
        r.send (makeValueEvent (1.0f));
        const auto before = r.h.render (100);
        r.h.engine.requestReset();
        const auto after = r.h.render (4);
        if (jump)
        {
            EXPECT_EQ (after, std::vector<float> (4, 1.0f));
        }
        else
        {
            EXPECT_NEAR (after[0], before.back() + 1.0f / 4800.0f, 1e-6f);
            EXPECT_LT (after[3], 0.1f);
        }
    }
}

TEST (UGInertiaV, TheFirstBlockJumpsWhateverJumpFirstSays)
{
    EngineHarness h (48000.0f);
    auto* glide = addUG<UGInertiaV> (h, 1, 2);
    h.listenTo (2, 0);
    h.send (makeJumpFirstEvent (false).toOutputChain (2));
    h.send (makeRiseTimeEvent (100.0f).toOutputChain (2));
    h.send (makeValueEvent (0.3f).toOutputChain (2));
    EXPECT_EQ (h.render (4), std::vector<float> (4, 0.3f));
    EXPECT_EQ (flagsOf (glide), constantFlags);
}
