/*
 * Tests that the copy module passes its input through along with the input's state. Zero, constant
 * and changing inputs keep matching output flags, while a per-sample input leaves no flags set on
 * the output.
 */
#include "engine/ugens/UGCopy.h"

#include "tests/engine/ugens/UGTestSupport.h"

using namespace ugtest;
using testing_modules::EngineHarness;

TEST (UGCopy, PassesEachInputStateOn)
{
    const std::vector<float> signal { 0.1f, -0.2f, 0.3f, 0.4f };
    struct Case
    {
        Flags in;
        PortFlags expected;
        std::vector<float> out;
    };
    const Case cases[] = {
        { Flags::zero, zeroFlags, std::vector<float> (4, 0.0f) },
        { Flags::constant, constantFlags, std::vector<float> (4, 0.1f) },
        { Flags::changing, changingFlags, signal },
        { Flags::perSample, noFlags, signal },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (static_cast<int> (c.in));
        EngineHarness h;
        h.addSignal (1, signal, c.in);
        auto* copy = addUG<UGCopy> (h, 5, 2);
        h.connect (1, 0, 2, 0);
        h.listenTo (2, 0);
        // A zero input yields silence, and a constant input repeats its first sample, 0.1.
        EXPECT_EQ (h.render (4), c.out);
        EXPECT_EQ (flagsOf (copy), c.expected);
    }
}

TEST (UGCopy, TickAddsTheOffset)
{
    EngineHarness h;
    h.addSignal (1, { 0.25f, 0.5f });
    auto* copy = addUG<UGCopy> (h, 5, 2);
    h.connect (1, 0, 2, 0);
    h.listenTo (2, 0);
    h.render (2);
    // tickSamples runs the per-sample path after a render, and each value comes back raised by
    // 1e-8.
    const auto ticked = tickSamples (copy, 2);
    EXPECT_FLOAT_EQ (ticked[0], 0.25f + 1e-8f);
    EXPECT_FLOAT_EQ (ticked[1], 0.5f + 1e-8f);
}
