#include "processor/modules/HalfLog2.h"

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

/** True when both forms give the same float, bit for bit. */
bool same (float q) { return bitsOf (halfLog2 (q)) == bitsOf (halfLog2Reference (q)); }
} // namespace

TEST (HalfLog2Test, MatchesTheLibraryFormOverEveryBinade)
{
    // Every 61st float from the smallest normal to the largest: each binade, each table
    // interval and each exponent the split produces.
    const uint32_t last = bitsOf (std::numeric_limits<float>::max());
    for (uint32_t u = bitsOf (std::numeric_limits<float>::min()); u <= last; u += 61)
        ASSERT_TRUE (same (floatOf (u))) << floatOf (u);
    ASSERT_TRUE (same (std::numeric_limits<float>::max()));
}

TEST (HalfLog2Test, MatchesTheLibraryFormAroundOne)
{
    // Close to 1 the logarithm is tiny and its relative precision is what matters; the
    // intervals either side of 1 and the edges of their neighbours are taken whole.
    const uint32_t one = bitsOf (1.0f);
    for (uint32_t u = one - 300000; u <= one + 300000; ++u)
        ASSERT_TRUE (same (floatOf (u))) << floatOf (u);
    EXPECT_EQ (halfLog2 (1.0f), 0.0f);
}

TEST (HalfLog2Test, MatchesTheLibraryFormAtTheEdges)
{
    const float cases[] = { 1.0e-30f,
                            std::numeric_limits<float>::denorm_min(),
                            std::numeric_limits<float>::min() * 0.5f,
                            std::numeric_limits<float>::min(),
                            0.5f,
                            2.0f,
                            0.70703125f,
                            1.3984375f,
                            std::numeric_limits<float>::max(),
                            std::numeric_limits<float>::infinity() };
    for (float q : cases)
        EXPECT_TRUE (same (q)) << q;
    EXPECT_TRUE (std::isnan (halfLog2 (std::numeric_limits<float>::quiet_NaN())));
}
