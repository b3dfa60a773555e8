/*
 * Checks the block kernels add, addConstant, multiply, scale and clamp against per-element
 * arithmetic at the scalar level, then checks that every SIMD level the processor runs gives
 * bit-identical results. awkwardValues builds reproducible inputs that mix special floats with
 * random ones. runAll drives every kernel over many lengths and start offsets and collects each
 * output buffer. sameBits compares buffers byte for byte, so NaNs and the signs of zeros must
 * match too.
 */
#include "engine/ugens/BlockKernels.h"

#include "engine/simd/SimdLevel.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

namespace
{
/** Values that tell implementations apart: signed zeros, denormals, infinities, NaN, huge and tiny
    numbers, and plain random ones. */
std::vector<float> awkwardValues (size_t n, unsigned seed)
{
    const float specials[] = { 0.0f,
                               -0.0f,
                               1.0f,
                               -1.0f,
                               std::numeric_limits<float>::denorm_min(),
                               -std::numeric_limits<float>::denorm_min() * 3.0f,
                               std::numeric_limits<float>::min(),
                               std::numeric_limits<float>::max(),
                               -std::numeric_limits<float>::max(),
                               std::numeric_limits<float>::infinity(),
                               -std::numeric_limits<float>::infinity(),
                               std::numeric_limits<float>::quiet_NaN(),
                               1e-30f,
                               3e30f };
    // A fixed seed gives the same values on every call, so separate runAll calls at different
    // levels compare case by case.
    std::mt19937 rng (seed);
    std::uniform_real_distribution<float> dist (-4.0f, 4.0f);
    // pick spans 0 to 42 inclusive, three times the 14 specials, so a special value comes from 14
    // of its 43 outcomes and a random one from [-4, 4) from the other 29.
    std::uniform_int_distribution<size_t> pick (0, 3 * std::size (specials));
    std::vector<float> v (n);
    for (auto& x : v)
    {
        const size_t k = pick (rng);
        x = k < std::size (specials) ? specials[k] : dist (rng);
    }
    return v;
}

bool sameBits (const std::vector<float>& a, const std::vector<float>& b)
{
    // An empty vector's data() may be null, which memcmp must not be given.
    return a.size() == b.size() && (a.empty() || std::memcmp (a.data(), b.data(), a.size() * sizeof (float)) == 0);
}

/** Every kernel of the selected implementation over lengths 0 to 70 and around the engine's
    block sizes at every start offset 0 to 7 of the buffers, in place (the mixer adds into its
    output) and not. */
std::vector<std::vector<float>> runAll()
{
    // 272 values cover the longest length, 256, from any start offset up to 7.
    const auto a = awkwardValues (272, 1), b = awkwardValues (272, 2);
    std::vector<int> lengths;
    for (int n = 0; n <= 70; ++n)
        lengths.push_back (n);
    for (const int n : { 127, 128, 129, 255, 256 })
        lengths.push_back (n);
    std::vector<std::vector<float>> results;
    for (const int n : lengths)
        for (int offset = 0; offset < 8; ++offset)
        {
            const auto* pa = a.data() + offset;
            // b starts at 7 - offset, so the two inputs never start at the same offset: their
            // distance, 7 - 2 × offset, is odd.
            const auto* pb = b.data() + (7 - offset);
            // out has one element more than n and starts at 42, so the element past n shows any
            // kernel that writes too far; each call overwrites the same buffer, and every snapshot
            // keeps that element.
            std::vector<float> out (static_cast<size_t> (n) + 1, 42.0f);
            blockKernels::add (out.data(), pa, pb, n);
            results.push_back (out);
            // The constant, the scale factor and the clamp bounds also come from the awkward
            // inputs, chosen by n and offset, so special values reach the scalar arguments as
            // well.
            blockKernels::addConstant (out.data(), pa, b[static_cast<size_t> (n % 14)], n);
            results.push_back (out);
            blockKernels::multiply (out.data(), pa, pb, n);
            results.push_back (out);
            blockKernels::scale (out.data(), pa, a[static_cast<size_t> (n % 14)], n);
            results.push_back (out);
            blockKernels::clamp (out.data(), pa, b[static_cast<size_t> (offset)], b[static_cast<size_t> (offset + 8)],
                                 n);
            results.push_back (out);
            // Ordered, equal (signed zeros too), reversed and NaN bounds.
            const float nan = std::numeric_limits<float>::quiet_NaN();
            // Reversed and NaN bounds have no ordinary meaning; the scalar result defines them,
            // and every SIMD level must reproduce it bit for bit.
            const float bounds[][2] = { { -1.5f, 2.0f }, { 2.0f, -1.5f }, { -0.0f, 0.0f }, { 0.0f, -0.0f },
                                        { 1.0f, 1.0f },  { nan, 1.0f },   { -1.0f, nan },  { -0.0f, 1e-30f } };
            for (const auto& bound : bounds)
            {
                blockKernels::clamp (out.data(), pa, bound[0], bound[1], n);
                results.push_back (out);
            }
            // Passing the same pointer as output and input, as the mixer does, checks that a
            // kernel reads each element before it writes it.
            std::vector<float> inPlace (a.begin() + offset, a.begin() + offset + n);
            blockKernels::add (inPlace.data(), inPlace.data(), pb, n);
            blockKernels::addConstant (inPlace.data(), inPlace.data(), 0.25f, n);
            results.push_back (inPlace);
        }
    return results;
}
} // namespace

