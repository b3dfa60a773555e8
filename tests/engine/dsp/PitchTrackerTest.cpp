#include "engine/dsp/PitchTracker.h"

#include "engine/simd/SimdLevel.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <vector>

namespace
{
std::vector<float> sine (double hz, size_t n, double rate = 44100.0, double amplitude = 0.5, size_t offset = 0)
{
    std::vector<float> v (n);
    for (size_t i = 0; i < n; ++i)
        v[i] = static_cast<float> (amplitude * std::sin (2.0 * M_PI * hz * static_cast<double> (i + offset) / rate));
    return v;
}

/** Feeds the signal in blocks of 256 like the product does; returns the last result. */
float track (PitchTracker& t, const std::vector<float>& signal)
{
    float f = 0.0f;
    for (size_t i = 0; i + 256 <= signal.size(); i += 256)
        f = t.process (256, signal.data() + i);
    return f;
}
} // namespace

TEST (PitchTracker, A441HzSineTracksToItsPeriod)
{
    PitchTracker t (44100.0f, 1024, 1024, 14);
    const auto s = sine (441.0, 1024);
    const float f = t.process (1024, s.data());
    EXPECT_NEAR (f, 440.998f, 0.01f);

    // The same window reached in blocks of 256 gives the same estimate; the answer is one of the
    // held estimates of the growing window, all of them the same pitch.
    PitchTracker blocks (44100.0f, 1024, 1024, 14);
    EXPECT_NEAR (track (blocks, s), 440.998f, 0.01f);
    EXPECT_EQ (blocks.estimate(), f);
}

TEST (PitchTracker, TracksAcrossItsRange)
{
    for (double hz : { 100.0, 220.0, 330.0, 880.0, 2000.0 })
    {
        SCOPED_TRACE (hz);
        PitchTracker t (44100.0f, 1024, 1024, 14);
        EXPECT_NEAR (track (t, sine (hz, 4096)), hz, hz * 0.002);
    }
}

TEST (PitchTracker, PeriodsLongerThanHalfTheWindowAreNotReported)
{
    // With W = 1024 the longest period searched is about 510 samples (86 Hz).
    PitchTracker t (44100.0f, 1024, 1024, 14);
    const float f = track (t, sine (60.0, 4096));
    EXPECT_GT (std::fabs (f - 60.0f), 3.0f);
}

TEST (PitchTracker, NearSilentBlockReturnsZeroAndClearsTheWindow)
{
    PitchTracker t (44100.0f, 1024, 1024, 14);
    ASSERT_GT (track (t, sine (441.0, 1024)), 0.0f);

    const auto quiet = sine (441.0, 256, 44100.0, 0.0099);
    EXPECT_EQ (t.process (256, quiet.data()), 0.0f);
    for (int i = 0; i < 1024; ++i)
        ASSERT_EQ (t.getWindow()[i], 0.0f) << i;

    EXPECT_EQ (t.process (0, quiet.data()), 0.0f);
}

TEST (PitchTracker, NoiselessNoPitchGivesZero)
{
    // A single step has no period at all.
    PitchTracker t (44100.0f, 1024, 1024, 14);
    std::vector<float> step (1024, 0.0f);
    for (size_t i = 900; i < step.size(); ++i)
        step[i] = 0.5f;
    EXPECT_EQ (t.process (1024, step.data()), 0.0f);
}

TEST (PitchTracker, LongCallsAreEnteredInHopSizedChunks)
{
    // With hop 256 the first chunk already holds a pitch; the call returns it and the rest of
    // the call's samples are not entered.
    PitchTracker t (44100.0f, 1024, 256, 14);
    const auto warmup = sine (441.0, 1024);
    ASSERT_GT (t.process (1024, warmup.data()), 0.0f);

    std::vector<float> call = sine (441.0, 1024, 44100.0, 0.5, 1024);
    for (size_t i = 256; i < call.size(); ++i)
        call[i] = 0.9f;
    EXPECT_NEAR (t.process (1024, call.data()), 441.0f, 0.5f);
    EXPECT_EQ (t.getWindow()[1023], call[255]);
}

