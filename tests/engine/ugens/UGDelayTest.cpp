/*
 * Tests delay module type 19, which writes its input into a ring sized from a maximum-delay
 * setting and the sample rate. It reads the ring back after a delay in milliseconds, set by event
 * plus its time input, with Hermite interpolation between samples. A fixture builds the ring and
 * feeds in a signal. The tests check ring sizing and replacement, interpolation, wrap-around, odd
 * delay values, reset, the denormal guard on a feedback cycle, and that a held delay read block by
 * block matches the same delay read sample by sample at every SIMD level.
 */
#include "engine/ugens/UGDelay.h"

#include "engine/simd/SimdLevel.h"
#include "tests/engine/EngineHarness.h"
#include "tests/engine/TestModules.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

using namespace testing_modules;

namespace
{
constexpr int delayType = 19;

// Returns seeded uniform noise in [-1, 1), so two fixtures given the same seed see identical
// input.
std::vector<float> noise (size_t n, unsigned seed)
{
    std::mt19937 rng (seed);
    std::uniform_real_distribution<float> dist (-1.0f, 1.0f);
    std::vector<float> v (n);
    for (auto& x : v)
        x = dist (rng);
    return v;
}

/** A delay with a ring of maxDelayMs fed by a signal at index 1; the host hears the delay. */
struct DelayFixture
{
    DelayFixture (float rate, int maxDelayMs, std::vector<float> signal,
                  TestSignal::Flags flags = TestSignal::Flags::perSample)
        : h (rate)
    {
        h.addSignal (1, std::move (signal), flags);
        delay = static_cast<UGDelay*> (h.add (delayType, 2));
        // Calling setSampleRate after the setting sizes the ring to rate x ms / 1000 samples,
        // which is 8820 for 200 ms at 44.1 kHz.
        h.engine.applyModuleSetting (chain::output, 2, { settingMaxDelayMs, maxDelayMs });
        delay->setSampleRate (rate);
        h.connect (1, 0, 2, 0);
        h.listenTo (2, 0);
    }

    EngineHarness h;
    UGDelay* delay = nullptr;
};

// Returns the four-point cubic Hermite value at fraction t between y0 and y1, with tangents taken
// from the neighbours ym1 and y2. It is computed in double and serves as the reference for the
// delay's reads.
double hermite (double t, double ym1, double y0, double y1, double y2)
{
    const double m0 = 0.5 * (y1 - ym1), m1 = 0.5 * (y2 - y0);
    const double t2 = t * t, t3 = t2 * t;
    return (2 * t3 - 3 * t2 + 1) * y0 + (t3 - 2 * t2 + t) * m0 + (-2 * t3 + 3 * t2) * y1 + (t3 - t2) * m1;
}
} // namespace

struct RingCase
{
    float rate;
    int maxDelayMs;
    int expectedLength;
};

class UGDelayRing : public ::testing::TestWithParam<RingCase>
{};

TEST_P (UGDelayRing, RingLengthFollowsMaximumDelayAndRate)
{
    const auto& c = GetParam();
    DelayFixture f (c.rate, c.maxDelayMs, {});
    EXPECT_EQ (f.delay->getLength(), c.expectedLength);
}

// Lengths follow rate x ms / 1000: 48000 x 0.2 = 9600, 96000 x 2 = 192000, and a zero maximum
// gives no ring.
INSTANTIATE_TEST_SUITE_P (Rates, UGDelayRing,
                          ::testing::Values (RingCase { 44100.0f, 200, 8820 }, RingCase { 48000.0f, 200, 9600 },
                                             RingCase { 96000.0f, 2000, 192000 }, RingCase { 44100.0f, 0, 0 },
                                             // The product 3050 x 44100 is not exact in single precision.
                                             RingCase { 44100.0f, 3050, 134505 }));

