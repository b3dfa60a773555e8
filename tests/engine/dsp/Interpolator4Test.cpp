#include "engine/dsp/Interpolator4.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

namespace
{
// Independent Hermite reference: the cubic through the four samples with the slopes
// (y1 - y-1) / 2 at y0 and (y2 - y0) / 2 at y1.
double reference (double t, double ym1, double y0, double y1, double y2)
{
    const double m0 = 0.5 * (y1 - ym1);
    const double m1 = 0.5 * (y2 - y0);
    const double t2 = t * t, t3 = t2 * t;
    return (2 * t3 - 3 * t2 + 1) * y0 + (t3 - 2 * t2 + t) * m0 + (-2 * t3 + 3 * t2) * y1 + (t3 - t2) * m1;
}

std::vector<float> randomTable (int n, unsigned seed)
{
    std::mt19937 rng (seed);
    std::uniform_real_distribution<float> dist (-1.0f, 1.0f);
    std::vector<float> t (static_cast<size_t> (n));
    for (auto& v : t)
        v = dist (rng);
    return t;
}
} // namespace

TEST (Interpolator4, IntegerPositionsReturnTheTableValue)
{
    const auto table = randomTable (16, 1);
    Interpolator4 interp;
    interp.setTable (16, table.data(), nullptr);
    for (int k = 0; k < 16; ++k)
    {
        SCOPED_TRACE (k);
        EXPECT_EQ (interp.read (static_cast<float> (k)), table[static_cast<size_t> (k)]);
        EXPECT_EQ (interp.readWrapped (static_cast<float> (k)), table[static_cast<size_t> (k)]);
    }
}

TEST (Interpolator4, EqualSamplesAndStraightLinesAreReproduced)
{
    const std::vector<float> flat (12, 0.25f);
    std::vector<float> line;
    for (int k = 0; k < 12; ++k)
        line.push_back (0.5f + 0.125f * static_cast<float> (k));

    Interpolator4 interp;
    interp.setTable (12, flat.data(), nullptr);
    for (float x = 0.0f; x < 12.0f; x += 0.37f)
        EXPECT_FLOAT_EQ (interp.readWrapped (x), 0.25f) << x;

    interp.setTable (12, line.data(), nullptr);
    for (float x = 1.0f; x < 9.0f; x += 0.37f)
        EXPECT_NEAR (interp.read (x), 0.5f + 0.125f * x, 1e-6f) << x;
}

TEST (Interpolator4, InteriorReadsMatchTheHermiteCubic)
{
    const auto t = randomTable (32, 2);
    Interpolator4 interp;
    interp.setTable (32, t.data(), nullptr);
    for (float x = 1.0f; x < 29.0f; x += 0.73f)
    {
        const auto i = static_cast<size_t> (x);
        const double expected = reference (x - static_cast<float> (i), t[i - 1], t[i], t[i + 1], t[i + 2]);
        EXPECT_NEAR (interp.read (x), expected, 1e-5) << x;
    }
}

TEST (Interpolator4, EdgesAreSilenceForReadAndTheRingForReadWrapped)
{
    const std::vector<float> t { 1.0f, 2.0f, -1.0f, 0.5f, 3.0f, -2.0f, 0.25f, 4.0f };
    Interpolator4 interp;
    interp.setTable (8, t.data(), nullptr);

    // Before the start: y-1 is 0, or the last sample of the ring.
    EXPECT_NEAR (interp.read (0.5f), reference (0.5, 0.0, 1.0, 2.0, -1.0), 1e-6);
    EXPECT_NEAR (interp.readWrapped (0.5f), reference (0.5, 4.0, 1.0, 2.0, -1.0), 1e-6);

    // Beyond the end: samples past the table are 0, or come from its start.
    EXPECT_NEAR (interp.read (6.25f), reference (0.25, -2.0, 0.25, 4.0, 0.0), 1e-6);
    EXPECT_NEAR (interp.readWrapped (6.25f), reference (0.25, -2.0, 0.25, 4.0, 1.0), 1e-6);
    EXPECT_NEAR (interp.read (7.5f), reference (0.5, 0.25, 4.0, 0.0, 0.0), 1e-6);
    EXPECT_NEAR (interp.readWrapped (7.5f), reference (0.5, 0.25, 4.0, 1.0, 2.0), 1e-6);

    // The ring's length itself reads as position 0.
    EXPECT_EQ (interp.readWrapped (8.0f), 1.0f);
}

TEST (Interpolator4, StereoReadsGiveTheMonoReadOfEachTable)
{
    const auto l = randomTable (20, 3);
    const auto r = randomTable (20, 4);
    Interpolator4 stereo, left, right;
    stereo.setTable (20, l.data(), r.data());
    left.setTable (20, l.data(), nullptr);
    right.setTable (20, r.data(), nullptr);

    for (float x = 0.0f; x < 20.0f; x += 0.61f)
    {
        float a = 0, b = 0;
        stereo.readStereo (x, a, b);
        EXPECT_EQ (a, left.read (x));
        EXPECT_EQ (b, right.read (x));
        stereo.readStereoWrapped (x, a, b);
        EXPECT_EQ (a, left.readWrapped (x));
        EXPECT_EQ (b, right.readWrapped (x));
    }
}

TEST (Interpolator4Test, StereoReadsEqualTheMonoReadsOverALargeRandomInput)
{
    // The stereo reads take both channels together inside the tables; each channel must be
    // the mono read's value to the bit, at the edges (where the stereo reads fall back) as well.
    constexpr int length = 4099;
    const auto l = randomTable (length, 5);
    const auto r = randomTable (length, 6);
    Interpolator4 stereo, left, right;
    stereo.setTable (length, l.data(), r.data());
    left.setTable (length, l.data(), nullptr);
    right.setTable (length, r.data(), nullptr);

    uint32_t seed = 7u;
    for (int k = 0; k < 400000; ++k)
    {
        seed = seed * 1664525u + 1013904223u;
        const float u = static_cast<float> (seed >> 8) / 16777216.0f;
        // Every tenth position near an end of the table, the others anywhere up to length + 1.
        const float drawn = k % 10 == 0 ? (k % 20 == 0 ? u * 3.0f : static_cast<float> (length) - 3.0f + u * 4.0f)
                                        : u * static_cast<float> (length + 1);
        // The products can round up to length + 1 itself, one whole sample past the last
        // position a wrapped read is given.
        const float x = std::min (drawn, std::nextafter (static_cast<float> (length + 1), 0.0f));
        float a = 0, b = 0;
        stereo.readStereoWrapped (x, a, b);
        ASSERT_EQ (a, left.readWrapped (x)) << x;
        ASSERT_EQ (b, right.readWrapped (x)) << x;
        if (x < static_cast<float> (length))
        {
            stereo.readStereo (x, a, b);
            ASSERT_EQ (a, left.read (x)) << x;
            ASSERT_EQ (b, right.read (x)) << x;
        }
    }
}
