/*
 * Checks the vector forms of the filter's pitch-to-frequency and tangent conversions, and of its
 * per-chunk coefficient cache, against the scalar float code at each SIMD level. Inputs are padded
 * to whole sixteen-lane vectors and run through map4, map8 or map16, which instantiate one
 * template for their lane type under the matching target attribute. Every result must match
 * mapFloat to the bit. The cache test runs the scalar reference followScalar and a chunk kernel
 * over the same cutoff signals. It compares each coefficient and the cachedCutoff and previous
 * values each one leaves behind.
 */
#include "processor/modules/satfilter/Coefficients.h"
#include "tests/processor/modules/satfilter/LaneTesting.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <limits>
#include <vector>

using namespace satfilter;
using namespace satfilter_testing;

namespace
{
constexpr float infinity = std::numeric_limits<float>::infinity();
const float notANumber = std::numeric_limits<float>::quiet_NaN();

/** values, padded with copies of the last one to a whole number of sixteen-lane vectors. */
std::vector<float> padded (std::vector<float> values)
{
    // Because 16 is a multiple of 4 and 8, the padded length suits every width, and mapLanes never
    // copies past the end of values.
    while (values.size() % 16 != 0)
        values.push_back (values.back());
    return values;
}

/** f (values) in vectors of V, into out. */
template <typename V, typename F>
inline void mapLanes (const std::vector<float>& values, float* out, F f) noexcept
{
    // The lanes load and store aligned vectors.
    alignas (64) float in[16], result[16];
    // Each step copies one vector of inputs into the aligned buffer, applies f and copies back
    // only V::width results, so unused lanes of result at smaller widths are never read.
    for (size_t i = 0; i < values.size(); i += V::width)
    {
        std::copy (values.begin() + static_cast<std::ptrdiff_t> (i),
                   values.begin() + static_cast<std::ptrdiff_t> (i + V::width), in);
        f (V::load (in)).store (result);
        std::copy (result, result + V::width, out + i);
    }
}

struct Mapped
{
    std::vector<float> frequencies, tangents;
};

Mapped mapFloat (const std::vector<float>& pitches, const std::vector<float>& hz)
{
    Mapped m;
    for (float p : pitches)
        m.frequencies.push_back (pitchToFrequency (p));
    for (float f : hz)
        m.tangents.push_back (tangentOf (f, highest, piOverRate));
    return m;
}

template <typename V>
inline Mapped mapVectors (const std::vector<float>& pitches, const std::vector<float>& hz) noexcept
{
    Mapped m;
    m.frequencies.resize (pitches.size());
    m.tangents.resize (hz.size());
    mapLanes<V> (pitches, m.frequencies.data(), [] (V x) { return pitchToFrequency (x); });
    mapLanes<V> (hz, m.tangents.data(), [] (V f) { return tangentOf (f, V (highest), V (piOverRate)); });
    return m;
}

Mapped map4 (const std::vector<float>& p, const std::vector<float>& hz) { return mapVectors<Lanes4> (p, hz); }
// The target attribute allows AVX2 instructions here, and flatten inlines the lane template into
// this function; it is called only when the level is avx2.
__attribute__ ((target ("avx2"), flatten)) Mapped map8 (const std::vector<float>& p, const std::vector<float>& hz)
{
    return mapVectors<Lanes8> (p, hz);
}
__attribute__ ((target ("avx512f"), flatten)) Mapped map16 (const std::vector<float>& p, const std::vector<float>& hz)
{
    return mapVectors<Lanes16> (p, hz);
}

/** The coefficients the scalar filter gives sample by sample with its cache, from cutoffs read
    with the given stride; cachedCutoff and previous as they are left. */
struct CacheRun
{
    std::vector<float> out;
    float cachedCutoff, previous;
};

// A sample converts only when its cutoff is more than cutoffTolerance away from the cached cutoff,
// not from the previous sample. The negated <= also converts on NaN, since every comparison with
// NaN is false. Samples that do not convert repeat the last coefficient, starting from the one
// passed in.
CacheRun followScalar (const float* cutoff, int stride, int n, float cachedCutoff, float previous)
{
    CacheRun run { {}, cachedCutoff, previous };
    for (int i = 0; i < n; ++i)
    {
        const float c = cutoff[i * stride];
        if (! (std::fabs (c - run.cachedCutoff) <= cutoffTolerance))
        {
            run.cachedCutoff = c;
            run.previous = tangentOf (pitchToFrequency (c), highest, piOverRate);
        }
        run.out.push_back (run.previous);
    }
    return run;
}

using ChunkKernel = void (*) (const float*, int, int, float, float, float&, float&, float*);
// Puts the sixteen-lane template under the AVX-512 target with the same signature as the other
// kernels, so ChunkKernel can point to it.
__attribute__ ((target ("avx512f"), flatten)) void chunk16 (const float* cutoff, int stride, int n, float high,
                                                            float pr, float& cached, float& previous, float* out)
{
    chunkCoefficients<Lanes16> (cutoff, stride, n, high, pr, cached, previous, out);
}

// The kernel fills an aligned row sized for a whole chunk and updates cachedCutoff and previous
// through its references; only the first n entries are kept.
CacheRun followChunk (ChunkKernel kernel, const float* cutoff, int stride, int n, float cachedCutoff, float previous)
{
    alignas (64) float row[wideChunk];
    CacheRun run { {}, cachedCutoff, previous };
    kernel (cutoff, stride, n, highest, piOverRate, run.cachedCutoff, run.previous, row);
    run.out.assign (row, row + n);
    return run;
}

/** A chunk's cutoff signal: sample i of n. */
struct CutoffCase
{
    const char* name;
    float (*cutoff) (int i);
    bool constant; // read with stride 0
    // The cutoff the cache holds before the chunk. -100 stands for the state after a reset and
    // lies far enough from every case's cutoffs that the first sample converts.
    float cachedCutoff;
};

constexpr float tolerance = cutoffTolerance;

// Traced through followScalar: a constant 0.3 plus half the tolerance, against a cached 0.3, never
// converts and yields the starting coefficient throughout. Twice the tolerance converts on the
// first sample and then holds. A difference of exactly the tolerance keeps the cache, because the
// test is <=.
const CutoffCase cutoffCases[] {
    { "first sample after a reset", [] (int) { return 0.3f; }, true, -100.0f },
    { "constant within the tolerance of the cached", [] (int) { return 0.3f + 0.5f * tolerance; }, true, 0.3f },
    { "constant just beyond the tolerance", [] (int) { return 0.3f + 2.0f * tolerance; }, true, 0.3f },
    { "held, as cached", [] (int) { return 0.25f; }, false, 0.25f },
    { "sweep that converts every sample", [] (int i) { return -0.5f + 0.01f * static_cast<float> (i); }, false,
      -100.0f },
    { "steps of exactly the tolerance", [] (int i) { return tolerance * static_cast<float> (i % 5); }, false, 0.0f },
    { "creeping staircase", [] (int i) { return 0.1f + 0.00001f * static_cast<float> (i); }, false, 0.1f },
    { "every sample but one converts",
      [] (int i) { return i == 37 ? -0.5f + 0.01f * 36.0f : -0.5f + 0.01f * static_cast<float> (i); }, false, -100.0f },
    { "below 10 Hz and above 0.499 of the rate", [] (int i) { return i % 3 == 0 ? -3.0f : (i % 3 == 1 ? 3.0f : 0.0f); },
      false, -100.0f },
    { "NaN and infinite cutoffs",
      [] (int i) { return i % 4 == 1 ? std::numeric_limits<float>::quiet_NaN() : (i % 4 == 2 ? infinity : 0.2f); },
      false, 0.2f },
};

class CoefficientsTest : public EveryLevel
{};
SATFILTER_EVERY_LEVEL (CoefficientsTest);
} // namespace