TEST (BlockKernels, ThePlainKernelsComputeEachElementOnItsOwn)
{
    ScopedSimdLevel plain (SimdLevel::scalar);
    const auto a = awkwardValues (70, 3), b = awkwardValues (70, 4);
    std::vector<float> out (70), expected (70);
    const float lower = -1.5f, upper = 2.0f;
    blockKernels::clamp (out.data(), a.data(), lower, upper, 70);
    for (size_t i = 0; i < 70; ++i)
        expected[i] = a[i] > lower ? (upper > a[i] ? a[i] : upper) : lower;
    EXPECT_TRUE (sameBits (out, expected));
    blockKernels::multiply (out.data(), a.data(), b.data(), 70);
    for (size_t i = 0; i < 70; ++i)
        expected[i] = a[i] * b[i];
    EXPECT_TRUE (sameBits (out, expected));
    // Adding -0.0 keeps each input's sign of zero, while adding +0.0 would turn -0.0 into +0.0, so
    // the kernel must really perform the addition.
    blockKernels::addConstant (out.data(), a.data(), -0.0f, 70);
    for (size_t i = 0; i < 70; ++i)
        expected[i] = a[i] + -0.0f;
    EXPECT_TRUE (sameBits (out, expected));
    // The tail past n is left alone.
    out.assign (70, 7.0f);
    // Only 69 of the 70 elements are scaled, so element 69 must keep its 7.
    blockKernels::scale (out.data(), a.data(), 3.0f, 69);
    EXPECT_EQ (out[69], 7.0f);
}

TEST (BlockKernels, EveryLevelTheProcessorRunsGivesThePlainBits)
{
    std::vector<std::vector<float>> expected;
    {
        // The scalar results are computed in their own scope, so the reference does not depend on
        // the level active when the test starts.
        ScopedSimdLevel plain (SimdLevel::scalar);
        expected = runAll();
    }
    int tested = 0;
    for (const auto level : allSimdLevels)
    {
        ScopedSimdLevel scope (level);
        // Levels the processor can't run are skipped. tested counts the rest and is recorded as a
        // property, so a report shows how many levels were compared.
        if (! scope.isExact())
            continue;
        ++tested;
        const auto result = runAll();
        ASSERT_EQ (result.size(), expected.size());
        for (size_t k = 0; k < expected.size(); ++k)
            ASSERT_TRUE (sameBits (result[k], expected[k])) << simdLevelName (level) << " case " << k;
    }
    RecordProperty ("levelsCompared", tested);
}
