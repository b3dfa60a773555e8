/*
 * Checks a selector that passes input a or input b sample by sample, under a selector input. A
 * selector of 0.5 or more picks b, and a lower value picks a. An unconnected b is replaced by a
 * value sent as an event. The rig places a at 1, b at 3, the selector at 4 and the select module
 * at 2, feeding its inputs 0, 1 and 2.
 */
#include "engine/ugens/UGSelectIn.h"

#include "tests/engine/ugens/UGTestSupport.h"

using namespace ugtest;
using testing_modules::EngineHarness;

namespace
{
// a is positive and b negative, so the source of each output sample is plain to see.
const std::vector<float> a { 1.0f, 2.0f, 3.0f, 4.0f };
const std::vector<float> b { -1.0f, -2.0f, -3.0f, -4.0f };

struct SelectRig
{
    EngineHarness h;
    UGSelectIn* select = nullptr;

    SelectRig (Flags flagsA, bool connectB, Flags flagsB, std::vector<float> selector, Flags selectorFlags)
    {
        h.addSignal (1, a, flagsA);
        h.addSignal (3, b, flagsB);
        h.addSignal (4, std::move (selector), selectorFlags);
        select = addUG<UGSelectIn> (h, 32, 2);
        h.connect (1, 0, 2, 0);
        // Without this connection, input 1 stays open and the stored value stands in.
        if (connectB)
            h.connect (3, 0, 2, 1);
        h.connect (4, 0, 2, 2);
        h.listenTo (2, 0);
    }
};
} // namespace

TEST (UGSelectIn, TheStoredValueStandsInForAnUnconnectedB)
{
    for (const Flags flagsA : { Flags::zero, Flags::perSample })
    {
        SCOPED_TRACE (static_cast<int> (flagsA));
        // A selector of 0.7 picks b, which is the stored 2.0 whether a is silent or not.
        SelectRig r (flagsA, false, Flags::perSample, { 0.7f }, Flags::constant);
        r.h.send (makeValueEvent (2.0f).toOutputChain (2));
        EXPECT_EQ (r.h.render (4), std::vector<float> (4, 2.0f));
    }
}

TEST (UGSelectIn, HalfSelectsB)
{
    SelectRig r (Flags::perSample, true, Flags::perSample, { 0.5f }, Flags::constant);
    EXPECT_EQ (r.h.render (4), b);
    // 0.5 is inclusive for b; 0.4999 still picks a.
    SelectRig low (Flags::perSample, true, Flags::perSample, { 0.4999f }, Flags::constant);
    EXPECT_EQ (low.h.render (4), a);
}

TEST (UGSelectIn, ASelectedConstantFillsTheSubBlock)
{
    SelectRig r (Flags::changing, true, Flags::constant, { 0.9f }, Flags::constant);
    // A constant b fills all four samples with its first value.
    EXPECT_EQ (r.h.render (4), std::vector<float> (4, b[0]));
    // The output is flagged changing, not constant, because a changes.
    EXPECT_EQ (flagsOf (r.select), changingFlags);
}

TEST (UGSelectIn, AMovingSelectorPicksPerSample)
{
    SelectRig r (Flags::perSample, true, Flags::perSample, { 0.1f, 0.6f, 0.5f, 0.2f }, Flags::changing);
    EXPECT_EQ (r.h.render (4), (std::vector<float> { a[0], b[1], b[2], a[3] }));

    SelectRig value (Flags::perSample, false, Flags::perSample, { 0.1f, 0.6f, 0.5f, 0.2f }, Flags::changing);
    value.h.send (makeValueEvent (7.0f).toOutputChain (2));
    // The stored 7 appears just where the selector is 0.5 or more.
    EXPECT_EQ (value.h.render (4), (std::vector<float> { a[0], 7.0f, 7.0f, a[3] }));
}

TEST (UGSelectIn, OutputStates)
{
    SelectRig silent (Flags::zero, true, Flags::zero, { 0.9f }, Flags::changing);
    silent.h.render (4);
    // Two silent inputs give zero flags even under a changing selector.
    EXPECT_EQ (flagsOf (silent.select), zeroFlags);

    SelectRig constant (Flags::constant, true, Flags::constant, { 0.1f }, Flags::constant);
    EXPECT_EQ (constant.h.render (4), std::vector<float> (4, a[0]));
    // Two constant inputs and a constant selector give constant flags.
    EXPECT_EQ (flagsOf (constant.select), constantFlags);
}
