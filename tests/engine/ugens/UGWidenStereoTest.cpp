/*
 * Checks the stereo widener by feeding two test signals into its first two inputs, setting the
 * width with a value event and comparing both heard outputs against expected mixes of left and
 * right. Further cases cover one silent side, the output flags and the factory entry.
 */
#include "engine/ugens/UGWidenStereo.h"

#include "tests/engine/EngineHarness.h"

#include <gtest/gtest.h>

#include <vector>

using namespace testing_modules;

namespace
{
// The factory type id of the widener; RegisteredUnderItsTypeId passes the same 28 as a literal.
constexpr int widenType = 28;

struct WidenFixture
{
    // Only the left signal takes flags from the caller; the right one keeps the harness default,
    // so a test wanting both sides silent must change it afterwards.
    WidenFixture (std::vector<float> left, std::vector<float> right,
                  TestSignal::Flags leftFlags = TestSignal::Flags::perSample)
    {
        h.addSignal (1, std::move (left), leftFlags);
        h.addSignal (2, std::move (right));
        widen = h.add (widenType, 3);
        h.connect (1, 0, 3, 0);
        h.connect (2, 0, 3, 1);
        h.listenTo (3, 0);
        h.listenTo (3, 1);
    }

    EngineHarness h;
    Module* widen = nullptr;
};
} // namespace

TEST (UGWidenStereo, WidthLaw)
{
    const std::vector<float> l { 1.0f, 0.5f, -0.25f, 0.0f };
    const std::vector<float> r { 0.0f, 0.25f, 0.75f, -1.0f };
    struct Case
    {
        float width;
        float (*left) (float, float);
        float (*right) (float, float);
    };
    // Each case gives the expected outputs from left sample a and right sample b; at width 3 with
    // a = 1 and b = 0, left is (1 + 0 + 3) / 4 = 1 and right is (1 + 0 - 3) / 4 = -0.5.
    const Case cases[] {
        { 1.0f, [] (float a, float) { return a; }, [] (float, float b) { return b; } },
        { 0.0f, [] (float a, float b) { return (a + b) / 2; }, [] (float a, float b) { return (a + b) / 2; } },
        { -1.0f, [] (float, float b) { return b; }, [] (float a, float) { return a; } },
        { 3.0f, [] (float a, float b) { return (a + b - 3 * (b - a)) / 4; },
          [] (float a, float b) { return (a + b + 3 * (b - a)) / 4; } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.width);
        WidenFixture f (l, r);
        f.h.send (makeValueEvent (c.width).toOutputChain (3));
        const auto out = f.h.renderAll (4);
        for (size_t i = 0; i < 4; ++i)
        {
            EXPECT_FLOAT_EQ (out[0][i], c.left (l[i], r[i])) << i;
            EXPECT_FLOAT_EQ (out[1][i], c.right (l[i], r[i])) << i;
        }
    }
}

TEST (UGWidenStereo, OneSilentSideStillProcesses)
{
    // The left side is flagged silent, and at width 0 each output is the average, so sample 1 is
    // (0 + 0.5) / 2 = 0.25 and port 0 must not be flagged zero.
    WidenFixture f ({ 0.0f }, { 0.5f, 0.5f }, TestSignal::Flags::zero);
    f.h.send (makeValueEvent (0.0f).toOutputChain (3));
    const auto out = f.h.renderAll (2);
    EXPECT_FALSE (f.widen->getOutput (0).zero);
    EXPECT_FLOAT_EQ (out[0][1], 0.25f);
    EXPECT_FLOAT_EQ (out[1][1], 0.25f);
}

TEST (UGWidenStereo, FlagsFollowTheInputs)
{
    WidenFixture silent ({ 0.0f }, { 0.0f }, TestSignal::Flags::zero);
    // The fixture sets only the left flags, so the right signal at index 2 is made silent here as
    // well.
    static_cast<TestSignal*> (silent.h.engine.getModule (chain::output, 2))->flags = TestSignal::Flags::zero;
    silent.h.renderAll (8);
    EXPECT_TRUE (silent.widen->getOutput (0).zero);
    EXPECT_TRUE (silent.widen->getOutput (1).zero);

    WidenFixture changing ({ 0.1f, 0.2f }, { 0.3f }, TestSignal::Flags::changing);
    changing.h.renderAll (8);
    EXPECT_TRUE (changing.widen->getOutput (0).changing);
    EXPECT_TRUE (changing.widen->getOutput (1).changing);
}

TEST (UGWidenStereo, RegisteredUnderItsTypeId)
{
    AudioEngine engine;
    const auto module = engine.getFactory().create (28);
    ASSERT_NE (dynamic_cast<UGWidenStereo*> (module.get()), nullptr);
    EXPECT_EQ (module->getNumInputs(), 3);
    EXPECT_EQ (module->getNumOutputs(), 2);
    EXPECT_EQ (module->wantsBlockHooksFlag(), false);
    EXPECT_EQ (module->wantsSampleRateFlag(), false);
    EXPECT_FALSE (module->isAlwaysActive());
}