TEST (PitchTracker, ACallThatAnswersEarlyEndsItsWindowWithTheLastSampleItEntered)
{
    // Calls longer than the hop, in shapes that move the window along its storage, reach the
    // storage's end and move it back, and that do neither. The reference is a second tracker given
    // the same samples one hop-sized chunk per call; it shows which chunk answered, and so which
    // samples the long call must have entered: its chunks up to that one, and no more.
    struct Case
    {
        int window;
        int hop;
        int callLength;
    };
    const Case cases[] = { { 1024, 256, 1024 }, { 1024, 1024, 2048 }, { 1024, 100, 700 },
                           { 1024, 16, 600 },   { 512, 48, 1000 },    { 2048, 512, 3000 } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (::testing::Message()
                      << "window " << c.window << ", hop " << c.hop << ", calls of " << c.callLength);
        // Never within the silence threshold, so that no chunk is silent on its own.
        std::vector<float> s (40000);
        for (size_t i = 0; i < s.size(); ++i)
        {
            const double x = std::sin (2.0 * M_PI * 330.0 * static_cast<double> (i) / 44100.0);
            s[i] = static_cast<float> ((x >= 0.0 ? 1.0 : -1.0) * (0.05 + 0.5 * std::fabs (x)));
        }

        PitchTracker t (44100.0f, c.window, c.hop, 1), reference (44100.0f, c.window, c.hop, 1);
        const auto w = static_cast<size_t> (c.window);
        std::vector<float> entered;
        int earlyAnswers = 0;
        for (size_t start = 0; start + static_cast<size_t> (c.callLength) <= s.size();
             start += static_cast<size_t> (c.callLength))
        {
            const float f = t.process (c.callLength, s.data() + start);
            float expected = 0.0f;
            for (int chunk = 0; chunk < c.callLength && expected <= 0.0f; chunk += c.hop)
            {
                const int length = std::min (c.hop, c.callLength - chunk);
                expected = reference.process (length, s.data() + start + static_cast<size_t> (chunk));
                entered.insert (entered.end(), s.begin() + static_cast<long> (start) + chunk,
                                s.begin() + static_cast<long> (start) + chunk + length);
                if (expected > 0.0f && chunk + length < c.callLength)
                    ++earlyAnswers;
            }
            ASSERT_EQ (f, expected) << "call at " << start;
            std::vector<float> latest (w, 0.0f);
            const size_t n = std::min (w, entered.size());
            std::copy (entered.end() - static_cast<long> (n), entered.end(), latest.end() - static_cast<long> (n));
            ASSERT_EQ (std::memcmp (t.getWindow(), latest.data(), w * sizeof (float)), 0) << "call at " << start;
            ASSERT_EQ (t.getWindow()[w - 1], entered.back()) << "call at " << start;
        }
        EXPECT_GT (earlyAnswers, 0);
    }
}

TEST (PitchTracker, NonFiniteSamplesDoNotSpoilLaterEstimates)
{
    PitchTracker t (44100.0f, 1024, 1024, 14);
    auto s = sine (441.0, 2048);
    s[300] = std::numeric_limits<float>::quiet_NaN();
    s[301] = std::numeric_limits<float>::infinity();
    s[302] = -std::numeric_limits<float>::infinity();
    track (t, std::vector<float> (s.begin(), s.begin() + 1024));
    for (int i = 0; i < 1024; ++i)
        ASSERT_TRUE (std::isfinite (t.getWindow()[i])) << i;

    EXPECT_NEAR (track (t, std::vector<float> (s.begin() + 1024, s.end())), 441.0f, 0.5f);

    t.reset();
    for (int i = 0; i < 1024; ++i)
        ASSERT_EQ (t.getWindow()[i], 0.0f) << i;
}