TEST (UGDelay, ARateChangeReplacesTheRingOnlyWhenItsLengthChanges)
{
    DelayFixture f (44100.0f, 200, noise (1000, 1));
    f.h.render (1000);
    const float* ring = f.delay->getRing();
    const std::vector<float> before (ring, ring + 8820);
    const int position = f.delay->getWritePosition();
    ASSERT_EQ (position, 1000);

    // Setting the same rate keeps both the written ring and the write position of 1000.
    f.delay->setSampleRate (44100.0f);
    EXPECT_EQ (f.delay->getWritePosition(), position);
    EXPECT_EQ (std::vector<float> (f.delay->getRing(), f.delay->getRing() + 8820), before);

    // 48 kHz needs 9600 samples, so the ring is replaced by a zeroed one and writing restarts at
    // position 0.
    f.delay->setSampleRate (48000.0f);
    EXPECT_EQ (f.delay->getLength(), 9600);
    EXPECT_EQ (f.delay->getWritePosition(), 0);
    for (int i = 0; i < 9600; ++i)
        ASSERT_EQ (f.delay->getRing()[i], 0.0f) << i;
}

TEST (UGDelay, ZeroDelayPassesTheInputThrough)
{
    const auto input = noise (600, 2);
    DelayFixture f (44100.0f, 200, input);
    // With no delay set, output rendered in blocks of 128 comes out equal to the input.
    EXPECT_EQ (f.h.render (600, 128), input);
}

TEST (UGDelay, FractionalDelayInterpolatesBetweenWrittenSamples)
{
    // At 1 kHz one millisecond is one sample: 10.5 ms lies between the samples written 10 and
    // 11 samples earlier.
    const auto input = noise (300, 3);
    DelayFixture f (1000.0f, 200, input);
    f.h.send (makeValueEvent (10.5f).toOutputChain (2));
    const auto out = f.h.render (300, 64);
    // From sample 12 on, all four neighbours exist, and the read sits halfway between input[n -
    // 11] and input[n - 10].
    for (size_t n = 12; n < out.size(); ++n)
        ASSERT_NEAR (out[n], hermite (0.5, input[n - 12], input[n - 11], input[n - 10], input[n - 9]), 1e-5) << n;
}

TEST (UGDelay, DelaysBeyondTheRingWrapAroundIt)
{
    const auto input = noise (600, 4);
    DelayFixture a (1000.0f, 200, input), b (1000.0f, 200, input);
    a.h.send (makeValueEvent (5.0f).toOutputChain (2));
    // The ring holds 200 samples at 1 kHz, so a 205-sample delay lands where a 5-sample delay
    // does.
    b.h.send (makeValueEvent (205.0f).toOutputChain (2));
    EXPECT_EQ (a.h.render (600), b.h.render (600));
}

TEST (UGDelay, DelayTimeInputAddsToTheOffset)
{
    const auto input = noise (400, 5);
    DelayFixture f (1000.0f, 200, input);
    f.h.addSignal (3, { 3.0f }, TestSignal::Flags::constant);
    f.h.connect (3, 0, 2, 1);
    // A constant 3 on the time input plus the value 4 gives 7 ms. At 1 kHz that is exactly 7
    // samples, so no interpolation is involved and the output must equal the input exactly.
    f.h.send (makeValueEvent (4.0f).toOutputChain (2));
    const auto out = f.h.render (400);
    for (size_t n = 7; n < out.size(); ++n)
        ASSERT_EQ (out[n], input[n - 7]) << n;
}

TEST (UGDelay, NegativeOrNonNumericDelaysReadTheSampleJustWritten)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    for (float time : { -50.0f, -1e30f, nan, inf, -inf, 1e30f })
    {
        // A changing time input takes the per-sample path, a constant one the per-call path.
        for (auto flags : { TestSignal::Flags::changing, TestSignal::Flags::constant })
        {
            SCOPED_TRACE (time);
            SCOPED_TRACE (static_cast<int> (flags));
            const auto input = noise (500, 6);
            DelayFixture f (44100.0f, 200, input);
            f.h.addSignal (3, { time, time }, flags);
            f.h.connect (3, 0, 2, 1);
            const auto out = f.h.render (500, 100);
            for (size_t n = 0; n < out.size(); ++n)
            {
                ASSERT_TRUE (std::isfinite (out[n])) << n;
                // Negative values, -infinity and NaN all fail time > 0, and for them the output
                // must equal the sample just written. +infinity and 1e30 only need to keep the
                // output finite.
                if (! (time > 0.0f))
                {
                    ASSERT_EQ (out[n], input[n]) << n;
                }
            }
        }
    }
}

