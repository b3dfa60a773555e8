/*
 * Checks fastPow2 against the double-precision std::exp2, and the ratioOf conversion from cents to
 * a ratio clamped to one octave each way. It also checks that fastPow2Normal matches fastPow2 bit
 * for bit over [-126, 126], and, where SSE2 is available, that the four-lane ratioOfLanes gives
 * each lane the same bits as ratioOf.
 */
#include "processor/modules/FastPow2.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <vector>

TEST (FastPow2Test, ExactAtZeroAndCloseAtOne)
{
    EXPECT_EQ (fastPow2 (0.0f), 1.0f);
    // 0 gives exactly 1, while 1 only needs to land within 0.1% of 2.
    EXPECT_NEAR (fastPow2 (1.0f), 2.0f, 2.0f * 0.001f);
}

TEST (FastPow2Test, FollowsTheLibraryPowerOverTheUsedRange)
{
    // Relative error is bounded at 2e-4 at every step of 0.01 over [-20, 20].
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
    // At ±1200 cents the ratio may fall just short of the octave, but beyond it the ratio must be
    // exactly 2 or 0.5. For example, 700 cents lies in [1.4980, 1.4986].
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

TEST (FastPow2Test, TheNormalRangeFormMatchesBitForBit)
{
    // Every 7th float of [-126, 126] (both signs, zero and the integers and half-integers
    // where the rounding of the integer part ties), to the bit.
    const auto check = [] (float x) {
        const float a = fastPow2 (x), b = fastPow2Normal (x);
        uint32_t ua, ub;
        std::memcpy (&ua, &a, sizeof ua);
        std::memcpy (&ub, &b, sizeof ub);
        return ua == ub;
    };
    for (uint32_t sign : { 0u, 0x80000000u })
    {
        for (uint32_t u = 0;; u += 7)
        {
            const uint32_t bits = u | sign;
            float x;
            std::memcpy (&x, &bits, sizeof x);
            // Walking bit patterns upward from zero raises the magnitude monotonically. The
            // negated test also stops on NaN.
            if (! (std::fabs (x) <= 126.0f))
                break;
            ASSERT_TRUE (check (x)) << x;
        }
    }
    for (float x = -126.0f; x <= 126.0f; x += 0.5f)
        ASSERT_TRUE (check (x)) << x;
}

#if defined(__SSE2__)
TEST (FastPow2Test, FourRatiosAtOnceMatchOneAtATimeBitForBit)
{
    // Every 5th float between -4800 and 4800 cents (past both clamps of the octaves and of the
    // ratio), the octaves' edges, and values that are not finite.
    std::vector<float> cents;
    for (uint32_t sign : { 0u, 0x80000000u })
        for (uint32_t u = 0;; u += 5)
        {
            const uint32_t bits = u | sign;
            float x;
            std::memcpy (&x, &bits, sizeof x);
            if (! (std::fabs (x) <= 4800.0f))
                break;
            cents.push_back (x);
        }
    for (float x : { 1200.0f, -1200.0f, 2400.0f, -2400.0f, 1199.99994f, -1199.99994f, 1.0e30f, -1.0e30f,
                     std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity(),
                     std::numeric_limits<float>::quiet_NaN() })
        cents.push_back (x);
    // Zero padding makes each four-float load below stay inside the vector.
    while (cents.size() % 4 != 0)
        cents.push_back (0.0f);

    for (size_t i = 0; i < cents.size(); i += 4)
    {
        alignas (16) float lanes[4];
        // The unaligned load suits any offset into the vector, while _mm_store_ps needs the
        // 16-byte alignment that lanes has.
        _mm_store_ps (lanes, ratioOfLanes (_mm_loadu_ps (cents.data() + i)));
        for (size_t j = 0; j < 4; ++j)
        {
            const float one = ratioOf (cents[i + j]);
            uint32_t a, b;
            std::memcpy (&a, &lanes[j], sizeof a);
            std::memcpy (&b, &one, sizeof b);
            // Comparing bits rather than floats lets the NaN, infinity and signed-zero cases be
            // checked too, where == would fail for NaN.
            ASSERT_EQ (a, b) << cents[i + j];
        }
    }
}
#endif