TEST (PitchTracker, AHistoryOfOneReportsAChangeOfPitchAtOnce)
{
    PitchTracker t (44100.0f, 1024, 1024, 14);
    t.setHistoryLength (1);
    EXPECT_NEAR (track (t, sine (441.0, 2048)), 441.0f, 0.5f);
    const auto high = sine (882.0, 1024);
    EXPECT_NEAR (t.process (1024, high.data()), 882.0f, 1.0f);
}

namespace
{
/** One estimate per call: the window and the call are both 1024 samples long. */
float estimateOnce (PitchTracker& t, double hz, size_t& offset)
{
    const auto block = sine (hz, 1024, 44100.0, 0.5, offset);
    offset += 1024;
    return t.process (1024, block.data());
}

/** The number of calls after a lasting change from 441 Hz to 551.25 Hz until the answer follows. */
int callsToFollowANoteChange (int historyLength)
{
    PitchTracker t (44100.0f, 1024, 1024, historyLength);
    size_t offset = 0;
    for (int i = 0; i < 20; ++i)
        estimateOnce (t, 441.0, offset);
    for (int calls = 1; calls <= 64; ++calls)
        if (std::abs (estimateOnce (t, 551.25, offset) - 551.25f) < 1.0f)
            return calls;
    return -1;
}
} // namespace

TEST (PitchTracker, ALongHistoryRidesOverAStrayEstimate)
{
    struct Case
    {
        int historyLength;
        float expectedDuringStray;
    };
    // A single window an octave up: a history of one reports it, longer ones keep the note.
    const Case cases[] = { { 1, 882.0f }, { 3, 441.0f }, { 6, 441.0f }, { 14, 441.0f } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.historyLength);
        PitchTracker t (44100.0f, 1024, 1024, 14);
        t.setHistoryLength (c.historyLength);
        size_t offset = 0;
        for (int i = 0; i < 20; ++i)
            EXPECT_NEAR (estimateOnce (t, 441.0, offset), 441.0f, 0.5f);
        EXPECT_NEAR (estimateOnce (t, 882.0, offset), c.expectedDuringStray, 1.0f);
        EXPECT_NEAR (estimateOnce (t, 441.0, offset), 441.0f, 0.5f);
    }
}

TEST (PitchTracker, AShortHistoryFollowsANoteChangeSooner)
{
    // The answer moves once the new note holds the majority of the history (odd lengths, so that
    // no tie between the two notes is left to rounding).
    struct Case
    {
        int historyLength;
        int calls;
    };
    const Case cases[] = { { 1, 1 }, { 3, 2 }, { 5, 3 }, { 7, 4 }, { 13, 7 } };
    for (const auto& c : cases)
        EXPECT_EQ (callsToFollowANoteChange (c.historyLength), c.calls) << c.historyLength;
    EXPECT_LT (callsToFollowANoteChange (2), callsToFollowANoteChange (6));
    EXPECT_LT (callsToFollowANoteChange (6), callsToFollowANoteChange (14));
}

TEST (PitchTracker, SilenceAndANewLengthForgetTheHistory)
{
    PitchTracker t (44100.0f, 1024, 1024, 6);
    size_t offset = 0;
    for (int i = 0; i < 10; ++i)
        estimateOnce (t, 441.0, offset);

    // After silence the first estimate of the new note is the answer at once.
    const std::vector<float> quiet (1024, 0.0f);
    EXPECT_EQ (t.process (1024, quiet.data()), 0.0f);
    EXPECT_NEAR (estimateOnce (t, 551.25, offset), 551.25f, 1.0f);

    for (int i = 0; i < 10; ++i)
        estimateOnce (t, 441.0, offset);
    t.setHistoryLength (6);
    EXPECT_NEAR (estimateOnce (t, 882.0, offset), 882.0f, 1.0f);

    for (int i = 0; i < 10; ++i)
        estimateOnce (t, 441.0, offset);
    t.reset();
    EXPECT_NEAR (estimateOnce (t, 882.0, offset), 882.0f, 1.0f);
}

