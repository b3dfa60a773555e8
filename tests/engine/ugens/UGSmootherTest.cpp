#include "engine/ugens/UGSmoother.h"

#include "tests/engine/ugens/UGTestSupport.h"

#include <cstring>

using namespace ugtest;
using testing_modules::EngineHarness;
using testing_modules::TestSignal;

namespace
{
struct SmoothRig
{
    EngineHarness h;
    TestSignal* source = nullptr;
    UGSmoother* smoother = nullptr;

    SmoothRig (std::vector<float> signal, Flags flags)
    {
        source = h.addSignal (1, std::move (signal), flags);
        smoother = addUG<UGSmoother> (h, 8, 2);
        h.connect (1, 0, 2, 0);
        h.listenTo (2, 0);
    }
};
} // namespace

TEST (UGSmoother, FirstSampleOfAStepAndTheOnePoleRecursion)
{
    SmoothRig r ({ 1.0f }, Flags::constant);
    const auto out = r.h.render (64);
    EXPECT_EQ (out[0], 0.075f + 1e-8f);
    float s = 0.0f;
    for (size_t i = 0; i < out.size(); ++i)
    {
        s = s + (1.0f - s) * 0.075f + 1e-8f;
        ASSERT_EQ (out[i], s) << "sample " << i;
    }
    EXPECT_EQ (flagsOf (r.smoother), noFlags);
}

TEST (UGSmoother, DecaysIntoAZeroOutputAndResumesFromItsState)
{
    SmoothRig r ({ 1.0f }, Flags::constant);
    r.h.render (256);
    r.source->flags = Flags::zero;

    int blocks = 0;
    while (! flagsOf (r.smoother).zero && blocks < 100)
    {
        r.h.render (256);
        ++blocks;
    }
    ASSERT_TRUE (flagsOf (r.smoother).zero);
    EXPECT_GT (blocks, 1);

    // The state kept decaying towards 1e-8 / 0.075 and stays there while the output is silent.
    r.source->flags = Flags::constant;
    r.source->signal = { 1.0f };
    r.source->position = 0;
    const float out = r.h.render (1)[0];
    EXPECT_GT (out, 0.075f);
    EXPECT_LT (out, 0.075f + 1e-5f);
}

TEST (UGSmoother, CoefficientsOfOneAndZero)
{
    {
        SmoothRig r ({ 0.3f, -0.6f, 0.9f }, Flags::changing);
        r.h.send (makeSmoothingEvent (1.0f).toOutputChain (2));
        const auto out = r.h.render (3);
        EXPECT_EQ (out, (std::vector<float> { 0.3f + 1e-8f, -0.6f + 1e-8f, 0.9f + 1e-8f }));
        EXPECT_EQ (flagsOf (r.smoother), changingFlags);
    }
    {
        SmoothRig r ({ 0.5f }, Flags::constant);
        r.h.send (makeSmoothingEvent (0.0f).toOutputChain (2));
        const auto out = r.h.render (3);
        EXPECT_EQ (out[0], 1e-8f);
        EXPECT_EQ (out[2], 1e-8f + 1e-8f + 1e-8f);
    }
}

TEST (UGSmoother, ResetClearsTheStateAndTickSkipsTheSilenceTest)
{
    SmoothRig r ({ 1.0f }, Flags::constant);
    r.h.render (64);
    r.h.engine.requestReset();
    EXPECT_EQ (r.h.render (1)[0], 0.075f + 1e-8f);

    r.h.engine.requestReset();
    r.source->flags = Flags::zero;
    r.h.render (4);
    ASSERT_TRUE (flagsOf (r.smoother).zero);
    EXPECT_EQ (tickSamples (r.smoother, 1)[0], 1e-8f);
}

TEST (UGSmoother, AConstantInputFollowsTheRecursionUntilAndAfterItSettles)
{
    // The constant-input kernel stops computing once a step leaves the state unchanged; each
    // sample must still be the recursion's, through the settling and long after, whatever the
    // coefficient, the value and the block size.
    uint32_t seed = 99u;
    const auto next = [&seed] {
        seed = seed * 1664525u + 1013904223u;
        return static_cast<float> (seed >> 8) / 16777216.0f;
    };
    for (float coefficient : { 1.0f, 0.5f, 0.075f, 0.02f, 0.005f, 0.0002f, 0.0f })
    {
        for (int trial = 0; trial < 4; ++trial)
        {
            SCOPED_TRACE (testing::Message() << "coefficient " << coefficient << " trial " << trial);
            // Signed zeros as well: the state must keep its sign bit too.
            const float random = (next() - 0.5f) * 2000.0f * next();
            const float value = trial == 0 ? 0.0f : (trial == 1 ? -0.0f : random);
            SmoothRig r ({ value }, Flags::constant);
            r.h.send (makeSmoothingEvent (coefficient).toOutputChain (2));
            float s = 0.0f;
            for (int block = 0; block < 200; ++block)
            {
                const int n = 1 + static_cast<int> (next() * 255.0f);
                const auto out = r.h.render (n);
                for (int i = 0; i < n; ++i)
                {
                    s = s + (value - s) * coefficient + 1e-8f;
                    ASSERT_EQ (std::memcmp (&out[static_cast<size_t> (i)], &s, sizeof s), 0)
                        << "block " << block << " sample " << i << ": " << out[static_cast<size_t> (i)] << " " << s;
                }
            }
        }
    }
}
