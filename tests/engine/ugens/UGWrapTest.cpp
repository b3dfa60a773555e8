#include "engine/ugens/UGWrap.h"

#include "tests/engine/ugens/UGTestSupport.h"

#include <climits>
#include <cmath>
#include <limits>

using namespace ugtest;
using testing_modules::EngineHarness;

TEST (UGWrap, FoldsIntoOnePeriod)
{
    struct Case
    {
        float modulus;
        float x;
        float expected;
    };
    const Case cases[] = {
        { 1.0f, 2.25f, 0.25f },    { 1.0f, -0.25f, 0.75f }, { 1.0f, -1.0f, 1.0f },
        { 1.0f, 0.0f, 0.0f },      { 0.5f, 1.3f, 0.3f },    { -1.0f, 0.25f, -0.75f },
        { -1.0f, -0.25f, -0.25f }, { 0.0f, 3.5f, 3.5f },    { 0.0f, -2.0f, -2.0f },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << "modulus " << c.modulus << " x " << c.x);
        EngineHarness h;
        h.addSignal (1, { c.x });
        auto* wrap = h.add (23, 2);
        h.connect (1, 0, 2, 0);
        h.listenTo (2, 0);
        h.send (makeValueEvent (c.modulus).toOutputChain (2));
        EXPECT_NEAR (h.render (1)[0], c.expected, 1e-6f);
        EXPECT_NEAR (tickSamples (wrap, 1)[0], c.expected, 1e-6f) << "the tick adds no offset";
    }
}

TEST (UGWrap, LargeQuotientsKeepTheRemaindersDigits)
{
    // With many periods folded away, m times the quotient no longer fits a float: rounding it
    // before the subtraction loses most of the remainder (1000.3 mod 0.7 came out as 0).
    struct Case
    {
        float modulus;
        float x;
    };
    const Case cases[] = {
        { 0.7f, 1000.3f }, { 0.7f, 5000.1f }, { 1.1f, 5000.1f }, { 0.3f, 123.456f }, { 0.7f, 2.25f }
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << "modulus " << c.modulus << " x " << c.x);
        const double exact = std::fmod (static_cast<double> (c.x), static_cast<double> (c.modulus));
        const float folded = UGWrap::fold (c.x, c.modulus);
        EXPECT_NEAR (folded, exact, 1e-6 * std::fabs (exact) + 1e-12);
    }
}

TEST (UGWrap, QuotientsBeyondTheIntegerRangeSaturate)
{
    // x / m past 2^31 must not reach an undefined conversion: the quotient saturates, so the
    // result is x minus m times the largest (or smallest) 32-bit integer.
    const float big = 3.0e9f;
    EXPECT_EQ (UGWrap::fold (big, 1.0f), big - static_cast<float> (INT_MAX));
    EXPECT_EQ (UGWrap::fold (-big, 1.0f), -big - static_cast<float> (INT_MIN) + 1.0f);
    EXPECT_TRUE (std::isinf (UGWrap::fold (std::numeric_limits<float>::infinity(), 1.0f)));
    EXPECT_TRUE (std::isnan (UGWrap::fold (std::numeric_limits<float>::quiet_NaN(), 1.0f)));
    EXPECT_EQ (UGWrap::fold (1e30f, 0.0f), 1e30f);
}

TEST (UGWrap, FlagsFollowTheInput)
{
    EngineHarness h;
    h.addSignal (1, {}, Flags::zero);
    auto* wrap = h.add (23, 2);
    h.connect (1, 0, 2, 0);
    h.listenTo (2, 0);
    h.render (3);
    EXPECT_EQ (flagsOf (wrap), zeroFlags);
}