namespace
{
/** The estimate written out: the difference function as four interleaved partial sums per lag,
    its cumulative-mean normalisation and the parabolic refinement of the first good dip. */
float writtenOutEstimate (const std::vector<float>& window, float rate)
{
    const int half = static_cast<int> (window.size()) / 2;
    float sum = 0.0f, bestPeriod = 1.0f, bestValue = 1e8f;
    float d2 = 0.0f, d1 = 0.0f, n2 = 0.0f, n1 = 0.0f;
    for (int tau = 1; tau < half; ++tau)
    {
        float lanes[4] = { 0.0f, 0.0f, 0.0f, 0.0f };
        for (int j = 0; j < half; ++j)
        {
            const float x = window[static_cast<size_t> (j)] - window[static_cast<size_t> (j + tau)];
            lanes[j % 4] += x * x;
        }
        const float d = (lanes[0] + lanes[1]) + (lanes[2] + lanes[3]);
        sum += d;
        const float n = d / (sum / static_cast<float> (tau));
        if (tau >= 3 && n2 >= n1 && n >= n1)
        {
            const float curvature = n2 - 2.0f * n1 + n;
            const float value = (n2 == n1 && n1 == n) ? n1 : n1 - (n - n2) * (n - n2) / (8.0f * curvature);
            if (value < bestValue)
            {
                const float delta = (d2 == d1 && d1 == d) ? 0.0f : (d2 - d) / (2.0f * (d2 + d - 2.0f * d1));
                bestPeriod = static_cast<float> (tau - 1) + delta;
                if (value < 0.125f)
                    return rate / bestPeriod;
                bestValue = value;
            }
        }
        d2 = d1;
        d1 = d;
        n2 = n1;
        n1 = n;
    }
    return bestPeriod > 1.0f && bestValue < 0.4f ? rate / bestPeriod : 0.0f;
}
} // namespace

TEST (PitchTracker, ALongCallStopsAtTheFirstChunkWithAPitch)
{
    // Hop 256 and a call of 2048: the first two chunks leave too few samples in the window for a
    // period, the third (256 zeros, then x[0..767]) holds one, so the call answers there and the
    // last 1280 samples are not entered.
    std::vector<float> x (2048);
    for (size_t i = 0; i < x.size(); ++i)
    {
        const double t = 2.0 * M_PI * static_cast<double> (i) / 44100.0;
        x[i] = static_cast<float> (0.5 * std::sin (300.0 * t) + 0.2 * std::sin (900.0 * t));
    }
    std::vector<float> thirdWindow (1024, 0.0f);
    std::copy (x.begin(), x.begin() + 768, thirdWindow.begin() + 256);
    const float expected = writtenOutEstimate (thirdWindow, 44100.0f);
    ASSERT_NEAR (expected, 300.00006f, 0.0001f);

    for (const auto level : allSimdLevels)
    {
        ScopedSimdLevel scope (level);
        if (! scope.isExact())
            continue;
        SCOPED_TRACE (simdLevelName (level));
        PitchTracker t (44100.0f, 1024, 256, 14);
        EXPECT_EQ (t.process (2048, x.data()), expected);
        EXPECT_EQ (std::memcmp (t.getWindow(), thirdWindow.data(), thirdWindow.size() * sizeof (float)), 0);
        EXPECT_EQ (t.getWindow()[1023], x[767]);
    }
}

TEST (PitchTracker, EstimatesAreTheDifferenceFunctionWrittenOut)
{
    // Sines from low to high with a little noise, and noise alone: early and late answers, and
    // none, each to the bit.
    unsigned seed = 5;
    const auto noise = [&seed] {
        seed = seed * 1664525u + 1013904223u;
        return static_cast<float> (seed >> 8) / 16777216.0f - 0.5f;
    };
    for (double hz : { 90.0, 187.0, 441.0, 1234.5, 3000.0, 0.0 })
    {
        SCOPED_TRACE (hz);
        auto s = sine (hz, 1024, 44100.0, hz > 0.0 ? 0.5 : 0.0);
        for (auto& x : s)
            x += (hz > 0.0 ? 0.05f : 0.5f) * noise();
        PitchTracker t (44100.0f, 1024, 1024, 1);
        const float expected = writtenOutEstimate (s, 44100.0f);
        EXPECT_EQ (t.process (1024, s.data()), expected);
        EXPECT_NEAR (expected, hz, hz * 0.02);
    }
}