TEST_P (CoefficientsTest, PitchToFrequencyAndTangentGiveTheScalarFloats)
{
    const auto pitches = padded ({ -3.0f, -1.0f, -0.6f, -1.0e-40f, -0.0f, 0.0f, 0.078125f, 0.2f, 0.5f, 0.99f, 1.0f,
                                   2.0f, 20.0f, 30.0f, -30.0f, infinity, -infinity, notANumber });
    const auto hz = padded ({ -1.0f, 0.0f, 5.0f, 9.999f, 10.0f, 10.001f, 440.0f, 1000.0f, 20000.0f, highest,
                              std::nextafter (highest, 0.0f), std::nextafter (highest, infinity), 1.0e30f, infinity,
                              -infinity, notANumber, 1.0e-40f });
    const auto expected = mapFloat (pitches, hz);
    // At width 1 the reference is compared with itself, since the scalar level has no lane kernel
    // to check.
    const auto result = width() == 16 ? map16 (pitches, hz)
        : width() == 8                ? map8 (pitches, hz)
        : width() == 4                ? map4 (pitches, hz)
                                      : expected;
    for (size_t i = 0; i < pitches.size(); ++i)
        EXPECT_TRUE (sameBits (result.frequencies[i], expected.frequencies[i]))
            << "pitch " << pitches[i] << ": " << result.frequencies[i] << " against " << expected.frequencies[i];
    for (size_t i = 0; i < hz.size(); ++i)
        EXPECT_TRUE (sameBits (result.tangents[i], expected.tangents[i]))
            << hz[i] << " Hz: " << result.tangents[i] << " against " << expected.tangents[i];
}

TEST_P (CoefficientsTest, ChunkCoefficientsFollowTheCacheSampleBySample)
{
    if (width() == 1)
        GTEST_SKIP() << "the scalar filter converts sample by sample";
    const ChunkKernel kernel =
        width() == 16 ? &chunk16 : (width() == 8 ? &chunkCoefficientsAvx2 : &chunkCoefficients<Lanes4>);
    // The lengths end before, at and after vector edges, up to a full chunk. In the NaN case, with
    // 0.2 cached, sample 1's NaN converts. Sample 2's infinity converts because its distance from
    // the NaN is NaN. Sample 3's 0.2 converts because it lies infinitely far from the cached
    // infinity.
    for (const auto& c : cutoffCases)
        for (int n : { 1, 3, 4, 5, 15, 16, 17, 63, 100, 127, 128 })
        {
            SCOPED_TRACE (testing::Message() << c.name << ", " << n << " samples");
            alignas (64) float cutoff[wideChunk];
            for (int i = 0; i < wideChunk; ++i)
                cutoff[i] = c.cutoff (i);
            const int stride = c.constant ? 0 : 1;
            // Samples before the first conversion must repeat this value, so a kernel that
            // converts too early or too late differs there.
            const float previous = 0.123f;
            const auto expected = followScalar (cutoff, stride, n, c.cachedCutoff, previous);
            const auto result = followChunk (kernel, cutoff, stride, n, c.cachedCutoff, previous);
            for (size_t i = 0; i < expected.out.size(); ++i)
                ASSERT_TRUE (sameBits (result.out[i], expected.out[i]))
                    << "sample " << i << ": " << result.out[i] << " against " << expected.out[i];
            EXPECT_TRUE (sameBits (result.cachedCutoff, expected.cachedCutoff));
            EXPECT_TRUE (sameBits (result.previous, expected.previous));
        }
}
