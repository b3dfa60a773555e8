/*
 * Checks that UGStatic outputs the value of a value event as a constant. A value within one
 * millionth of zero is reported as a zero output that reads 0.
 */
#include "engine/ugens/UGStatic.h"

#include "tests/engine/ugens/UGTestSupport.h"

using namespace ugtest;
using testing_modules::EngineHarness;

TEST (UGStatic, ValueWithinOneMillionthOfZeroIsSilence)
{
    struct Case
    {
        float value;
        PortFlags flags;
        float heard;
    };
    // 5e-7 falls inside the band around zero, so it is heard as 0 and flagged zero.
    const Case cases[] = {
        { 0.0f, zeroFlags, 0.0f },
        { 5e-7f, zeroFlags, 0.0f },
        { -2.0f, constantFlags, -2.0f },
        { 0.75f, constantFlags, 0.75f },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.value);
        EngineHarness h;
        auto* st = addUG<UGStatic> (h, 10, 2);
        h.listenTo (2, 0);
        h.send (makeValueEvent (c.value).toOutputChain (2));
        EXPECT_EQ (h.render (5), std::vector<float> (5, c.heard));
        EXPECT_EQ (flagsOf (st), c.flags);
    }
}