TEST (PitchTracker, TheWindowHoldsTheLatestSamplesAsItMovesOn)
{
    // Calls of lengths that let the window move on along its storage and reach the storage's
    // end again and again, and of lengths that do not; after each call the window holds the
    // latest samples, and the estimate is the one written out for them.
    unsigned seed = 11;
    const auto noise = [&seed] {
        seed = seed * 1664525u + 1013904223u;
        return static_cast<float> (seed >> 8) / 16777216.0f - 0.5f;
    };
    auto s = sine (331.0, 40000);
    for (auto& x : s)
        x += 0.05f * noise();
    PitchTracker t (44100.0f, 1024, 1024, 1);
    size_t entered = 0;
    int calls = 0;
    for (const int length :
         { 1024, 256, 256, 256, 256, 256, 256, 256, 256, 256, 256, 100, 256, 256, 48,  512, 256, 256,
           256,  256, 256, 256, 256, 256, 256, 33,  256, 256, 256, 256, 256, 256, 256, 256, 256, 256 })
    {
        const float f = t.process (length, s.data() + entered);
        entered += static_cast<size_t> (length);
        const std::vector<float> latest (s.begin() + static_cast<std::ptrdiff_t> (entered) - 1024,
                                         s.begin() + static_cast<std::ptrdiff_t> (entered));
        ASSERT_EQ (std::memcmp (t.getWindow(), latest.data(), latest.size() * sizeof (float)), 0) << "call " << calls;
        ASSERT_EQ (f, writtenOutEstimate (latest, 44100.0f)) << "call " << calls;
        ++calls;
    }
}

namespace
{

uint32_t bitsOf (float x)
{
    uint32_t b;
    std::memcpy (&b, &x, sizeof b);
    return b;
}

/** The scalar kernel's difference function of a window of the given samples, indexed by lag
    (index 0 unused). */
std::vector<float> scalarDifferences (const std::vector<float>& s)
{
    const int size = static_cast<int> (s.size());
    ScopedSimdLevel scalar (SimdLevel::scalar);
    PitchTracker reference (44100.0f, size, size, 1);
    reference.process (size, s.data());
    const int half = size / 2;
    std::vector<float> expected (static_cast<size_t> (half));
    for (int lag = 1; lag < half; lag += PitchTracker::maxRun)
        reference.differenceRun (lag, std::min (PitchTracker::maxRun, half - lag), expected.data() + lag);
    return expected;
}
} // namespace

