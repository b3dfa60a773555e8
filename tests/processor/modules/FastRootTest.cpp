#include "processor/modules/FastRoot.h"

#include "engine/simd/SimdLevel.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

namespace
{
uint32_t bitsOf (float x)
{
    uint32_t u;
    std::memcpy (&u, &x, sizeof u);
    return u;
}

float floatOf (uint32_t u)
{
    float x;
    std::memcpy (&x, &u, sizeof x);
    return x;
}

double relativeDifference (float q)
{
    const double exact = fastRootReference (q);
    return std::fabs (static_cast<double> (fastRoot (q)) - exact) / exact;
}

constexpr double allowance = 1.0e-6;
const uint32_t lowestFast = bitsOf (0x1p-32f);
const uint32_t firstSlow = bitsOf (0x1p32f);
} // namespace

TEST (FastRootTest, StaysWithinTheAllowanceOverTheTabulatedRange)
{
    // From 2^-32 to 2^32 every fifth float, and every float of the binades at both ends (where
    // the reference's rounding of its exponent is largest) and of [1, 4) (either parity): each
    // binade, each interval, each mantissa of a row.
    const auto everyFloat = [] (uint32_t u) {
        const uint32_t binade = u >> 23;
        return binade <= (lowestFast >> 23) + 1 || binade + 2 >= (firstSlow >> 23) || binade == 127 || binade == 128;
    };
    double worst = 0.0;
    uint32_t worstAt = 0;
    for (uint32_t u = lowestFast; u < firstSlow; u += everyFloat (u) ? 1u : 5u)
    {
        const float q = floatOf (u);
        const float root = fastRoot (q);
        const double exact = fastRootReference (q);
        const double d = std::fabs (static_cast<double> (root) - exact) / exact;
        if (d > worst)
        {
            worst = d;
            worstAt = u;
        }
    }
    std::cout << "worst relative difference " << worst << " at " << floatOf (worstAt) << "\n";
    ASSERT_LE (worst, allowance) << floatOf (worstAt);
    // The cubics follow the composition far closer than the allowance; most of what is left is
    // the reference rounding its exponent to a float.
    EXPECT_LT (worst, 0.8 * allowance) << floatOf (worstAt);
}

TEST (FastRootTest, StaysWithinTheAllowanceAtEveryIntervalEdge)
{
    using namespace fast_root_detail;
    for (uint32_t exponent = lowestFast; exponent < firstSlow; exponent += 0x00800000u)
        for (uint32_t i = 0; i < static_cast<uint32_t> (intervals); ++i)
            for (int offset : { -2, -1, 0, 1, 2 })
            {
                const uint32_t u = exponent + (i << intervalShift) + static_cast<uint32_t> (offset);
                if (u < lowestFast || u >= firstSlow)
                    continue;
                ASSERT_LE (relativeDifference (floatOf (u)), allowance) << floatOf (u);
            }
}

TEST (FastRootTest, IsAlmostTheSquareRootItStandsFor)
{
    // The cubic's ripple, not the tabulation, sets how far the root strays from sqrt.
    for (float q : { 0x1p-32f, 1.0e-6f, 0.25f, 0.5f, 1.0f, 2.0f, 3.0f, 1.0e6f, 0x1p31f })
        EXPECT_NEAR (fastRoot (q) / std::sqrt (q), 1.0f, 2.0e-4f) << q;
}

TEST (FastRootTest, IsTheReferenceOutsideTheTabulatedRange)
{
    const uint32_t last = bitsOf (std::numeric_limits<float>::max());
    for (uint32_t u = bitsOf (std::numeric_limits<float>::denorm_min()); u < lowestFast; u += 101)
        ASSERT_EQ (bitsOf (fastRoot (floatOf (u))), bitsOf (fastRootReference (floatOf (u)))) << floatOf (u);
    for (uint32_t u = firstSlow; u <= last; u += 101)
        ASSERT_EQ (bitsOf (fastRoot (floatOf (u))), bitsOf (fastRootReference (floatOf (u)))) << floatOf (u);

    for (float q : { 1.0e-30f, std::nextafter (0x1p-32f, 0.0f), 0x1p32f, std::numeric_limits<float>::max(),
                     std::numeric_limits<float>::infinity() })
        EXPECT_EQ (bitsOf (fastRoot (q)), bitsOf (fastRootReference (q))) << q;
    EXPECT_TRUE (std::isnan (fastRoot (std::numeric_limits<float>::quiet_NaN())));
}

#if defined(__GNUC__) && defined(__x86_64__)
namespace
{
/** fastRootLanes16() over 16 consecutive floats from first, negated in the odd lanes when
    negateOdd; counts the lanes that differ from fastRoot() and those it leaves to fastRoot(). */
__attribute__ ((target ("avx512f"))) void compareLanes (uint32_t first, bool negateOdd, int& differing, int& outside)
{
    alignas (64) float q[16], r[16];
    for (uint32_t k = 0; k < 16; ++k)
        q[k] = floatOf (first + k);
    const auto negate = static_cast<__mmask16> (negateOdd ? 0xaaaa : 0);
    __mmask16 inTable;
    _mm512_store_ps (r, fastRootLanes16 (_mm512_load_ps (q), negate, 0xffff, inTable));
    for (int k = 0; k < 16; ++k)
    {
        if (((inTable >> k) & 1) == 0)
        {
            ++outside;
            continue;
        }
        const float root = fastRoot (q[k]);
        const float expected = ((negate >> k) & 1) != 0 ? -root : root;
        if (bitsOf (r[k]) != bitsOf (expected))
            ++differing;
    }
}
} // namespace

TEST (FastRootTest, SixteenLanesGiveTheScalarRootToTheBit)
{
    if (activeSimdLevel() < SimdLevel::avx512)
        GTEST_SKIP() << "no AVX-512 on this processor, or a lower SIMD level chosen";
    // Runs of sixteen floats every 1009 floats across the table's range and past both of its
    // ends, each run with and without negated lanes.
    int differing = 0, outside = 0, runs = 0;
    for (uint32_t u = lowestFast - (1u << 22); u < firstSlow + (1u << 22); u += 16 * 1009, ++runs)
        compareLanes (u, runs % 2 == 1, differing, outside);
    EXPECT_EQ (differing, 0);
    EXPECT_GT (outside, 0);
    EXPECT_LT (outside, 16 * runs / 50);

    // Every float of two binades, one of either parity: every row, every position in it.
    differing = 0;
    outside = 0;
    for (uint32_t u = bitsOf (1.0f); u < bitsOf (4.0f); u += 16, ++runs)
        compareLanes (u, runs % 2 == 1, differing, outside);
    EXPECT_EQ (differing, 0);
    EXPECT_EQ (outside, 0);
}
#endif
