/*
 * Checks the shift module's position kernels. wrapIntoLine folds any read position into a line of
 * a given length, and clampDelayMs bounds a delay in scalar and four-lane form. The echo-position
 * kernels fill a run of read positions for a ramp or a constant delay. Each vector form is held to
 * the plain form bit for bit through bitsOf. Where a vector form places fewer samples, the plain
 * form is called again from where it stopped, and together they must reach the plain form's own
 * count.
 */
#include "processor/modules/shift/LinePositions.h"
#include "processor/modules/shift/EchoPositions.h"

#include "engine/simd/SimdLevel.h"

#include "tests/processor/modules/shift/KernelTestSupport.h"
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

using namespace shiftKernels;
using namespace kernel_tests;

namespace
{
constexpr float nan = std::numeric_limits<float>::quiet_NaN();
constexpr float inf = std::numeric_limits<float>::infinity();

// Positions that cannot be brought into the line read at its start; the others land in it.
TEST (LinePositionsTest, EveryPositionLandsInTheLine)
{
    constexpr int length = 1000;
    struct Case
    {
        // q is the position given to wrapIntoLine and expected its exact result.
        float q, expected;
    };
    // Folding adds or takes away whole lengths: -0.25 becomes 999.75, 2500.5 loses two lengths to
    // give 500.5, and -2500.5 gains three to give 499.5.
    const Case cases[] = {
        { 0.0f, 0.0f },       { 999.5f, 999.5f }, { 1000.0f, 0.0f },    { 1000.25f, 0.25f },
        { -0.25f, 999.75f },  { -1000.0f, 0.0f }, { -1000.5f, 999.5f }, { 2500.5f, 500.5f },
        { -2500.5f, 499.5f }, { nan, 0.0f },      { inf, 0.0f },        { -inf, 0.0f },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.q);
        EXPECT_EQ (wrapIntoLine (c.q, length), c.expected);
    }
    // Far beyond single precision's reach the fold is meaningless, but it must stay in the line.
    for (const float huge : { 1.0e30f, -1.0e30f, 3.4e38f, -3.4e38f, 16777217.0f, -16777217.0f })
    {
        SCOPED_TRACE (huge);
        const float q = wrapIntoLine (huge, length);
        // The range is half open, so a fold that rounds a tiny negative remainder up to exactly
        // 1000 fails EXPECT_LT.
        EXPECT_GE (q, 0.0f);
        EXPECT_LT (q, static_cast<float> (length));
    }
}

// The delay clamp in four lanes is the float clamp lane by lane, for every kind of input.
TEST (LinePositionsTest, TheDelayClampIsTheSameInLanes)
{
    const float longest = 300.0f;
    const float inputs[] = { 0.0f, -0.0f, 25.0f, 299.99f, 300.0f, 1.0e9f, -5.0f, nan, inf, -inf, 1.0e-40f, -1.0e-40f };
    for (const float x : inputs)
    {
        SCOPED_TRACE (x);
        const float scalar = clampDelayMs (x, longest);
        // A NaN result fails this check because every comparison with NaN is false, so the scalar
        // clamp must map NaN into 0..longest.
        EXPECT_TRUE (scalar >= 0.0f && scalar <= longest);
        // _mm_store_ps needs a 16-byte aligned address.
        alignas (16) float lanes[4];
        _mm_store_ps (lanes, clampDelayMs (Lanes4 (x), Lanes4 (longest)));
        // Comparing bits rather than values tells -0.0 from 0.0, so a lane differing only in sign
        // is caught.
        for (const float lane : lanes)
            EXPECT_EQ (bitsOf (lane), bitsOf (scalar));
    }
}

#if defined(SHIFT_MODULE_WIDE_READS)
// Built for AVX-512 on its own, so the rest of the file compiles without it; it is called only
// after cpuSimdLevel reports avx512, and unlike the other forms it takes no start index.
__attribute__ ((target ("avx512f"))) int wideEchoPositions (const float* delay, int stride, int r, int w0, int length,
                                                            float k, float longest, float* positions)
{
    return echoPositionsWide (delay, stride, r, w0, length, k, longest, positions);
}
#endif

struct EchoCase
{
    const char* what;
    int length, w0;
    float delayFrom, delayStep; // delay at the run's first sample and its change per sample
    bool constant;              // the delay input has stride 0
};