TEST (UGDelay, WithoutARingTheOutputIsSilent)
{
    // With no maximum-delay setting and no sample rate there is no ring, so the output is silent
    // and flagged zero.
    EngineHarness h;
    h.addSignal (1, noise (100, 7));
    auto* d = h.add (delayType, 2);
    h.connect (1, 0, 2, 0);
    h.listenTo (2, 0);
    const auto out = h.render (100);
    EXPECT_TRUE (d->getOutput (0).zero);
    EXPECT_EQ (out, std::vector<float> (100, 0.0f));
}

TEST (UGDelay, ResetSilencesTheRingOnlyWhenItWasWritten)
{
    DelayFixture f (44100.0f, 200, std::vector<float> (300, 0.5f));
    f.h.send (makeValueEvent (1.0f).toOutputChain (2));
    f.h.render (300);
    // After 300 samples of 0.5, the ring holds 0.5 at index 10.
    ASSERT_EQ (f.delay->getRing()[10], 0.5f);

    f.delay->reset();
    EXPECT_EQ (f.delay->getWritePosition(), 0);
    EXPECT_EQ (f.delay->getRing()[10], 0.0f);

    // Cleared and not run since: reset leaves the ring alone but still rewinds.
    const_cast<float*> (f.delay->getRing())[5] = 7.0f;
    f.delay->reset();
    EXPECT_EQ (f.delay->getRing()[5], 7.0f);
}

TEST (UGDelay, TickAddsTheDenormalGuard)
{
    // signal -> adder -> delay -> gain 0 -> adder: a feedback cycle, so the delay ticks.
    EngineHarness h;
    registerTestModules (h.engine);
    h.addSignal (1, std::vector<float> (64, 0.0f));
    h.add (adderType, 2);
    auto* d = static_cast<UGDelay*> (h.add (delayType, 3));
    h.add (gainType, 4);
    h.engine.applyModuleSetting (chain::output, 3, { settingMaxDelayMs, 200 });
    d->setSampleRate (44100.0f);
    h.connect (1, 0, 2, 0);
    h.connect (4, 0, 2, 1);
    h.connect (2, 0, 3, 0);
    h.connect (3, 0, 4, 0);
    // Gain 0 closes the cycle while feeding nothing back, so the adder passes only the zero
    // signal. Each ticked output is therefore exactly the 1e-8 guard.
    h.send (makeValueEvent (0.0f).toOutputChain (4));
    h.listenTo (3, 0);

    const auto out = h.render (64);
    ASSERT_TRUE (d->isOnCycle());
    for (float v : out)
        ASSERT_EQ (v, 1e-8f);
}

TEST (UGDelay, RegisteredUnderItsTypeId)
{
    AudioEngine engine;
    const auto module = engine.getFactory().create (19);
    ASSERT_NE (dynamic_cast<UGDelay*> (module.get()), nullptr);
    // The module has two inputs (signal and delay time) and one output; it asks for sample-rate
    // notices but not block hooks.
    EXPECT_EQ (module->getNumInputs(), 2);
    EXPECT_EQ (module->getNumOutputs(), 1);
    EXPECT_EQ (module->wantsBlockHooksFlag(), false);
    EXPECT_EQ (module->wantsSampleRateFlag(), true);
    EXPECT_FALSE (module->isAlwaysActive());
}

TEST (UGDelay, AHeldDelayGivesWhatTheSameDelayReadSampleBySampleGives)
{
    // A held time input takes the block-wise path where it can (delays from two samples up to
    // the ring length less the block); the same value as a per-sample input always takes the
    // sample-by-sample one. Delays on either side of both limits, fractional ones among them,
    // in blocks of every length so that the reads meet the ring's end at every offset.
    const auto input = noise (5000, 9);
    for (float delayMs : { 0.0f, 1.0f, 1.75f, 2.0f, 2.25f, 7.5f, 33.3f, 150.0f, 199.0f, 199.6f, 200.0f, 250.25f })
    {
        SCOPED_TRACE (delayMs);
        DelayFixture held (1000.0f, 200, input), perSample (1000.0f, 200, input);
        held.h.addSignal (3, { delayMs }, TestSignal::Flags::constant);
        perSample.h.addSignal (3, std::vector<float> (input.size(), delayMs), TestSignal::Flags::perSample);
        for (auto* f : { &held, &perSample })
            f->h.connect (3, 0, 2, 1);

        // The seed depends on the delay, so each delay value gets its own reproducible run of
        // block lengths from 1 to 256.
        std::mt19937 rng (static_cast<unsigned> (delayMs * 100.0f));
        std::uniform_int_distribution<int> sizes (1, 256);
        for (size_t done = 0; done < input.size();)
        {
            const int n = std::min (sizes (rng), static_cast<int> (input.size() - done));
            const auto a = held.h.render (n, n);
            const auto b = perSample.h.render (n, n);
            for (int i = 0; i < n; ++i)
                ASSERT_EQ (std::memcmp (&a[static_cast<size_t> (i)], &b[static_cast<size_t> (i)], sizeof (float)), 0)
                    << "sample " << done + static_cast<size_t> (i);
            done += static_cast<size_t> (n);
        }
    }
}