TEST (PitchTracker, EveryKernelComputesTheScalarDifferenceFunction)
{
    // Window sizes whose half is a multiple of four (of sixteen and not) and ones with a tail of
    // one to three; loud and tiny values so that rounding differs from lane to lane.
    unsigned seed = 11;
    const auto noise = [&seed] {
        seed = seed * 1664525u + 1013904223u;
        return static_cast<float> (seed >> 8) / 16777216.0f - 0.5f;
    };
    for (int size : { 8, 10, 40, 64, 70, 90, 100, 134, 1024, 1030, 1048 })
    {
        SCOPED_TRACE (size);
        std::vector<float> s (static_cast<size_t> (size));
        for (size_t i = 0; i < s.size(); ++i)
            s[i] = noise() * (i % 7 == 0 ? 1000.0f : 1.0f) + 0.3f * std::sin (0.05f * static_cast<float> (i));
        const auto reference = [&] {
            ScopedSimdLevel scalar (SimdLevel::scalar);
            return std::make_unique<PitchTracker> (44100.0f, size, size, 1);
        }();
        reference->process (size, s.data());

        const int half = size / 2;
        const auto expected = scalarDifferences (s);

        for (const auto level : allSimdLevels)
        {
            ScopedSimdLevel scope (level);
            if (! scope.isExact())
                continue;
            SCOPED_TRACE (simdLevelName (level));
            PitchTracker t (44100.0f, size, size, 1);
            EXPECT_EQ (bitsOf (t.process (size, s.data())), bitsOf (reference->estimate()));
            // Every start, lengths from one to the longest, the window's last lags included.
            for (int lag = 1; lag < half; ++lag)
                for (int count = 1; count <= PitchTracker::maxRun && lag + count - 1 < half;
                     count = count == PitchTracker::maxRun - 2 ? PitchTracker::maxRun : count + 3)
                {
                    float out[PitchTracker::maxRun];
                    t.differenceRun (lag, count, out);
                    for (int k = 0; k < count; ++k)
                        ASSERT_EQ (bitsOf (out[k]), bitsOf (expected[static_cast<size_t> (lag + k)]))
                            << "lag " << lag + k << " run from " << lag << " of " << count;
                }
        }
    }
}

TEST (PitchTracker, EveryKernelKeepsTheScalarBitsAtTheEdgesOfTheFloats)
{
    // Signed zeros (equal values give +0, -0 - +0 gives -0), subnormals, and values so large that
    // their differences and squares overflow to infinity, which then meets finite sums and other
    // infinities: each kernel's lanes must give the scalar floats for every lag.
    const float big = std::numeric_limits<float>::max();
    const float tiny = std::numeric_limits<float>::denorm_min();
    const std::vector<std::vector<float>> palettes = {
        { 0.0f, -0.0f, 0.0f, -0.0f, 0.5f },
        { tiny, -tiny, 0.0f, -0.0f, 3.0f * tiny, 1e-20f },
        { big, -big, 1.0f, 0.0f, -0.0f, 1e19f, -1e19f, 2e19f },
        { 1.0f, 1.0f + 1e-7f, -1.0f, 1e8f, -1e8f, 3.0f, 0.1f },
    };
    unsigned seed = 41;
    for (size_t p = 0; p < palettes.size(); ++p)
        for (int size : { 70, 128, 1030 })
        {
            SCOPED_TRACE (testing::Message() << "palette " << p << " size " << size);
            const auto& palette = palettes[p];
            std::vector<float> s (static_cast<size_t> (size));
            for (auto& x : s)
            {
                seed = seed * 1664525u + 1013904223u;
                x = palette[(seed >> 16) % palette.size()];
            }
            s[0] = 0.5f; // audible, so the window takes the block

            const int half = size / 2;
            const auto expected = scalarDifferences (s);
            if (p == 2)
            {
                EXPECT_TRUE (
                    std::any_of (expected.begin() + 1, expected.end(), [] (float x) { return std::isinf (x); }));
            }

            for (const auto level : allSimdLevels)
            {
                ScopedSimdLevel scope (level);
                if (! scope.isExact())
                    continue;
                SCOPED_TRACE (simdLevelName (level));
                PitchTracker t (44100.0f, size, size, 1);
                t.process (size, s.data());
                for (int lag = 1; lag < half; ++lag)
                    for (int count : { 1, 8, 16, 17, 32, PitchTracker::maxRun })
                    {
                        if (lag + count - 1 >= half)
                            continue;
                        float out[PitchTracker::maxRun];
                        t.differenceRun (lag, count, out);
                        for (int k = 0; k < count; ++k)
                            ASSERT_EQ (bitsOf (out[k]), bitsOf (expected[static_cast<size_t> (lag + k)]))
                                << "lag " << lag + k << " run from " << lag << " of " << count;
                    }
            }
        }
}

