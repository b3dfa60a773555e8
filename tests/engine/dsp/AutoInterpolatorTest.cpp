/*
 * Tests AutoInterpolator over small caller-owned buffers: reads stay silent until data exists, are
 * guarded against stale slots, and switch to unguarded ring reads once the buffer fills. The
 * fixture fills the buffers with 9 and -9 before clear(), so any read of stale data shows up. A
 * separate test writes two lines identically and requires the inlined full-line calls to match the
 * general path bit for bit.
 */
#include "engine/dsp/AutoInterpolator.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace
{
class AutoInterpolatorTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        line.setBuffers (capacity, left.data(), right.data());
        line.clear();
    }

    static constexpr int capacity = 8;
    // Stale contents from before the clear must never be read.
    std::vector<float> left = std::vector<float> (capacity, 9.0f);
    std::vector<float> right = std::vector<float> (capacity, -9.0f);
    AutoInterpolator<Interpolator4> line;
};
} // namespace

TEST_F (AutoInterpolatorTest, ReadsSilenceUntilTwoSamplesAreWritten)
{
    // Positions from 0 to 7.5 all read zero before any write, and still read zero after only one.
    for (float x : { 0.0f, 0.5f, 1.0f, 3.0f, 7.5f })
        EXPECT_EQ (line.readWrapped (x), 0.0f) << x;
    line.write (0.5f);
    for (float x : { 0.0f, 0.5f, 1.0f, 3.0f })
        EXPECT_EQ (line.read (x), 0.0f) << x;
}

TEST_F (AutoInterpolatorTest, GuardedReadsMeetOnlyWrittenOrClearedSamples)
{
    line.write (0.5f);
    line.write (1.0f);
    line.write (1.5f);

    EXPECT_EQ (line.read (1.0f), 1.0f);
    // Slot 3 was cleared by the write to slot 0, so the read interpolates against 0.
    Interpolator4 reference;
    const std::vector<float> expected { 0.5f, 1.0f, 1.5f, 0.0f };
    reference.setTable (4, expected.data(), nullptr);
    EXPECT_FLOAT_EQ (line.read (1.5f), reference.read (1.5f));
    // Position 2 holds the last write, 1.5, yet the guarded read returns zero there, as it does
    // for a NaN position.
    EXPECT_EQ (line.read (2.0f), 0.0f);
    EXPECT_EQ (line.readWrapped (std::numeric_limits<float>::quiet_NaN()), 0.0f);

    float l = 1, r = 1;
    // Both outputs start at 1, so zeros prove that the read wrote both.
    line.readStereoWrapped (2.5f, l, r);
    EXPECT_EQ (l, 0.0f);
    EXPECT_EQ (r, 0.0f);
}

TEST_F (AutoInterpolatorTest, TheWriteThatFillsTheBufferSwitchesToRingMode)
{
    // Seven of the eight slots are written; the line is not yet full and 6.5 still reads as
    // guarded silence.
    for (int i = 0; i < capacity - 1; ++i)
        line.writeStereo (static_cast<float> (i + 1), -static_cast<float> (i + 1));
    EXPECT_FALSE (line.isFull());
    EXPECT_EQ (line.readWrapped (6.5f), 0.0f);

    line.writeStereo (8.0f, -8.0f);
    EXPECT_TRUE (line.isFull());
    // The eighth write fills the buffer and wraps the write index back to 0.
    EXPECT_EQ (line.getWriteIndex(), 0);

    // Reads anywhere in [0, 8) are no longer guarded; the mono writer switched too.
    EXPECT_EQ (line.readWrapped (7.0f), 8.0f);
    EXPECT_NE (line.readWrapped (6.5f), 0.0f);
    line.write (100.0f);
    // The mono write lands in left slot 0 and advances the index, showing that it follows ring
    // mode too.
    EXPECT_EQ (left[0], 100.0f);
    EXPECT_EQ (line.getWriteIndex(), 1);

    line.clear();
    EXPECT_FALSE (line.isFull());
    EXPECT_EQ (line.readWrapped (3.0f), 0.0f);
}

TEST_F (AutoInterpolatorTest, ClearSilencesBothEndsOfEachBuffer)
{
    for (int i = 0; i < capacity; ++i)
        EXPECT_EQ (left[static_cast<size_t> (i)] == 0.0f, i < 4 || i >= capacity - 4) << i;
    EXPECT_EQ (right[0], 0.0f);
    EXPECT_EQ (right[7], 0.0f);
}

TEST (AutoInterpolatorFilledTest, InlinedReadsAndWritesMatchTheStrategiesOfAFullLine)
{
    // Two lines written alike, one through the strategy slots, one (once full) through the
    // inlined calls: every read and every buffer slot must agree to the bit.
    constexpr int capacity = 1031;
    std::vector<float> l1 (capacity), r1 (capacity), l2 (capacity), r2 (capacity);
    AutoInterpolator<Interpolator4> slots, inlined;
    slots.setBuffers (capacity, l1.data(), r1.data());
    inlined.setBuffers (capacity, l2.data(), r2.data());
    slots.clear();
    inlined.clear();

    uint32_t state = 12345u;
    const auto next = [&state] {
        state = state * 1664525u + 1013904223u;
        // The shift keeps 24 bits and the division by 2^24 maps them into [0, 1).
        return static_cast<float> (state >> 8) / 16777216.0f;
    };
    for (int i = 0; i < 5 * capacity; ++i)
    {
        const float a = next() - 0.5f, b = next() - 0.5f;
        slots.writeStereo (a, b);
        if (inlined.isFull())
            inlined.writeStereoFilled (a, b);
        else
            inlined.writeStereo (a, b);
        ASSERT_EQ (slots.getWriteIndex(), inlined.getWriteIndex());
        if (! inlined.isFull())
            continue;

        // Wrapped reads accept positions up to the length plus one.
        const float x = next() * static_cast<float> (capacity + 1);
        float sl, sr, il, ir;
        slots.readStereoWrapped (x, sl, sr);
        inlined.readStereoWrappedFilled (x, il, ir);
        ASSERT_EQ (sl, il) << x;
        ASSERT_EQ (sr, ir) << x;
    }
    // Beyond matching reads, every stored sample must be equal in both buffers.
    EXPECT_EQ (l1, l2);
    EXPECT_EQ (r1, r2);
}