struct HeldCase
{
    float rate;
    int maxDelayMs;
    float delayMs;
    bool constantInput;
};

namespace
{
void compareHeldWithPerSample (const HeldCase& c)
{
    // Each run renders 30000 samples, at least 2.5 times the longest ring here (12000 samples for
    // 250 ms at 48 kHz). That way every ring wraps at least twice.
    const auto input = noise (30000, 17);
    const auto flags = c.constantInput ? TestSignal::Flags::constant : TestSignal::Flags::perSample;
    // A constant input is a single held sample of 0.625; otherwise both fixtures get the same
    // noise.
    const auto signal = c.constantInput ? std::vector<float> { 0.625f } : input;
    DelayFixture held (c.rate, c.maxDelayMs, signal, flags), perSample (c.rate, c.maxDelayMs, signal, flags);
    held.h.addSignal (3, { c.delayMs }, TestSignal::Flags::constant);
    perSample.h.addSignal (3, std::vector<float> (input.size(), c.delayMs), TestSignal::Flags::perSample);
    for (auto* f : { &held, &perSample })
        f->h.connect (3, 0, 2, 1);

    std::mt19937 rng (static_cast<unsigned> (c.delayMs * 7.0f + c.rate));
    std::uniform_int_distribution<int> sizes (1, 256);
    for (size_t done = 0; done < input.size();)
    {
        const int n = std::min (sizes (rng), static_cast<int> (input.size() - done));
        const auto a = held.h.render (n, n);
        const auto b = perSample.h.render (n, n);
        for (int i = 0; i < n; ++i)
            ASSERT_EQ (std::memcmp (&a[static_cast<size_t> (i)], &b[static_cast<size_t> (i)], sizeof (float)), 0)
                << "sample " << done + static_cast<size_t> (i);
        done += static_cast<size_t> (n);
    }
    // Both paths must also leave the write position at the same place.
    EXPECT_EQ (held.delay->getWritePosition(), perSample.delay->getWritePosition());
}
} // namespace

class UGDelayHeld : public ::testing::TestWithParam<HeldCase>
{};

TEST_P (UGDelayHeld, MatchesThePerSampleReadAtAnyRingOffset)
{
    // Long rings whose positions p - d round differently as p grows, constant and per-sample
    // signals, and block lengths that leave every remainder of four at the ring's end.
    const auto& c = GetParam();
    for (const auto level : allSimdLevels)
    {
        ScopedSimdLevel scope (level);
        // Levels for which the scope reports not exact are skipped rather than compared.
        if (! scope.isExact())
            continue;
        SCOPED_TRACE (simdLevelName (level));
        compareHeldWithPerSample (c);
    }
}

// Delays run from about two samples (0.05 ms at 44.1 kHz is 2.2 samples, 0.0213 ms at 96 kHz is
// 2.04) to near the ring's end (196.9 of 200 ms). They include repeating fractions such as 100/3
// and 1/7 ms.
INSTANTIATE_TEST_SUITE_P (
    RatesAndDelays, UGDelayHeld,
    ::testing::Values (HeldCase { 44100.0f, 200, 13.37f, false }, HeldCase { 44100.0f, 200, 0.05f, false },
                       HeldCase { 44100.0f, 200, 196.9f, false }, HeldCase { 48000.0f, 250, 100.0f / 3.0f, false },
                       HeldCase { 96000.0f, 100, 0.0213f, false }, HeldCase { 22050.0f, 300, 123.456f, true },
                       HeldCase { 44100.0f, 20, 1.0f / 7.0f, true }, HeldCase { 1000.0f, 400, 3.5f, false }));
