/*
 * Checks the divider's guard: a denominator whose magnitude is at or below 1e-6 gives a quotient
 * of 0 instead of a huge or infinite one. This holds in block rendering, with a constant or a
 * per-sample denominator, and in ticks. A NaN denominator passes that guard and comes through as
 * NaN. When one input is unconnected, a value event sent to the output chain stands in for it: as
 * the numerator for input 0, or as the denominator for input 1. The output is flagged zero where
 * the guarded result is silence.
 */
#include "engine/ugens/UG2Divide.h"

#include "tests/engine/ugens/UGTestSupport.h"

#include <limits>

using namespace ugtest;
using testing_modules::EngineHarness;

namespace
{
constexpr int divideType = 14;
} // namespace

TEST (UG2Divide, DenominatorsAtOrBelowOneMillionthGiveZero)
{
    struct Case
    {
        float denominator;
        float expected;
    };
    // The bound is inclusive: ±1e-6 and 0 give 0. Just above it, 1.1e-6 gives 2/1.1e-6, about 1.8
    // million, and -4 gives -0.5.
    const Case cases[] = {
        { 1e-6f, 0.0f }, { -1e-6f, 0.0f }, { 0.0f, 0.0f }, { 1.1e-6f, 2.0f / 1.1e-6f }, { -4.0f, -0.5f },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.denominator);
        // As a per-sample signal, as a constant and as a tick: the guard holds in every kernel.
        for (const Flags flags : { Flags::perSample, Flags::constant })
        {
            EngineHarness h;
            h.addSignal (1, { 2.0f }, Flags::constant);
            h.addSignal (3, { c.denominator }, flags);
            auto* div = addUG<UG2Divide> (h, divideType, 2);
            h.connect (1, 0, 2, 0);
            h.connect (3, 0, 2, 1);
            h.listenTo (2, 0);
            const auto out = h.render (3);
            EXPECT_EQ (out[0], c.expected);
            // The test expects no zero flag even when the guarded sample is 0.
            EXPECT_FALSE (flagsOf (div).zero);
            EXPECT_TRUE (std::isfinite (out[0]));

            const float ticked = tickSamples (div, 1)[0];
            // A guarded tick is exactly 0 with no 1e-8 offset; every other tick is the quotient
            // plus 1e-8.
            if (c.expected == 0.0f)
            {
                EXPECT_EQ (ticked, 0.0f);
            }
            else
            {
                EXPECT_FLOAT_EQ (ticked, c.expected + 1e-8f);
            }
        }
    }
}

TEST (UG2Divide, NotANumberDenominatorsPropagate)
{
    // Only a magnitude at or below one millionth is guarded; a NaN is not such a magnitude, so it
    // reaches the quotient in every kernel instead of becoming 0 in some of them.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    for (const Flags flags : { Flags::perSample, Flags::constant })
    {
        SCOPED_TRACE (flags == Flags::constant ? "constant" : "per sample");
        EngineHarness h;
        h.addSignal (1, { 2.0f }, Flags::constant);
        h.addSignal (3, { nan }, flags);
        auto* div = addUG<UG2Divide> (h, divideType, 2);
        h.connect (1, 0, 2, 0);
        h.connect (3, 0, 2, 1);
        h.listenTo (2, 0);
        EXPECT_TRUE (std::isnan (h.render (3)[0]));
        EXPECT_TRUE (std::isnan (tickSamples (div, 1)[0]));
    }
}

TEST (UG2Divide, ConstantOverASignalIsItsGuardedReciprocal)
{
    // Mixes ordinary values with 0, 5e-7 and -1e-6, which are guarded to 0. It also includes 1e-3,
    // which lies just outside the guard and gives 1000.
    const std::vector<float> signal { 2.0f, 0.0f, -4.0f, 5e-7f, 0.5f, -1e-6f, 1e-3f };
    EngineHarness h;
    h.addSignal (3, signal, Flags::changing);
    auto* div = addUG<UG2Divide> (h, divideType, 2);
    h.connect (3, 0, 2, 1);
    h.listenTo (2, 0);
    // With input 0 unconnected, the operand 1.0 is the numerator, so each sample is 1/x or 0.
    h.send (makeValueEvent (1.0f).toOutputChain (2));
    const auto out = h.render (7);
    EXPECT_EQ (flagsOf (div), changingFlags);
    for (size_t i = 0; i < signal.size(); ++i)
        EXPECT_EQ (out[i], std::fabs (signal[i]) <= 1e-6f ? 0.0f : 1.0f / signal[i]) << "sample " << i;
}

TEST (UG2Divide, ZeroFlags)
{
    struct Case
    {
        const char* name;
        bool connect0;
        bool connect1;
        Flags flags1;
        float operand;
        PortFlags expected;
    };
    // Rows: 1 over silence is guarded to zero. The input 1, 2, 3 over an operand of 1e-6 is
    // guarded to zero, while over 4.0 it gives 3/4 = 0.75 at the third sample. Over a silent
    // connected input it is zero.
    const Case cases[] = {
        { "constant over silence", false, true, Flags::zero, 1.0f, zeroFlags },
        { "signal over tiny constant", true, false, Flags::zero, 1e-6f, zeroFlags },
        { "signal over constant", true, false, Flags::zero, 4.0f, noFlags },
        { "signal over silence", true, true, Flags::zero, 0.0f, zeroFlags },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        EngineHarness h;
        h.addSignal (1, { 1.0f, 2.0f, 3.0f });
        h.addSignal (3, { 1.0f }, c.flags1);
        auto* div = addUG<UG2Divide> (h, divideType, 2);
        if (c.connect0)
            h.connect (1, 0, 2, 0);
        if (c.connect1)
            h.connect (3, 0, 2, 1);
        h.listenTo (2, 0);
        h.send (makeValueEvent (c.operand).toOutputChain (2));
        const auto out = h.render (3);
        EXPECT_EQ (flagsOf (div), c.expected);
        if (! c.expected.zero)
        {
            // Only the unguarded row reaches here: the third sample, 3, divided by the operand.
            EXPECT_FLOAT_EQ (out[2], 3.0f / c.operand);
        }
    }
}
