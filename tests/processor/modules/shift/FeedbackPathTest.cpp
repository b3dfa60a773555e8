/*
 * Checks the shift module's feedback path against OnePole's own per-sample steps, bit for bit. The
 * first test covers premixed sums formed ahead and then run through runPremixed, in the plain form
 * and, when built with wide reads on an AVX-512 CPU, the wide form. The second covers ReadsFeed,
 * which steps two channels' filters in SSE lanes group by group and writes into a circular line.
 * The last covers FeedbackFilters, which picks the up-shift or down-shift pair by the shift in
 * cents, or neither.
 */
#include "processor/modules/shift/FeedbackPath.h"
#include "processor/modules/shift/FeedbackFilters.h"

#include "engine/simd/SimdLevel.h"

#include "tests/processor/modules/shift/KernelTestSupport.h"
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

using namespace shiftKernels;
using namespace kernel_tests;

namespace
{
// Fixed coefficients and a nonzero x1 and y1, so a path that ignored the filter's carried state
// would give different bits.
OnePole lowPass()
{
    OnePole f;
    f.a0 = f.a1 = 0.12f;
    f.b1 = 0.76f;
    f.x1 = 0.3f;
    f.y1 = -0.2f;
    return f;
}

#if defined(SHIFT_MODULE_WIDE_READS)
// Calls premixedSumsWide from a function compiled for AVX-512.
__attribute__ ((target ("avx512f"))) float premixedWide (const OnePole& f, float previous, const float* in,
                                                         const float* gains, const float* sum, float* to, int r)
{
    return premixedSumsWide (f.a0, f.a1, previous, in, gains, sum, to, r);
}
#endif

// The pending path of mode 1 (inputs summed and premixed ahead, the recurring step later) gives
// the filter's own steps to the bit, in the plain form and the AVX-512 form.
TEST (FeedbackPathTest, PremixedFeedbackIsTheFiltersOwnSteps)
{
    // Lengths of 1, 4, 13 and 128 include sizes that are not multiples of a vector width.
    for (const int r : { 1, 4, 13, 128 })
    {
        SCOPED_TRACE (r);
        const auto in = whiteNoise (r, 1), gains = whiteNoise (r, 2), sum = whiteNoise (r, 3);
        OnePole reference = lowPass();
        std::vector<float> expected;
        for (int j = 0; j < r; ++j)
        {
            const auto i = static_cast<size_t> (j);
            // The reference feeds the summed input in + gains·sum straight into run().
            expected.push_back (reference.run (in[i] + gains[i] * sum[i]));
        }

        // A fresh filter runs runPremixed over the premixed values, which must give the
        // reference's outputs. The value the premix returns must equal the reference's final x1,
        // its last input, and the fresh filter's y1 must end where the reference's did.
        const auto stepsOf = [&] (const std::vector<float>& premixed, float last) {
            OnePole f = lowPass();
            for (int j = 0; j < r; ++j)
                ASSERT_EQ (bitsOf (f.runPremixed (premixed[static_cast<size_t> (j)])),
                           bitsOf (expected[static_cast<size_t> (j)]))
                    << j;
            EXPECT_EQ (bitsOf (last), bitsOf (reference.x1));
            EXPECT_EQ (bitsOf (f.y1), bitsOf (reference.y1));
        };
        // One buffer serves both forms; each form is passed r entries of it.
        std::vector<float> premixed (static_cast<size_t> (r));
        const OnePole f = lowPass();
        // f.x1 is passed as the input preceding the first sample.
        stepsOf (premixed, premixedSums (f.a0, f.a1, f.x1, in.data(), gains.data(), sum.data(), premixed.data(), r));
#if defined(SHIFT_MODULE_WIDE_READS)
        // The runtime check keeps the AVX-512 form from running on a CPU without it.
        if (cpuSimdLevel() >= SimdLevel::avx512)
            stepsOf (premixed, premixedWide (f, f.x1, in.data(), gains.data(), sum.data(), premixed.data(), r));
#endif
    }
}

// What a run takes up of the pending feedback beside its reads (both filters in two lanes, four
// samples or fewer a group, across the line's end) is the filters' own steps, slot by slot.
TEST (FeedbackPathTest, FeedbackTakenUpBesideTheReadsIsTheFiltersOwnSteps)
{
    constexpr int length = 64;
    for (const int perGroup : { 1, 3, 4, 5 })
        for (const int start : { 0, 30, 60, 63 })
        {
            // Starts at 60 and 63 make the 20 samples wrap past slot 63 of the 64-slot line. For
            // example, start 60 fills slots 60 to 63 and then continues at slot 0.
            SCOPED_TRACE (std::to_string (perGroup) + " a group from slot " + std::to_string (start));
            constexpr int count = 20;
            const auto left = whiteNoise (count, 4), right = whiteNoise (count, 5);
            OnePole referenceLeft = lowPass(), referenceRight = lowPass();
            // The right filter's y1 differs from the left's, so lanes swapped or mixed would show.
            referenceRight.y1 = 0.7f;
            // The line starts at 9.0 in every slot.
            std::vector<float> lineLeft (length, 9.0f), lineRight (length, 9.0f);
            // Lanes 0 and 1 carry the left and right filters' b1 and y1, and lanes 2 and 3 are
            // zero. The count before the wrap is min(20, 64 - start): 4 for start 60, 1 for start
            // 63.
            ReadsFeed feed { _mm_setr_ps (referenceLeft.b1, referenceRight.b1, 0.0f, 0.0f),
                             _mm_setr_ps (referenceLeft.y1, referenceRight.y1, 0.0f, 0.0f),
                             left.data(),
                             right.data(),
                             lineLeft.data(),
                             lineRight.data(),
                             start,
                             std::min (count, length - start),
                             count,
                             perGroup };
            // Groups of perGroup samples, the last one shorter. For example, perGroup 3 gives six
            // groups of three, then [18, 20).
            for (int k = 0; k < count; k += perGroup)
                feed.take (k, std::min (k + perGroup, count));
            for (int j = 0; j < count; ++j)
            {
                const auto slot = static_cast<size_t> ((start + j) % length);
                // The noise is taken as already-premixed input, so each slot must hold
                // runPremixed's output for the matching sample.
                EXPECT_EQ (bitsOf (lineLeft[slot]), bitsOf (referenceLeft.runPremixed (left[static_cast<size_t> (j)])))
                    << j;
                EXPECT_EQ (bitsOf (lineRight[slot]),
                           bitsOf (referenceRight.runPremixed (right[static_cast<size_t> (j)])))
                    << j;
            }
            alignas (16) float y1[4];
            // The lanes' y1 after all groups must be where each reference filter ended.
            _mm_store_ps (y1, feed.y1);
            EXPECT_EQ (bitsOf (y1[0]), bitsOf (referenceLeft.y1));
            EXPECT_EQ (bitsOf (y1[1]), bitsOf (referenceRight.y1));
        }
}

// Feedback goes through the up-shift pair from 1 cent up, the down-shift pair from -1 cent down,
// and through neither in between, where all four keep their states.
TEST (FeedbackPathTest, TheShiftChoosesThePair)
{
    struct Case
    {
        float shiftCents;
        bool up, down;
    };
    // The cases sit on both sides of the ±1 cent thresholds: 0.999 and -0.999 run neither pair.
    const Case cases[] = { { 1.0f, true, false },    { 700.0f, true, false },   { 0.999f, false, false },
                           { 0.0f, false, false },   { -0.999f, false, false }, { -1.0f, false, true },
                           { -1200.0f, false, true } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.shiftCents);
        FeedbackFilters filters { lowPass(), lowPass(), lowPass(), lowPass() };
        float l = 0.5f, r = -0.25f;
        // run() rewrites l and r in place.
        filters.run (c.shiftCents, l, r);
        OnePole expected = lowPass();
        // l becomes one lowPass step of 0.5 when either pair runs, and stays 0.5 when neither
        // does.
        EXPECT_EQ (l, c.up || c.down ? expected.run (0.5f) : 0.5f);
        // A filter that ran holds its last input in x1; one that did not keeps lowPass's 0.3.
        EXPECT_EQ (filters.upLeft.x1, c.up ? 0.5f : lowPass().x1);
        EXPECT_EQ (filters.upRight.x1, c.up ? -0.25f : lowPass().x1);
        EXPECT_EQ (filters.downLeft.x1, c.down ? 0.5f : lowPass().x1);
        EXPECT_EQ (filters.downRight.x1, c.down ? -0.25f : lowPass().x1);
    }
}
} // namespace
