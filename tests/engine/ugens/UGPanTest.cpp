/*
 * Checks a pan module that splits one input into a left and a right output. The fixture puts a
 * test signal at index 1, the pan at index 2 and listens to both pan outputs. Across the tests,
 * left follows 1 - p² and right follows 1 - (1 - p)² for a smoothed position p that glides towards
 * the sum of a stored offset and pan input 1. The tests also check clamping, holding the position
 * through silence, and factory registration.
 */
#include "engine/ugens/UGPan.h"

#include "tests/engine/EngineHarness.h"

#include <gtest/gtest.h>

#include <vector>

using namespace testing_modules;

namespace
{
// Same type id that the factory test creates directly.
constexpr int panType = 22;

/** A pan at index 2 fed a signal at 1; host channels hear left and right. */
struct PanFixture
{
    explicit PanFixture (std::vector<float> signal, TestSignal::Flags flags = TestSignal::Flags::perSample)
    {
        input = h.addSignal (1, std::move (signal), flags);
        pan = static_cast<UGPan*> (h.add (panType, 2));
        // Signal output 0 feeds pan input 0; pan input 1 stays open unless a test connects it.
        h.connect (1, 0, 2, 0);
        h.listenTo (2, 0);
        h.listenTo (2, 1);
    }

    /** Renders n samples in one call; returns left and right. */
    std::vector<std::vector<float>> render (int n) { return h.renderAll (n); }

    EngineHarness h;
    TestSignal* input = nullptr;
    UGPan* pan = nullptr;
};
} // namespace

TEST (UGPan, CentreGivesThreeQuartersOnBothSidesAfterSettling)
{
    PanFixture f (std::vector<float> (1, 0.8f), TestSignal::Flags::constant);
    // Forty blocks of 256 samples let the smoothed position settle before anything is measured.
    for (int i = 0; i < 40; ++i)
        f.render (256);
    const auto out = f.render (256);
    for (size_t i = 0; i < 256; ++i)
    {
        // At p = 0.5 both laws give 1 - 0.25 = 0.75, scaled by the 0.8 input.
        ASSERT_FLOAT_EQ (out[0][i], 0.75f * 0.8f) << i;
        ASSERT_FLOAT_EQ (out[1][i], 0.75f * 0.8f) << i;
    }
}

TEST (UGPan, FirstSampleOfANewModuleIsNearlyHardLeft)
{
    PanFixture f (std::vector<float> (4, 1.0f));
    const auto out = f.render (1);
    // The position after one smoothing step from the start. With p about 0.0025, left is about
    // 0.99999 and right is about 0.005.
    const float p = 0.0025f + 1e-8f;
    EXPECT_FLOAT_EQ (out[0][0], 1.0f - p * p);
    EXPECT_FLOAT_EQ (out[1][0], 1.0f - (1.0f - p) * (1.0f - p));
}

TEST (UGPan, PositionsOutsideTheRangeAreClamped)
{
    struct Case
    {
        float offset;
        float left;
        float right;
    };
    // 1.3 clamps to hard right, -0.2 clamps to hard left, and 1.0 sits exactly on the edge.
    for (const Case c : { Case { 1.3f, 0.0f, 1.0f }, Case { -0.2f, 1.0f, 0.0f }, Case { 1.0f, 0.0f, 1.0f } })
    {
        SCOPED_TRACE (c.offset);
        PanFixture f (std::vector<float> (1, 1.0f), TestSignal::Flags::constant);
        f.h.send (makeValueEvent (c.offset).toOutputChain (2));
        for (int i = 0; i < 40; ++i)
            f.render (256);
        const auto out = f.render (16);
        // The last of the sixteen samples is read, well after settling.
        EXPECT_NEAR (out[0][15], c.left, 1e-6f);
        EXPECT_NEAR (out[1][15], c.right, 1e-6f);
    }
}

TEST (UGPan, PanInputAddsToTheOffsetAndGlides)
{
    PanFixture f (std::vector<float> (1, 1.0f), TestSignal::Flags::constant);
    // A second signal of 0.25 on pan input 1 adds to the 0.25 offset, so the target is 0.5.
    f.h.addSignal (3, std::vector<float> (1, 0.25f), TestSignal::Flags::changing);
    f.h.connect (3, 0, 2, 1);
    f.h.send (makeValueEvent (0.25f).toOutputChain (2));
    f.render (256);
    // One block already carries the position from near 0 past 0.3.
    EXPECT_GT (f.pan->getSmoothedPan(), 0.3f);
    float previous = f.pan->getSmoothedPan();
    for (int i = 0; i < 40; ++i)
    {
        f.render (256);
        // The glide never overshoots or reverses on its way to 0.5.
        EXPECT_GE (f.pan->getSmoothedPan(), previous);
        previous = f.pan->getSmoothedPan();
    }
    EXPECT_NEAR (f.pan->getSmoothedPan(), 0.5f, 1e-4f);
}

TEST (UGPan, SilentInputFlagsBothOutputsAndHoldsThePosition)
{
    PanFixture f (std::vector<float> (1, 1.0f), TestSignal::Flags::constant);
    f.render (100);
    const float position = f.pan->getSmoothedPan();

    // Switching the live signal to zero flags makes the input silent from the next block on.
    f.input->flags = TestSignal::Flags::zero;
    const auto out = f.render (256);
    EXPECT_TRUE (f.pan->getOutput (0).zero);
    EXPECT_TRUE (f.pan->getOutput (1).zero);
    // Exact equality: no smoothing happens while the input is silent.
    EXPECT_EQ (f.pan->getSmoothedPan(), position);
    EXPECT_EQ (out[0], std::vector<float> (256, 0.0f));

    // Reset also leaves the smoothed position where it was.
    f.pan->reset();
    EXPECT_EQ (f.pan->getSmoothedPan(), position);
}

TEST (UGPan, RegisteredUnderItsTypeId)
{
    AudioEngine engine;
    const auto module = engine.getFactory().create (22);
    ASSERT_NE (dynamic_cast<UGPan*> (module.get()), nullptr);
    EXPECT_EQ (module->getNumInputs(), 2);
    EXPECT_EQ (module->getNumOutputs(), 2);
    EXPECT_EQ (module->wantsBlockHooksFlag(), false);
    EXPECT_EQ (module->wantsSampleRateFlag(), false);
    EXPECT_FALSE (module->isAlwaysActive());
}