TEST (PitchTracker, EveryKernelGivesTheSameEstimates)
{
    // Early answers (low in every run and at its end), late ones, and none.
    for (double hz : { 3000.0, 2756.25, 1378.125, 441.0, 187.0, 90.0, 60.0 })
    {
        SCOPED_TRACE (hz);
        const auto s = sine (hz, 8192, 44100.0, 0.5, 17);
        const auto reference = [] {
            ScopedSimdLevel scalar (SimdLevel::scalar);
            return std::make_unique<PitchTracker> (44100.0f, 1024, 1024, 3);
        }();
        std::vector<uint32_t> expected;
        for (size_t i = 0; i + 256 <= s.size(); i += 256)
            expected.push_back (bitsOf (reference->process (256, s.data() + i)));

        for (const auto level : allSimdLevels)
        {
            ScopedSimdLevel scope (level);
            if (! scope.isExact())
                continue;
            SCOPED_TRACE (simdLevelName (level));
            PitchTracker t (44100.0f, 1024, 1024, 3);
            for (size_t i = 0, e = 0; i + 256 <= s.size(); i += 256, ++e)
                ASSERT_EQ (bitsOf (t.process (256, s.data() + i)), expected[e]) << "block " << e;
        }
    }
}

TEST (PitchTracker, ANewTrackerUsesTheKernelOfTheActiveSimdLevel)
{
    const PitchTracker::Kernel expected[] = { PitchTracker::Kernel::scalar, PitchTracker::Kernel::sse2,
                                              PitchTracker::Kernel::avx2, PitchTracker::Kernel::avx512 };
    for (const auto level : allSimdLevels)
    {
        ScopedSimdLevel scope (level);
        if (! scope.isExact())
            continue;
        SCOPED_TRACE (simdLevelName (level));
        PitchTracker t (44100.0f, 1024, 1024, 14);
        EXPECT_EQ (t.getKernel(), expected[static_cast<size_t> (level)]);
    }
}

TEST (PitchTracker, RunsPlannedAroundTheLastAnswerGiveTheSameEstimates)
{
    // A melody whose periods fall at every place of a run, with steps up and down, repeats, a
    // gap of noise, the window's last lags and silence, through every kernel; the tracker that
    // plans its runs around the last answer must give what one without hints gives, to the bit.
    unsigned seed = 29;
    const auto noise = [&seed] {
        seed = seed * 1664525u + 1013904223u;
        return static_cast<float> (seed >> 8) / 16777216.0f - 0.5f;
    };
    std::vector<float> s;
    size_t offset = 0;
    for (double hz :
         { 441.0,          441.0,          345.0,           344.0,         1378.125, 2756.25, 90.0,  0.0,
           187.0,          186.0,          1500.0,          88.0,          95.0,     -1.0,    620.0, 44100.0 / 33.0,
           44100.0 / 32.0, 44100.0 / 31.0, 44100.0 / 129.0, 44100.0 / 17.0 })
    {
        const size_t n = 256 * (4 + (offset / 256) % 3);
        const auto part = hz > 0.0 ? sine (hz, n, 44100.0, 0.5, offset) : std::vector<float> (n, 0.0f);
        for (float x : part)
            s.push_back (hz < 0.0 ? noise() : x + 0.01f * noise());
        offset += n;
    }

    for (const auto level : allSimdLevels)
    {
        ScopedSimdLevel scope (level);
        if (! scope.isExact())
            continue;
        SCOPED_TRACE (simdLevelName (level));
        PitchTracker plain (44100.0f, 1024, 1024, 1), hinted (44100.0f, 1024, 1024, 1);
        plain.setRunHints (false);
        int answers = 0;
        for (size_t i = 0, e = 0; i + 256 <= s.size(); i += 256, ++e)
        {
            const float expected = plain.process (256, s.data() + i);
            ASSERT_EQ (bitsOf (hinted.process (256, s.data() + i)), bitsOf (expected)) << "block " << e;
            answers += expected > 0.0f ? 1 : 0;
        }
        EXPECT_GT (answers, 60);
    }
}