class EchoPositionsTest : public ::testing::TestWithParam<EchoCase>
{};

// The SSE2 and AVX-512 forms place what they place as the plain form does, to the bit, and stop
// on a group boundary; the plain form goes on from there.
TEST_P (EchoPositionsTest, EveryFormPlacesThePlainPositions)
{
    const auto& c = GetParam();
    constexpr int r = 128;
    const float k = 44.1f;
    // longest is the line length over k, e.g. 20000 / 44.1 ≈ 453.5, so the 1e6 case lies far
    // beyond it.
    const float longest = static_cast<float> (c.length) / k;
    std::vector<float> delay (r);
    for (int j = 0; j < r; ++j)
        delay[static_cast<size_t> (j)] = c.delayFrom + c.delayStep * static_cast<float> (j);
    // Stride 0 makes every sample read delay[0]; stride 1 walks the ramp, e.g. 40 + 0.2 × 127 =
    // 65.4 at the sweeping case's last sample.
    const int stride = c.constant ? 0 : 1;

    // Slots start at -1 so a slot a form leaves unwritten cannot pass for a placed position; three
    // extra slots give room past r.
    std::vector<float> plain (r + 3, -1.0f);
    const int placed = echoPositionsPlain (delay.data(), stride, 0, r, c.w0, c.length, k, longest, plain.data());
    ASSERT_GT (placed, 0);
    // Compares a form's first upTo positions with the plain ones by bits, then requires each plain
    // position to lie in [0, length).
    const auto check = [&] (const std::vector<float>& positions, int upTo, const char* form) {
        for (int j = 0; j < upTo; ++j)
            ASSERT_EQ (bitsOf (positions[static_cast<size_t> (j)]), bitsOf (plain[static_cast<size_t> (j)]))
                << form << ", sample " << j;
        for (int j = 0; j < placed; ++j)
            ASSERT_TRUE (plain[static_cast<size_t> (j)] >= 0.0f &&
                         plain[static_cast<size_t> (j)] < static_cast<float> (c.length));
    };

    std::vector<float> lanes (r + 3, -1.0f);
    const int byLanes = echoPositionsLanes (delay.data(), stride, 0, r, c.w0, c.length, k, longest, lanes.data());
    EXPECT_EQ (byLanes % 4, 0);
    EXPECT_LE (byLanes, placed);
    check (lanes, byLanes, "sse2");
    // The plain form resumes at byLanes in the same buffer and must stop where it stopped when run
    // alone.
    const int rest = echoPositionsPlain (delay.data(), stride, byLanes, r, c.w0, c.length, k, longest, lanes.data());
    EXPECT_EQ (rest, placed);
    check (lanes, placed, "sse2 then plain");

#if defined(SHIFT_MODULE_WIDE_READS)
    if (cpuSimdLevel() >= SimdLevel::avx512)
    {
        std::vector<float> wide (r + 3, -1.0f);
        const int byWide = wideEchoPositions (delay.data(), stride, r, c.w0, c.length, k, longest, wide.data());
        // The AVX-512 form works in whole groups of 16.
        EXPECT_EQ (byWide % 16, 0);
        EXPECT_LE (byWide, placed);
        check (wide, byWide, "avx512");
    }
#endif
}

const EchoCase echoCases[] = {
    { "constant delay inside", 20000, 10000, 100.0f, 0.0f, true },
    { "reads before the line's start", 20000, 100, 100.0f, 0.0f, true },
    { "writes across the line's end", 20000, 19950, 50.0f, 0.0f, true },
    { "delay sweeping through the start", 20000, 2000, 40.0f, 0.2f, false },
    { "delay of zero reaches the writes", 20000, 5000, 0.0f, 0.0f, true },
    { "delay beyond the line", 20000, 5000, 1.0e6f, 0.0f, true },
    { "negative delays", 20000, 5000, -10.0f, 0.0f, false },
};

// CaseName turns each description into the test name, e.g. "constant delay inside" becomes
// constantdelayinside.
INSTANTIATE_TEST_SUITE_P (Runs, EchoPositionsTest, ::testing::ValuesIn (echoCases), kernel_tests::CaseName());
} // namespace
