#include "engine/ugens/UGNoise.h"

#include "engine/simd/SimdLevel.h"
#include "tests/engine/ugens/UGTestSupport.h"

#include <cstdlib>

using namespace ugtest;
using testing_modules::EngineHarness;

namespace
{
/** Renders n samples of a new noise generator. */
std::vector<float> noise (int n, bool flag = true, PortFlags* flags = nullptr)
{
    EngineHarness h;
    auto* m = addUG<UGNoise> (h, 9, 2);
    h.listenTo (2, 0);
    h.send (makeNoiseFlagEvent (flag).toOutputChain (2));
    auto out = h.render (n);
    if (flags != nullptr)
        *flags = flagsOf (m);
    return out;
}

uint32_t modularInverse (uint32_t a)
{
    // Newton's iteration for the inverse of an odd number modulo 2^32.
    uint32_t x = a;
    for (int i = 0; i < 5; ++i)
        x *= 2u - a * x;
    return x;
}
} // namespace

TEST (UGNoise, TheFirstGeneratorOfAProcessStartsFromItsFixedSeed)
{
    // The death-test machinery runs this block in a freshly started copy of the test program,
    // where no generator has been made yet.
    GTEST_FLAG_SET (death_test_style, "threadsafe");
    EXPECT_EXIT (
        {
            const uint32_t expectedState = 1647348u * 69069u + 1u;
            const float expected = static_cast<float> (static_cast<int32_t> (expectedState)) * 4.656613e-10f;
            const bool fresh = UGNoise::peekNextSeed() == 1647348u;
            const auto out = noise (1);
            std::exit (fresh && out[0] == expected ? 0 : 1);
        },
        ::testing::ExitedWithCode (0), "");
}

TEST (UGNoise, EachInstanceTakesTheNextSeed)
{
    const uint32_t seed = UGNoise::peekNextSeed();
    const auto first = noise (3);
    const auto second = noise (3);
    uint32_t a = seed, b = seed + 1u;
    for (size_t i = 0; i < 3; ++i)
    {
        a = UGNoise::nextState (a);
        b = UGNoise::nextState (b);
        EXPECT_EQ (first[i], UGNoise::toSample (a));
        EXPECT_EQ (second[i], UGNoise::toSample (b));
    }
    EXPECT_NE (first, second);
}

TEST (UGNoise, AllOnesBecomesZero)
{
    const uint32_t before = (0xfffffffeu) * modularInverse (69069u);
    ASSERT_EQ (before * 69069u + 1u, 0xffffffffu);
    EXPECT_EQ (UGNoise::nextState (before), 0u);
    EXPECT_EQ (UGNoise::toSample (0u), 0.0f);
    EXPECT_EQ (UGNoise::toSample (0x80000000u), -1.0f);
}

TEST (UGNoise, TheFlagOnlyMarksTheOutputAsChanging)
{
    PortFlags flags {};
    noise (256, true, &flags);
    EXPECT_EQ (flags, changingFlags);
    const auto unflagged = noise (256, false, &flags);
    EXPECT_EQ (flags, noFlags);

    float sum = 0.0f, sumSquares = 0.0f;
    for (const float v : unflagged)
    {
        ASSERT_GE (v, -1.0f);
        ASSERT_LE (v, 1.0f);
        sum += v;
        sumSquares += v * v;
    }
    // White noise uniform in [-1, 1): mean near 0, mean square near 1/3.
    EXPECT_NEAR (sum / 256.0f, 0.0f, 0.15f);
    EXPECT_NEAR (sumSquares / 256.0f, 1.0f / 3.0f, 0.08f);
}

TEST (UGNoise, GeneratingManyStepsAtOnceIsTheStepsOneByOne)
{
    // From ordinary states and from states a few steps before the one whose step gives all ones,
    // so that the landing falls on every position of a run of eight and into the tail.
    const uint32_t before = (0xfffffffeu) * modularInverse (69069u);
    const uint32_t inverse = modularInverse (69069u);
    std::vector<uint32_t> starts { 0u, 1u, 0xffffffffu, 1647348u, 123456789u };
    uint32_t back = before;
    for (int k = 0; k < 40; ++k)
    {
        starts.push_back (back);
        back = (back - 1u) * inverse; // the state whose step gives back
    }
    for (const auto level : allSimdLevels)
    {
        ScopedSimdLevel scope (level);
        if (! scope.isExact())
            continue;
        for (const uint32_t start : starts)
            for (const int n : { 1, 7, 8, 15, 16, 17, 24, 31, 32, 33, 47, 48, 64, 128, 200 })
            {
                SCOPED_TRACE (testing::Message() << simdLevelName (level) << " start " << start << " n " << n);
                std::vector<float> out (static_cast<size_t> (n) + 1, 5.0f);
                const uint32_t end = UGNoise::generate (start, out.data(), n);
                uint32_t s = start;
                for (int i = 0; i < n; ++i)
                {
                    s = UGNoise::nextState (s);
                    ASSERT_EQ (out[static_cast<size_t> (i)], UGNoise::toSample (s)) << i;
                }
                EXPECT_EQ (end, s);
                EXPECT_EQ (out.back(), 5.0f);
            }
    }
}
