#include "processor/modules/shift/LineReads.h"

#include "engine/simd/SimdLevel.h"
#include "processor/modules/ShiftModule.h"

#include "tests/processor/modules/shift/KernelTestSupport.h"
#include <gtest/gtest.h>

#include <cctype>
#include <cstring>
#include <juce_core/juce_core.h>
#include <string>
#include <vector>

using namespace shiftKernels;
using namespace kernel_tests;

namespace
{
/** A filled stereo line of noise, as the module's lines are once they have been written round. */
struct NoiseLine
{
    std::vector<float> left, right;
    ShiftModule::Line line;

    explicit NoiseLine (int length) : left (static_cast<size_t> (length)), right (static_cast<size_t> (length))
    {
        line.setBuffers (length, left.data(), right.data());
        juce::Random random (17);
        for (int i = 0; i < length; ++i)
            line.writeStereo (random.nextFloat() * 2.0f - 1.0f, random.nextFloat() * 2.0f - 1.0f);
    }

    int length() const { return line.getCapacity(); }

    /** The scalar reference: the line's own read plus the tiny offset the routes add. */
    void reference (float x, float& l, float& r) const
    {
        line.readStereoWrappedFilled (x, l, r);
        l += 1.0e-8f;
        r += 1.0e-8f;
    }
};

#if defined(SHIFT_MODULE_WIDE_READS)
// The wide forms, compiled for their instruction sets and called only where the processor has
// them; results go through memory so that no wide vector crosses into code built without them.
__attribute__ ((target ("avx2"))) void readWide (const NoiseLine& n, const float* x, float* out)
{
    _mm256_storeu_ps (out, readFourWide (n.line, n.left.data(), n.right.data(), _mm_loadu_ps (x)));
}

__attribute__ ((target ("avx512f,avx512vl"))) void readWindow (const NoiseLine& n, const float* x, float* out)
{
    _mm256_storeu_ps (out, readFourWindow (n.line, n.left.data(), n.right.data(), _mm_loadu_ps (x)));
}

__attribute__ ((target ("avx512f,avx512vl"))) void readPair (const NoiseLine& n, const float* xA, const float* xB,
                                                             const float* hA, const float* hB, float* outA, float* outB)
{
    __m256 a, b;
    readPairWindows (n.left.data(), n.right.data(), _mm_loadu_ps (xA), _mm_loadu_ps (xB), _mm_loadu_ps (hA),
                     _mm_loadu_ps (hB), a, b);
    _mm256_storeu_ps (outA, a);
    _mm256_storeu_ps (outB, b);
}
#endif

struct ReadCase
{
    const char* what;
    int length;
    float x[4]; // positions counted back from the line's end when negative
};

std::vector<float> positionsOf (const ReadCase& c)
{
    std::vector<float> x;
    for (const float p : c.x)
        x.push_back (p < 0.0f ? static_cast<float> (c.length) + p : p);
    return x;
}

const ReadCase readCases[] = {
    { "inside", 1000, { 10.25f, 11.75f, 13.0f, 14.5f } },
    { "at the line's start", 1000, { 0.0f, 0.5f, 0.999f, 1.0f } },
    { "at the line's end", 1000, { -3.5f, -2.25f, -1.5f, -0.01f } },
    { "straddling the wrap", 1000, { -1.5f, -0.5f, 0.25f, 1.75f } },
    { "all four on one sample", 64, { 20.0f, 20.0f, 20.0f, 20.0f } },
    { "a window apart", 1000, { 100.0f, 104.5f, 109.0f, 113.9f } },
    { "beyond one window", 1000, { 100.0f, 110.0f, 120.0f, 130.0f } },
    { "short line", 16, { 0.5f, 7.5f, 14.25f, 15.5f } },
    { "large line", 1 << 21, { 2097000.5f, 2097001.0f, 2097002.5f, 2097003.0f } },
};

class LineReadsTest : public ::testing::TestWithParam<ReadCase>
{};

// The polynomial written once gives the line's own scalar read (Interpolator4) to the bit.
TEST_P (LineReadsTest, TheHermiteTemplateIsTheLinesRead)
{
    const auto& c = GetParam();
    NoiseLine n (c.length);
    for (const float x : positionsOf (c))
    {
        const int i = static_cast<int> (x);
        if (i < 1 || i > c.length - 3)
            continue; // the line wraps these itself
        const float t = x - static_cast<float> (i);
        float l, r, expectedL, expectedR;
        hermiteInto (l, t, n.left[static_cast<size_t> (i - 1)], n.left[static_cast<size_t> (i)],
                     n.left[static_cast<size_t> (i + 1)], n.left[static_cast<size_t> (i + 2)]);
        hermiteInto (r, t, n.right[static_cast<size_t> (i - 1)], n.right[static_cast<size_t> (i)],
                     n.right[static_cast<size_t> (i + 1)], n.right[static_cast<size_t> (i + 2)]);
        n.line.readStereoWrappedFilled (x, expectedL, expectedR);
        EXPECT_EQ (bitsOf (l), bitsOf (expectedL)) << x;
        EXPECT_EQ (bitsOf (r), bitsOf (expectedR)) << x;
    }
}

// Each vector form of the four-position read against the scalar reference, lane by lane, at
// every level the processor has.
TEST_P (LineReadsTest, EveryFormReadsAsTheScalarReference)
{
    const auto& c = GetParam();
    NoiseLine n (c.length);
    const auto x = positionsOf (c);
    float expectedL[4], expectedR[4];
    for (int lane = 0; lane < 4; ++lane)
        n.reference (x[static_cast<size_t> (lane)], expectedL[lane], expectedR[lane]);
    const auto expectLanes = [&] (const float* l, const float* r, const std::string& form) {
        for (int lane = 0; lane < 4; ++lane)
        {
            EXPECT_EQ (bitsOf (l[lane]), bitsOf (expectedL[lane])) << form << ", lane " << lane;
            EXPECT_EQ (bitsOf (r[lane]), bitsOf (expectedR[lane])) << form << ", lane " << lane;
        }
    };

    LaneReads reads;
    for (int lane = 0; lane < 4; ++lane)
        reads.set (lane, x[static_cast<size_t> (lane)]);
    __m128 l4, r4;
    readLanes (n.line, n.left.data(), n.right.data(), reads, l4, r4);
    alignas (16) float l[4], r[4];
    _mm_store_ps (l, l4);
    _mm_store_ps (r, r4);
    expectLanes (l, r, "sse2");

#if defined(SHIFT_MODULE_WIDE_READS)
    float wide[8];
    if (cpuSimdLevel() >= SimdLevel::avx2)
    {
        readWide (n, x.data(), wide);
        expectLanes (wide, wide + 4, "avx2");
    }
    if (cpuSimdLevel() >= SimdLevel::avx512)
    {
        readWindow (n, x.data(), wide);
        expectLanes (wide, wide + 4, "avx512");
    }
#endif
}

INSTANTIATE_TEST_SUITE_P (Positions, LineReadsTest, ::testing::ValuesIn (readCases), kernel_tests::CaseName());

#if defined(SHIFT_MODULE_WIDE_READS)
// Both grains' windows at once (the runs' AVX-512 pair read) give each grain's reads times its
// gains, as the scalar reference and the gain multiply give them one by one.
TEST (LineReadsPairTest, ThePairReadIsEachGrainsReadTimesItsGains)
{
    if (cpuSimdLevel() < SimdLevel::avx512)
        GTEST_SKIP() << "the processor has no AVX-512";
    NoiseLine n (4096);
    const float xA[4] = { 1.0f, 2.5f, 3.75f, 5.0f };
    const float xB[4] = { 4070.5f, 4071.0f, 4072.25f, 4073.5f };
    const float hA[4] = { 0.0f, 0.25f, 0.5f, 1.0f };
    const float hB[4] = { 1.0f, 0.75f, 0.125f, 0.0f };
    float a[8], b[8];
    readPair (n, xA, xB, hA, hB, a, b);
    for (int lane = 0; lane < 4; ++lane)
    {
        float l, r;
        n.reference (xA[lane], l, r);
        EXPECT_EQ (bitsOf (a[lane]), bitsOf (l * hA[lane])) << lane;
        EXPECT_EQ (bitsOf (a[lane + 4]), bitsOf (r * hA[lane])) << lane;
        n.reference (xB[lane], l, r);
        EXPECT_EQ (bitsOf (b[lane]), bitsOf (l * hB[lane])) << lane;
        EXPECT_EQ (bitsOf (b[lane + 4]), bitsOf (r * hB[lane])) << lane;
    }
}
#endif
} // namespace
