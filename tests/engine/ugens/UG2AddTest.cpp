/*
 * Exercises the two-input adder inside an EngineHarness. Source signals at indexes 1 and 3 feed
 * inputs 0 and 1 of the adder at index 2, and the harness records the adder's output 0. Each test
 * renders blocks and checks the samples together with the output's port flags. Several tests also
 * call tickSamples, whose samples carry an added 1e-8 that EXPECT_FLOAT_EQ absorbs. A value event
 * sent to the output chain at index 2 sets the operand that takes the place of an unconnected
 * input 1.
 */
#include "engine/ugens/UG2Add.h"

#include "tests/engine/ugens/UGTestSupport.h"

using namespace ugtest;
using testing_modules::EngineHarness;

namespace
{
// The module type number handed to addUG whenever a test creates the adder.
constexpr int addType = 11;
// Six distinct values of both signs, so a pass-through is checked exactly, sample by sample.
const std::vector<float> ramp { 0.5f, -1.0f, 2.0f, 0.25f, 3.0f, -0.75f };
} // namespace

TEST (UG2Add, UnconnectedSecondInputPassesTheFirstThroughAndTicksAddTheOffset)
{
    EngineHarness h;
    h.addSignal (1, ramp);
    auto* add = addUG<UG2Add> (h, addType, 2);
    h.connect (1, 0, 2, 0);
    h.listenTo (2, 0);

    // Exact equality: with input 1 unconnected and no operand event, block rendering leaves each
    // sample unchanged.
    EXPECT_EQ (h.render (6), ramp);
    EXPECT_EQ (flagsOf (add), noFlags);

    // The tick path gives the same samples plus the 1e-8 offset.
    const auto ticked = tickSamples (add, 3);
    for (size_t i = 0; i < 3; ++i)
        EXPECT_FLOAT_EQ (ticked[i], ramp[i] + 1e-8f);
}

// Nothing is connected here, so the output is flagged zero. Unlike the connected case above, a
// tick here gives exactly 0 with no 1e-8 offset.
TEST (UG2Add, SilentFirstInputAndNoOperandGivesAZeroOutput)
{
    EngineHarness h;
    auto* add = addUG<UG2Add> (h, addType, 2);
    h.listenTo (2, 0);
    EXPECT_EQ (h.render (8), std::vector<float> (8, 0.0f));
    EXPECT_EQ (flagsOf (add), zeroFlags);
    EXPECT_EQ (tickSamples (add, 1)[0], 0.0f);
}

TEST (UG2Add, SilentFirstInputCopiesAChangingSecondInput)
{
    EngineHarness h;
    h.addSignal (1, {}, Flags::zero);
    h.addSignal (3, ramp, Flags::changing);
    auto* add = addUG<UG2Add> (h, addType, 2);
    h.connect (1, 0, 2, 0);
    h.connect (3, 0, 2, 1);
    h.listenTo (2, 0);

    EXPECT_EQ (h.render (6), ramp);
    // Input 0 is flagged zero, so the result follows input 1 alone and takes its changing flags.
    EXPECT_EQ (flagsOf (add), changingFlags);
}

TEST (UG2Add, OutputStatesFollowTheInputs)
{
    struct Case
    {
        const char* name;
        Flags a;
        Flags b;
        bool connectB;
        float operand;
        PortFlags expected;
        float firstSample;
    };
    // Worked rows: a constant 0.5 plus a changing 0.5 gives 1.0 with changing flags. An
    // unconnected input 1 with operand 2.0 and input 0 at 0.5 gives a constant 2.5. Silence plus
    // an operand of 5e-7 stays flagged zero and outputs 0, while 0.25 becomes a constant.
    const Case cases[] = {
        { "both constant", Flags::constant, Flags::constant, true, 0.0f, constantFlags, 0.5f + 0.5f },
        { "both zero", Flags::zero, Flags::zero, true, 0.0f, zeroFlags, 0.0f },
        { "constant plus changing", Flags::constant, Flags::changing, true, 0.0f, changingFlags, 1.0f },
        { "per-sample plus constant", Flags::perSample, Flags::constant, true, 0.0f, noFlags, 1.0f },
        { "zero plus operand", Flags::zero, Flags::zero, false, 0.25f, constantFlags, 0.25f },
        { "zero plus tiny operand", Flags::zero, Flags::zero, false, 5e-7f, zeroFlags, 0.0f },
        { "constant plus operand", Flags::constant, Flags::zero, false, 2.0f, constantFlags, 2.5f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        EngineHarness h;
        h.addSignal (1, { 0.5f }, c.a);
        h.addSignal (3, { 0.5f }, c.b);
        auto* add = addUG<UG2Add> (h, addType, 2);
        h.connect (1, 0, 2, 0);
        if (c.connectB)
            h.connect (3, 0, 2, 1);
        h.listenTo (2, 0);
        // Connected cases send an operand of 0, so only the unconnected rows show its value.
        h.send (makeValueEvent (c.operand).toOutputChain (2));

        const auto out = h.render (4);
        EXPECT_EQ (flagsOf (add), c.expected);
        EXPECT_FLOAT_EQ (out[0], c.firstSample);
    }
}

TEST (UG2Add, AccumulatesSampleBySampleInsideAFeedbackCycle)
{
    // Input 1 reads the module's own output: each sample is 1 plus the one before, which only
    // works when the engine ticks the module sample by sample.
    EngineHarness h;
    h.addSignal (1, { 1.0f }, Flags::constant);
    addUG<UG2Add> (h, addType, 2);
    h.connect (1, 0, 2, 0);
    h.connect (2, 0, 2, 1);
    h.listenTo (2, 0);

    // Eight samples are rendered in sub-blocks of four. Sample i must equal i + 1 (1, 2, … 8), so
    // the running sum has to carry across the sub-block boundary.
    const auto out = h.render (8, 4);
    for (size_t i = 0; i < out.size(); ++i)
        EXPECT_NEAR (out[i], static_cast<float> (i + 1), 1e-5f) << "sample " << i;
}

TEST (UG2Add, EverySimdLevelGivesTheScalarSums)
{
    // Both inputs per sample, and either one constant (the kernel adds a constant then).
    for (const auto& flags :
         { std::pair { Flags::perSample, Flags::perSample }, std::pair { Flags::constant, Flags::perSample },
           std::pair { Flags::perSample, Flags::constant } })
    {
        SCOPED_TRACE (testing::Message() << static_cast<int> (flags.first) << " + " << static_cast<int> (flags.second));
        // The lambda only builds the graph and the helper does the comparing. The two noise seeds,
        // 1 and 2, keep the inputs different.
        expectEverySimdLevelGivesTheScalarBits ([flags] (EngineHarness& h) {
            h.addSignal (1, edgyNoise (700, 1), flags.first);
            h.addSignal (3, edgyNoise (700, 2), flags.second);
            addUG<UG2Add> (h, addType, 2);
            h.connect (1, 0, 2, 0);
            h.connect (3, 0, 2, 1);
            h.listenTo (2, 0);
        });
    }
}
