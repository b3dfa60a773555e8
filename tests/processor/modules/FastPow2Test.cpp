#include "processor/modules/FastPow2.h"

#include <gtest/gtest.h>

#include <cmath>

TEST (FastPow2Test, ExactAtZeroAndCloseAtOne)
{
    EXPECT_EQ (fastPow2 (0.0f), 1.0f);
    EXPECT_NEAR (fastPow2 (1.0f), 2.0f, 2.0f * 0.001f);
}

TEST (FastPow2Test, FollowsTheLibraryPowerOverTheUsedRange)
{
    for (float x = -20.0f; x <= 20.0f; x += 0.01f)
    {
        const double exact = std::exp2 (static_cast<double> (x));
        ASSERT_NEAR (fastPow2 (x) / exact, 1.0, 2e-4) << x;
    }
}

TEST (FastPow2Test, RatiosStayWithinAnOctave)
{
    struct Case
    {
        float cents;
        float lo;
        float hi;
    };
    const Case cases[] = {
        { 0.0f, 1.0f, 1.0f },          { 1200.0f, 1.998f, 2.0f },
        { -1200.0f, 0.5f, 0.5005f },   { 700.0f, 1.4980f, 1.4986f },
        { -500.0f, 0.7490f, 0.7494f }, { 2400.0f, 2.0f, 2.0f }, // above an octave: clamped
        { -2400.0f, 0.5f, 0.5f },      { 1.0e6f, 2.0f, 2.0f },
        { -1.0e6f, 0.5f, 0.5f },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.cents);
        const float r = ratioOf (c.cents);
        EXPECT_GE (r, c.lo);
        EXPECT_LE (r, c.hi);
    }
}
