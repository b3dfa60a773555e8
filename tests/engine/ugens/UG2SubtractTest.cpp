/*
 * Tests the subtractor through Rig, which wires sources 1 and 3 to inputs 0 and 1 only where
 * asked. A value event sent to the output chain gives the operand for whichever input is
 * unconnected. The result is then operand minus input 1, or input 0 minus operand. The tests cover
 * a constant result, a tiny operand that copies input 0, each operand choice in blocks and ticks,
 * and silence minus a near-zero operand.
 */
#include "engine/ugens/UG2Subtract.h"

#include "tests/engine/ugens/UGTestSupport.h"

using namespace ugtest;
using testing_modules::EngineHarness;

namespace
{
constexpr int subtractType = 13;
const std::vector<float> ramp { 0.5f, -1.0f, 2.0f, 0.25f, 3.0f, -0.75f };

// Source 1 always carries the ramp; signal1 defaults to the ramp and is moved into source 3.
struct Rig
{
    EngineHarness h;
    UG2Subtract* sub = nullptr;

    Rig (bool connect0, Flags flags0, bool connect1, Flags flags1, std::vector<float> signal1 = ramp)
    {
        h.addSignal (1, ramp, flags0);
        h.addSignal (3, std::move (signal1), flags1);
        sub = addUG<UG2Subtract> (h, subtractType, 2);
        if (connect0)
            h.connect (1, 0, 2, 0);
        if (connect1)
            h.connect (3, 0, 2, 1);
        h.listenTo (2, 0);
    }
};
} // namespace

TEST (UG2Subtract, ConstantMinusAConstantSecondInput)
{
    // 1.0 minus the constant 0.25 gives 0.75 in every sample, flagged constant.
    Rig r (false, Flags::perSample, true, Flags::constant, { 0.25f });
    r.h.send (makeValueEvent (1.0f).toOutputChain (2));
    EXPECT_EQ (r.h.render (4), std::vector<float> (4, 0.75f));
    EXPECT_EQ (flagsOf (r.sub), constantFlags);
}

TEST (UG2Subtract, ATinyOperandCopiesTheFirstInputUnchanged)
{
    Rig r (true, Flags::changing, false, Flags::perSample);
    // 5e-7 is below 1e-6, so the block equals the ramp exactly and keeps its changing flags.
    r.h.send (makeValueEvent (5e-7f).toOutputChain (2));
    EXPECT_EQ (r.h.render (6), ramp);
    EXPECT_EQ (flagsOf (r.sub), changingFlags);
}

TEST (UG2Subtract, OperandChoicesPerSampleAndTicked)
{
    struct Case
    {
        const char* name;
        bool connect0;
        bool connect1;
        float (*expected) (float a, float b, float c);
    };
    const Case cases[] = {
        { "constant minus input 1", false, true, [] (float, float b, float c) { return c - b; } },
        { "input 0 minus constant", true, false, [] (float a, float, float c) { return a - c; } },
        { "input 0 minus input 1", true, true, [] (float a, float b, float) { return a - b; } },
    };
    // 0.125·i² gives 0, 0.125, 0.5, 1.125, 2, 3.125. With operand 3, input 0 minus the constant
    // gives 0.5 − 3 = −2.5 at sample 0.
    const auto other = makeSignal (6, [] (int i) { return 0.125f * static_cast<float> (i * i); });

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        Rig r (c.connect0, Flags::perSample, c.connect1, Flags::perSample, other);
        r.h.send (makeValueEvent (3.0f).toOutputChain (2));
        const auto out = r.h.render (6);
        for (size_t i = 0; i < 6; ++i)
            EXPECT_FLOAT_EQ (out[i], c.expected (ramp[i], other[i], 3.0f));

        // Ticks give the same differences plus 1e-8.
        const auto ticked = tickSamples (r.sub, 6);
        for (size_t i = 0; i < 6; ++i)
            EXPECT_FLOAT_EQ (ticked[i], c.expected (ramp[i], other[i], 3.0f) + 1e-8f);
    }
}

TEST (UG2Subtract, SilenceMinusANearZeroOperandIsFlaggedZero)
{
    // Input 0 is unconnected and input 1 is zero-flagged, so the result is the 1e-6 operand minus
    // silence, which is flagged zero.
    Rig r (false, Flags::perSample, true, Flags::zero);
    r.h.send (makeValueEvent (1e-6f).toOutputChain (2));
    r.h.render (4);
    EXPECT_EQ (flagsOf (r.sub), zeroFlags);
}
