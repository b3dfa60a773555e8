/*
 * Tests comparison module type 31, whose mode event picks the operator. The operator compares
 * input 0 with input 1 or, when input 1 is unconnected, with a value set by event. The output is 1
 * or 0 per sample, and its flags follow the inputs: a changing input gives a changing output, and
 * constant or zero inputs give a constant one.
 */
#include "engine/ugens/UGCompare.h"

#include "tests/engine/ugens/UGTestSupport.h"

#include <limits>

using namespace ugtest;
using testing_modules::EngineHarness;

namespace
{
constexpr int compareType = 31;
} // namespace

TEST (UGCompare, OperatorsOnTwoSignals)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Under mode 0 the first sample counts as equal, yet it counts as greater under modes 3 and 5
    // and fails mode 4, so only the equality test tolerates the tiny difference. The second sample
    // is too far off for that tolerance. NaN gives 1 only under mode 1.
    const std::vector<float> a { 0.5000005f, 0.500002f, 0.2f, 0.9f, 0.5f, nan };
    const std::vector<float> b { 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f };
    struct Case
    {
        int op;
        std::vector<float> expected;
    };
    const Case cases[] = {
        { 0, { 1, 0, 0, 0, 1, 0 } },
        { 1, { 0, 1, 1, 1, 0, 1 } },
        { 2, { 0, 0, 1, 0, 0, 0 } },
        { 3, { 1, 1, 0, 1, 0, 0 } },
        { 4, { 0, 0, 1, 0, 1, 0 } },
        { 5, { 1, 1, 0, 1, 1, 0 } },
        // Unknown codes act as "equal".
        { 7, { 1, 0, 0, 0, 1, 0 } },
        { -1, { 1, 0, 0, 0, 1, 0 } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.op);
        EngineHarness h;
        h.addSignal (1, a);
        h.addSignal (3, b);
        h.add (compareType, 2);
        h.connect (1, 0, 2, 0);
        h.connect (3, 0, 2, 1);
        h.listenTo (2, 0);
        h.send (makeCompareModeEvent (c.op).toOutputChain (2));
        EXPECT_EQ (h.render (6), c.expected);
    }
}

TEST (UGCompare, ConstantReferenceWhenTheSecondInputIsUnconnected)
{
    EngineHarness h;
    h.addSignal (1, { 0.1f, 0.3f, 0.25f, -1.0f }, Flags::changing);
    auto* cmp = h.add (compareType, 2);
    h.connect (1, 0, 2, 0);
    h.listenTo (2, 0);
    h.send (makeCompareModeEvent (2).toOutputChain (2));
    // With mode 2 and reference 0.25, the inputs 0.1 and -1 give 1, while 0.3 and 0.25 give 0.
    h.send (makeValueEvent (0.25f).toOutputChain (2));
    EXPECT_EQ (h.render (4), (std::vector<float> { 1, 0, 0, 1 }));
    EXPECT_EQ (flagsOf (cmp), changingFlags);
}

TEST (UGCompare, ConstantInputsGiveAConstantNeverAZero)
{
    struct Case
    {
        Flags in;
        int op;
        float expected;
    };
    const Case cases[] = {
        { Flags::zero, 0, 1.0f },     // two silent inputs are equal
        { Flags::zero, 1, 0.0f },     // "not equal" of silence is 0, still not flagged zero
        { Flags::constant, 2, 1.0f }, // 0.1 < 0.25
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.op);
        EngineHarness h;
        h.addSignal (1, { 0.1f }, c.in);
        auto* cmp = h.add (compareType, 2);
        h.connect (1, 0, 2, 0);
        h.listenTo (2, 0);
        h.send (makeCompareModeEvent (c.op).toOutputChain (2));
        if (c.in == Flags::constant)
            h.send (makeValueEvent (0.25f).toOutputChain (2));
        EXPECT_EQ (h.render (3), std::vector<float> (3, c.expected));
        // Even a zero-flagged input yields a constant-flagged output, so a result of 0 is never
        // marked zero.
        EXPECT_EQ (flagsOf (cmp), constantFlags);
    }
}
