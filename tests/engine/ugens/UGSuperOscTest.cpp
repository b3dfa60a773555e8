/*
 * Tests UGSuperOsc, an oscillator with a pitch input (0), a sync input (1) and a width input (2).
 * Its outputs are the waveform (0) and a sync output (1) that, at each sample where a cycle
 * starts, carries syncEventFloor plus the fraction of a sample since that start. The first
 * sections drive the correction buffer directly through addStep, addRamp and emitCorrected and
 * check the width fold. Later sections run oscillators in an EngineHarness, whose renderAll
 * returns one vector per listened output in listenTo order. They compare outputs with naive
 * waveforms, test hard sync and per-sample mode, and measure aliasing.
 */
#include "engine/ugens/UGSuperOsc.h"

#include "engine/dsp/BandLimitedSteps.h"
#include "engine/graph/Pitch.h"
#include "tests/engine/EngineHarness.h"
#include "tests/engine/TestModules.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <limits>
#include <vector>

using namespace testing_modules;

namespace
{
// Type id under which the engine's factory makes a UGSuperOsc, as the factory test checks.
constexpr int superOscType = 35;
constexpr double twoPi = 6.283185307179586;
// Sync values are at least this floor and a sample without an event reads 0. For an event, the
// excess over the floor is how far back within the sample the cycle started.
constexpr float eventFloor = UGSuperOsc::syncEventFloor;

using Flags = TestSignal::Flags;

/** Pitch value for a frequency, through the inverse of the engine's pitch curve. */
float pitchFor (double hz) { return static_cast<float> ((12.0 * std::log2 (hz / 440.0) + 5.0) / 64.0); }

// Cycles per sample. For example, pitch 5 / 64 is 440 Hz, which is 0.01 at 44000 Hz.
float incrementFor (float pitch, float sampleRate) { return pitchToFrequency (pitch) / sampleRate; }

// Fractional part in [0, 1), also for negative x: frac (-0.25) is 0.75.
double frac (double x) { return x - std::floor (x); }

// The point is truncated to a table index, with no interpolation. The table entry plus the naive
// unit jump from naiveEdgePoint on gives the whole smooth step, for comparing with sync jumps.
double stepAt (double point)
{
    const auto& table = BandLimitedSteps::get().stepTable;
    const int p = static_cast<int> (point);
    return table[static_cast<size_t> (p)].value + (p >= BandLimitedSteps::naiveEdgePoint ? 1.0 : 0.0);
}

/** An engine with oscillators in its output chain; every host channel is rendered. */
struct OscRig
{
    explicit OscRig (float sampleRate = 44100.0f) : h (sampleRate) { registerTestModules (h.engine); }

    // The dynamic_cast yields null if the module made under superOscType is not a UGSuperOsc.
    UGSuperOsc* addOsc (int index) { return dynamic_cast<UGSuperOsc*> (h.add (superOscType, index)); }

    /** Renders n samples in blocks; returns one vector per host channel. */
    std::vector<std::vector<float>> render (int n, int blockSize = 256)
    {
        std::vector<std::vector<float>> all;
        // The last block is shorter when n is not a multiple of blockSize: 2000 in blocks of 64 is
        // 31 full blocks and one of 16. Each block's channels are appended to the matching vector.
        for (int done = 0; done < n; done += blockSize)
        {
            auto block = h.renderAll (std::min (blockSize, n - done));
            all.resize (block.size());
            for (size_t c = 0; c < block.size(); ++c)
                all[c].insert (all[c].end(), block[c].begin(), block[c].end());
        }
        return all;
    }

    EngineHarness h;
};

/** A lone oscillator at index 5 with a constant pitch (index 1) and width (index 3); channels 0
    and 1 are its two outputs. */
struct SingleOsc : OscRig
{
    // Pitch feeds input 0 and width feeds input 2. The sync input is left unconnected.
    SingleOsc (float sampleRate, float pitch, int waveform, float width = 0.5f) : OscRig (sampleRate)
    {
        h.addSignal (1, { pitch }, Flags::constant);
        h.addSignal (3, { width }, Flags::constant);
        osc = addOsc (5);
        h.connect (1, 0, 5, 0);
        h.connect (3, 0, 5, 2);
        h.listenTo (5, 0);
        h.listenTo (5, 1);
        // Saw is sent no waveform event: these tests rely on it being the waveform a new
        // oscillator starts with.
        if (waveform != UGSuperOsc::saw)
            h.send (makeWaveformEvent (waveform).toOutputChain (5));
    }

    UGSuperOsc* osc = nullptr;
};

// n points from `from` to `to`, both ends included. This needs n of at least 2.
std::vector<float> ramp (int n, float from, float to)
{
    std::vector<float> v (static_cast<size_t> (n));
    for (int i = 0; i < n; ++i)
        v[static_cast<size_t> (i)] = from + (to - from) * static_cast<float> (i) / static_cast<float> (n - 1);
    return v;
}
} // namespace

//==============================================================================
TEST (UGSuperOsc, FactoryMakesItUnderItsTypeId)
{
    AudioEngine engine;
    auto module = engine.getFactory().create (superOscType);
    ASSERT_NE (dynamic_cast<UGSuperOsc*> (module.get()), nullptr);
    EXPECT_EQ (module->getNumInputs(), 3);
    EXPECT_EQ (module->getNumOutputs(), 2);
    // The oscillator asks for the sample rate, which it needs to turn pitch into an increment.
    EXPECT_TRUE (module->wantsSampleRateFlag());
}

//==============================================================================
// The correction buffer

TEST (UGSuperOsc, StepCorrectionPlusNaiveStepFollowsTheBandLimitedStep)
{
    UGSuperOsc osc;
    // A unit step added to a bare oscillator. Each emitCorrected (1.0f) call takes the settled
    // naive value 1 and adds what remains of the correction.
    osc.addStep (0.0f, 0.01f, 1.0f);

    // Halving brings the output to units of the step height. It rises from 0, crosses one half
    // between the fifth and sixth samples, overshoots to about 1.18 and rings around 1.
    const double expected[] = { 0.0,      0.0000004, 0.001129, 0.043783, 0.353966, 1.001315,
                                1.180220, 0.873328,  1.035037, 1.030089, 0.939631, 1.064289 };
    std::vector<float> half;
    for (int k = 0; k < 300; ++k)
        half.push_back (osc.emitCorrected (1.0f) / 2.0f);

    for (int k = 0; k < 12; ++k)
        EXPECT_NEAR (half[static_cast<size_t> (k)], expected[k], 1.0e-4) << k;
    // From numTaps on, the correction is spent and only the naive value remains.
    for (int k = BandLimitedSteps::numTaps; k < 300; ++k)
        ASSERT_NEAR (half[static_cast<size_t> (k)], 1.0f, 1.0e-6) << k;
}

TEST (UGSuperOsc, RampCorrectionBendsTheCornerAndLandsOnTheNaiveRamp)
{
    // Slope change 100 per cycle at 0.01 cycle per sample is 1 per sample: the table's own scale.
    UGSuperOsc osc;
    osc.addRamp (0.0f, 0.01f, 100.0f);

    std::vector<float> half;
    for (int k = 0; k < 300; ++k)
        half.push_back (osc.emitCorrected (static_cast<float> (k)) / 2.0f); // naive ramp from sample 4

    for (int k = 0; k < 3; ++k)
        EXPECT_NEAR (half[static_cast<size_t> (k)], 0.0f, 1.0e-3) << k;
    // Around the corner the output is the integral of the smooth step: above the naive corner.
    EXPECT_NEAR (half[4], 0.179356, 1.0e-3);
    for (int k = BandLimitedSteps::numTaps; k < 300; ++k)
        ASSERT_NEAR (half[static_cast<size_t> (k)], static_cast<float> (k - 4), 1.0e-3) << k;
}

TEST (UGSuperOsc, CorrectionsContinueAcrossTheBufferWrap)
{
    UGSuperOsc early, late;
    // 250 emits move late's write index, so the same step is written at a different place in its
    // buffer. Bit-equal outputs show the correction does not depend on that place.
    for (int k = 0; k < 250; ++k)
        late.emitCorrected (0.0f);
    ASSERT_EQ (late.getWriteIndex(), 250);

    early.addStep (0.004f, 0.01f, 1.0f);
    late.addStep (0.004f, 0.01f, 1.0f);
    for (int k = 0; k < 100; ++k)
        ASSERT_EQ (early.emitCorrected (1.0f), late.emitCorrected (1.0f)) << k;
}

//==============================================================================
// Pulse width fold

TEST (UGSuperOsc, PulseWidthIsReflectedIntoTheRangeThatKeepsBothEdges)
{
    struct Case
    {
        float width, increment, expected;
    };
    // The fold is a triangle wave between inc and 1 - inc. For example, 3.7 at 0.01 is 3.69 above
    // 0.01; taking away one period of 1.96 leaves 1.73, which reflects to 0.23 and gives 0.24. At
    // an increment of 0.5 the range shrinks to 0.5 alone.
    const Case cases[] = {
        { 0.5f, 0.01f, 0.5f },
        { 0.3f, 0.01f, 0.3f },
        { 1.2f, 0.01f, 0.78f },
        { -0.3f, 0.01f, 0.32f },
        { 0.0f, 0.01f, 0.02f },
        { 1.0f, 0.01f, 0.98f },
        { 3.7f, 0.01f, 0.24f },
        { -2.5f, 0.1f, 0.7f },
        { 0.3f, 0.5f, 0.5f },
        { 0.9f, 0.5f, 0.5f },
        { 0.5f, 0.5f, 0.5f },
        { 1.0e30f, 0.01f, -1.0f },
        { std::numeric_limits<float>::quiet_NaN(), 0.01f, 0.5f },
        { std::numeric_limits<float>::infinity(), 0.01f, 0.5f },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (::testing::Message() << "width " << c.width << " increment " << c.increment);
        const float folded = UGSuperOsc::foldWidth (c.width, c.increment);
        ASSERT_TRUE (std::isfinite (folded));
        EXPECT_GE (folded, c.increment);
        EXPECT_LE (folded, 1.0f - c.increment);
        // An expected value of -1 marks a case where only the range and finiteness are checked.
        if (c.expected >= 0.0f)
        {
            EXPECT_NEAR (folded, c.expected, 1.0e-5);
        }
    }
}

TEST (UGSuperOsc, PulseDutyCycleFollowsTheFoldedWidth)
{
    // 440 Hz at 44000 Hz: 0.01 cycle per sample, a period of 100 samples.
    for (const float width : { 0.5f, 0.25f, 1.2f, -0.3f, 0.0f, 1.0f })
    {
        SCOPED_TRACE (width);
        SingleOsc rig (44000.0f, 5.0f / 64.0f, UGSuperOsc::pulse, width);
        const auto out = rig.render (1300)[0];

        double mean = 0.0;
        // The first 300 samples are skipped. The next 1000 are ten whole periods, so the mean of a
        // ±1 pulse is 2 × duty - 1, and the duty follows as (mean + 1) / 2.
        for (int n = 300; n < 1300; ++n)
            mean += out[static_cast<size_t> (n)];
        mean /= 1000.0;
        const double duty = (mean + 1.0) / 2.0;
        EXPECT_NEAR (duty, UGSuperOsc::foldWidth (width, 0.01f), 2.0e-3);
    }
}

TEST (UGSuperOsc, PulseAtTheNyquistIncrementIsASquareWhateverTheWidth)
{
    // At 0.5 cycle per sample the only width that keeps both edges is 0.5.
    auto render = [] (float width) {
        // Pitch 2 lies far above the Nyquist frequency, and the increment is held at 0.5.
        SingleOsc rig (44100.0f, 2.0f, UGSuperOsc::pulse, width);
        auto out = rig.render (1024)[0];
        EXPECT_EQ (rig.osc->getIncrement(), 0.5f);
        return out;
    };
    const auto square = render (0.5f);
    for (const float y : square)
        ASSERT_TRUE (std::isfinite (y));

    for (const float width : { 0.2f, 0.9f, -3.0f })
    {
        SCOPED_TRACE (width);
        // At that increment every width folds to 0.5, so each output equals the square bit for
        // bit.
        EXPECT_EQ (render (width), square);
    }
}

//==============================================================================
// Waveforms and latency

TEST (UGSuperOsc, FreshSawStartsFromSilenceAndReportsCycleStartsOnTime)
{
    const float pitch = 5.0f / 64.0f; // 440 Hz
    SingleOsc rig (44100.0f, pitch, UGSuperOsc::saw);
    const auto rendered = rig.render (2000, 64);
    const auto& out = rendered[0];
    const auto& sync = rendered[1];
    const double inc = incrementFor (pitch, 44100.0f);

    // The output lags four samples behind the naive saw, so it starts from silence.
    for (int n = 0; n < 4; ++n)
        EXPECT_NEAR (out[static_cast<size_t> (n)], 0.0f, 1.0e-3) << n;

    // The first sample has phase 0.5: cycle starts at 0.5 / inc, then every 1 / inc samples.
    std::vector<double> starts;
    for (int n = 0; n < 2000; ++n)
    {
        const float s = sync[static_cast<size_t> (n)];
        if (s == 0.0f)
            continue;
        ASSERT_GE (s, eventFloor);
        ASSERT_LE (s, 1.0f);
        // Each cycle start in fractional samples is the sample index minus the offset carried
        // above the floor.
        starts.push_back (n - static_cast<double> (s - eventFloor));
    }
    // With inc = 440 / 44100, 2000 × inc is about 19.95. Starts at 0.5 / inc and then every 1 /
    // inc give floor (19.45) + 1 = 20 starts.
    ASSERT_EQ (starts.size(), static_cast<size_t> (2000 * inc - 0.5) + 1);
    EXPECT_NEAR (starts[0], 0.5 / inc, 1.0e-4);
    for (size_t i = 1; i < starts.size(); ++i)
        EXPECT_NEAR (starts[i] - starts[i - 1], 1.0 / inc, 1.0e-3) << i;
}

TEST (UGSuperOsc, SawAtTheNyquistIncrementStartsACycleEverySecondSample)
{
    // At 0.5 cycle per sample, from phase 0.5, the phase reaches exactly 1 at each odd sample.
    // Every event there has an offset of 0 and reads the floor exactly.
    SingleOsc rig (44100.0f, 2.0f, UGSuperOsc::saw);
    const auto sync = rig.render (64)[1];
    for (size_t n = 0; n < sync.size(); ++n)
        EXPECT_EQ (sync[n], n % 2 == 1 ? eventFloor : 0.0f) << n;
}

TEST (UGSuperOsc, PitchThatIsNotANumberGivesTheSlowestIncrement)
{
    // A pitch that is not a number yields the smallest increment, and every output sample stays
    // finite.
    SingleOsc rig (44100.0f, std::numeric_limits<float>::quiet_NaN(), UGSuperOsc::saw);
    const auto out = rig.render (512)[0];
    EXPECT_EQ (rig.osc->getIncrement(), 0.00001f);
    for (const float y : out)
        ASSERT_TRUE (std::isfinite (y));
}

struct LatencyCase
{
    int waveform;
    // Phase of the first sample for each waveform. The saw (1 - 2p at 0.5) and the triangle (4p -
    // 1 at 0.25) both start at 0.
    double startPhase;
};

class SuperOscLatency : public ::testing::TestWithParam<LatencyCase>
{};

TEST_P (SuperOscLatency, BandLimitedWaveformFollowsTheNaiveOneFourSamplesLate)
{
    // About 100 Hz: edges far apart, so the output between them settles on the naive waveform.
    const float pitch = pitchFor (100.0);
    const float width = 0.3f;
    SingleOsc rig (44100.0f, pitch, GetParam().waveform, width);
    const int length = 3000;
    const auto out = rig.render (length, 64)[0];
    // At about 100 Hz the period is about 441 samples, so each jump rings out long before the
    // next.
    const double inc = incrementFor (pitch, 44100.0f);

    std::vector<double> naive (length);
    for (int n = 0; n < length; ++n)
    {
        const double p = frac (GetParam().startPhase + n * inc);
        if (GetParam().waveform == UGSuperOsc::saw)
            naive[static_cast<size_t> (n)] = 1.0 - 2.0 * p;
        else if (GetParam().waveform == UGSuperOsc::pulse)
            naive[static_cast<size_t> (n)] = p < width ? 1.0 : -1.0;
        else
            naive[static_cast<size_t> (n)] = p < 0.5 ? 4.0 * p - 1.0 : 3.0 - 4.0 * p;
    }

    // Samples within the ringing of a jump (up to 80 samples after it) are left out.
    std::vector<bool> settled (length, true);
    // Samples from 6 before to 79 after each naive jump of more than 0.5 are marked unsettled. The
    // triangle has no such jump: its slope is only about 4 × inc per sample.
    for (int n = 1; n < length; ++n)
        if (std::fabs (naive[static_cast<size_t> (n)] - naive[static_cast<size_t> (n - 1)]) > 0.5)
            for (int k = n - 6; k < n + 80 && k < length; ++k)
                if (k >= 0)
                    settled[static_cast<size_t> (k)] = false;

    // The largest gap between out[n] and the naive value lag samples earlier, over samples from
    // 100 on where both points are settled.
    auto maxError = [&] (int lag) {
        double worst = 0.0;
        for (int n = 100; n < length; ++n)
            if (settled[static_cast<size_t> (n - lag)] && settled[static_cast<size_t> (n)])
                worst =
                    std::max (worst, std::fabs (out[static_cast<size_t> (n)] - naive[static_cast<size_t> (n - lag)]));
        return worst;
    };

    // Lag 4 must fit within 0.004. For the sloped waveforms, lags 3 and 5 must be clearly worse,
    // which pins the delay to exactly four samples.
    EXPECT_LT (maxError (4), 4.0e-3);
    if (GetParam().waveform != UGSuperOsc::pulse)
    {
        EXPECT_GT (maxError (3), 1.5 * maxError (4) + 2.0e-3);
        EXPECT_GT (maxError (5), 1.5 * maxError (4) + 2.0e-3);
    }
    else
    {
        // The pulse is flat between its edges: its rising edges cross zero where the smooth step
        // crosses one half, 4.25 samples after the naive edge.
        int crossings = 0;
        for (int n = 101; n < length; ++n)
        {
            const float a = out[static_cast<size_t> (n - 1)];
            const float b = out[static_cast<size_t> (n)];
            if (a < 0.0f && b >= 0.0f)
            {
                // The zero crossing comes from linear interpolation between samples n - 1 and n.
                const double crossing = (n - 1) + static_cast<double> (a / (a - b));
                // The pulse starts at phase 0, so its naive rising edges fall at multiples of 1 /
                // inc. Rounding crossing × inc picks the nearest one, since 4.25 is far below the
                // 441-sample period.
                const double edge = std::round (crossing * inc) / inc; // naive rising edge at phase 0
                EXPECT_NEAR (crossing - edge, 4.25, 0.1) << n;
                ++crossings;
            }
        }
        EXPECT_GT (crossings, 4);
    }
}

INSTANTIATE_TEST_SUITE_P (Waveforms, SuperOscLatency,
                          ::testing::Values (LatencyCase { UGSuperOsc::saw, 0.5 },
                                             LatencyCase { UGSuperOsc::pulse, 0.0 },
                                             LatencyCase { UGSuperOsc::triangle, 0.25 }));

TEST (UGSuperOsc, SineIsNotDelayedAndPeaksAtAQuarterCycle)
{
    // 440 Hz at 1760 Hz: a quarter cycle per sample. Waveform 7 is a sine as well.
    for (const int waveform : { 1, 7 })
    {
        SCOPED_TRACE (waveform);
        // 440 Hz at 1760 Hz is 0.25 cycle per sample, so the sine starting at phase 0 reads 0, 1,
        // 0, -1 with no delay.
        SingleOsc rig (1760.0f, 5.0f / 64.0f, waveform);
        const auto rendered = rig.render (16);
        const float expected[] = { 0.0f, 1.0f, 0.0f, -1.0f };
        EXPECT_EQ (rendered[0][0], 0.0f);
        for (size_t n = 0; n < 16; ++n)
            EXPECT_NEAR (rendered[0][n], expected[n % 4], 1.0e-4) << n;
        for (size_t n = 0; n < 16; ++n)
            EXPECT_EQ (rendered[1][n], n % 4 == 3 ? eventFloor : 0.0f) << n;
    }
}

TEST (UGSuperOsc, PitchNotFlaggedChangingIsReadEvery24Samples)
{
    // The pitch jumps at sample 30 of a 40-sample block: a pitch flagged changing takes effect at
    // once, another one only at the next read (sample 48, in the next block).
    const float low = pitchFor (300.0), high = pitchFor (600.0);
    std::vector<float> pitch (100, low);
    std::fill (pitch.begin() + 30, pitch.end(), high);

    for (const auto flags : { Flags::changing, Flags::perSample })
    {
        SCOPED_TRACE (flags == Flags::changing ? "changing" : "per sample");
        OscRig rig;
        rig.h.addSignal (1, pitch, flags);
        auto* osc = rig.addOsc (5);
        rig.h.connect (1, 0, 5, 0);
        rig.h.listenTo (5, 0);

        rig.render (40);
        // Pitch flagged changing is read at the jump at sample 30. The other is last read at
        // sample 24, so it still holds the low pitch after 40 samples.
        const float expected = flags == Flags::changing ? high : low;
        EXPECT_EQ (osc->getIncrement(), incrementFor (expected, 44100.0f));
        // 24 more samples in blocks of 8 pass sample 48, so both cases now run at the high pitch.
        rig.render (24, 8);
        EXPECT_EQ (osc->getIncrement(), incrementFor (high, 44100.0f));
    }
}

TEST (UGSuperOsc, WaveformEventRestartsAtItsSample)
{
    const float pitch = pitchFor (1000.0);
    SingleOsc rig (44100.0f, pitch, UGSuperOsc::saw);
    // The event lands inside the first 128-sample block. From sample 100 the sine restarts at
    // phase 0 and follows sin (2π frac (k × inc)) exactly, with no delay.
    rig.h.send (makeWaveformEvent (UGSuperOsc::sine).toOutputChain (5).atTime (100));
    const auto out = rig.render (400, 128)[0];
    const double inc = incrementFor (pitch, 44100.0f);

    EXPECT_EQ (rig.osc->getWaveform(), UGSuperOsc::sine);
    for (int k = 0; k < 300; ++k)
        ASSERT_NEAR (out[static_cast<size_t> (100 + k)], std::sin (twoPi * frac (k * inc)), 1.0e-4) << k;
}

//==============================================================================
// Hard sync

TEST (UGSuperOsc, SyncEventPlacesTheResetJumpAtItsSubSamplePosition)
{
    // 0.01 cycle per sample. An event half a sample before sample 10 sets the phase to 0.005;
    // at sample 40 the phase before the sample is 0.295, and a second event half a sample back
    // catches the saw at phase 0.3: a reset jump of 0.3 naive units at point 32 of the tables.
    auto run = [] (bool secondEvent) {
        OscRig rig (44000.0f);
        std::vector<float> sync (200, 0.0f);
        // An event value of floor + 0.5 puts the sync half a sample before this sample.
        sync[10] = eventFloor + 0.5f;
        if (secondEvent)
            sync[40] = eventFloor + 0.5f;
        rig.h.addSignal (1, { 5.0f / 64.0f }, Flags::constant);
        rig.h.addSignal (2, sync);
        rig.addOsc (5);
        rig.h.connect (1, 0, 5, 0);
        rig.h.connect (2, 0, 5, 1);
        rig.h.listenTo (5, 0);
        rig.h.listenTo (5, 1);
        return rig.render (200, 64);
    };
    const auto unsynced = run (false);
    const auto synced = run (true);

    // Sync input events pass through unchanged to the oscillator's own sync output.
    EXPECT_EQ (synced[1][40], eventFloor + 0.5f);
    EXPECT_EQ (synced[1][10], eventFloor + 0.5f);

    // Until the unsynced saw wraps at sample 110, the two differ by the band-limited jump alone.
    for (int k = 0; k < 70; ++k)
    {
        const double difference = synced[0][static_cast<size_t> (40 + k)] - unsynced[0][static_cast<size_t> (40 + k)];
        // The saw's 1 - 2p rises by 0.6 when phase 0.3 is reset to 0. Tables hold 64 points per
        // sample, so a half-sample offset starts at point 32 and each later sample moves 64 points
        // on.
        ASSERT_NEAR (difference, 2.0 * 0.3 * stepAt (64 * k + 32), 2.0e-5) << k;
    }
    // Before the second event the two runs are identical bit for bit.
    for (int n = 0; n < 40; ++n)
        ASSERT_EQ (synced[0][static_cast<size_t> (n)], unsynced[0][static_cast<size_t> (n)]) << n;
}

TEST (UGSuperOsc, OscillatorSyncedByAnotherRestartsAtItsCycleStarts)
{
    OscRig rig;
    const float leaderPitch = pitchFor (310.0);
    const float followerPitch = pitchFor (1130.0);
    rig.h.addSignal (1, { leaderPitch }, Flags::constant);
    rig.h.addSignal (2, { followerPitch }, Flags::constant);
    rig.addOsc (5);
    rig.addOsc (6);
    rig.h.connect (1, 0, 5, 0);
    rig.h.connect (2, 0, 6, 0);
    // The leader's sync output drives the follower's sync input.
    rig.h.connect (5, 1, 6, 1);
    rig.h.listenTo (5, 1);
    rig.h.listenTo (6, 0);
    rig.h.listenTo (6, 1);
    const auto rendered = rig.render (4000, 100);
    const auto& leaderSync = rendered[0];
    const auto& follower = rendered[1];
    const auto& followerSync = rendered[2];
    const double followerPeriod = 1.0 / incrementFor (followerPitch, 44100.0f);

    int checked = 0;
    for (int n = 0; n < 3900; ++n)
    {
        const float s = leaderSync[static_cast<size_t> (n)];
        if (s < eventFloor)
            continue;
        // Each leader event restarts the follower at the same sub-sample time, so the follower
        // reports the same event value.
        ASSERT_EQ (followerSync[static_cast<size_t> (n)], s) << n;

        // The follower's own next cycle start comes one of its periods after the leader's.
        int m = n + 1;
        // This finds the follower's next cycle start of its own, about 39 samples later at 1130
        // Hz. Stopping the outer loop at 3900 keeps this search inside the rendered 4000 samples.
        while (followerSync[static_cast<size_t> (m)] < eventFloor)
            ++m;
        const double leaderEvent = n - static_cast<double> (s - eventFloor);
        const double followerEvent = m - static_cast<double> (followerSync[static_cast<size_t> (m)] - eventFloor);
        EXPECT_NEAR (followerEvent - leaderEvent, followerPeriod, 1.0e-3) << n;
        ++checked;
    }
    EXPECT_GT (checked, 20);

    // Reset jumps must not drive the band-limited output far beyond ±1.
    for (const float y : follower)
        ASSERT_LT (std::fabs (y), 1.5f);
}

TEST (UGSuperOsc, ConstantOrUnconnectedSyncInputIsIgnored)
{
    OscRig rig;
    rig.h.addSignal (1, { pitchFor (523.0) }, Flags::constant);
    // The constant sync value lies above the floor, yet the oscillator fed by it must match the
    // unsynced one exactly.
    rig.h.addSignal (2, { eventFloor + 0.5f }, Flags::constant);
    rig.addOsc (5);
    rig.addOsc (6);
    rig.h.connect (1, 0, 5, 0);
    rig.h.connect (1, 0, 6, 0);
    rig.h.connect (2, 0, 6, 1);
    rig.h.listenTo (5, 0);
    rig.h.listenTo (6, 0);
    const auto rendered = rig.render (1000);
    EXPECT_EQ (rendered[0], rendered[1]);
}

TEST (UGSuperOsc, SyncWithZeroElapsedTimeRestartsAtPhaseZero)
{
    for (const int waveform : { 0, 1, 2, 3 })
    {
        SCOPED_TRACE (waveform);
        OscRig rig;
        std::vector<float> sync (80, 0.0f);
        // A value of exactly the floor is an event with no elapsed time.
        sync[60] = eventFloor;
        rig.h.addSignal (1, { pitchFor (700.0) }, Flags::constant);
        rig.h.addSignal (2, sync);
        auto* osc = rig.addOsc (5);
        rig.h.connect (1, 0, 5, 0);
        rig.h.connect (2, 0, 5, 1);
        rig.h.listenTo (5, 0);
        rig.h.send (makeWaveformEvent (waveform).toOutputChain (5));

        const auto before = rig.render (61)[0];
        // Sample 60 carried the event, so the phase after it is exactly 0.
        EXPECT_EQ (osc->getPhase(), 0.0f);
        if (waveform == UGSuperOsc::sine)
        {
            // The sine outputs the phase before the event; the next sample starts the cycle.
            EXPECT_NE (before[60], 0.0f);
            EXPECT_EQ (rig.render (1)[0][0], 0.0f);
        }
    }
}

//==============================================================================
// Per-sample mode

class SuperOscPerSample : public ::testing::TestWithParam<int>
{};

TEST_P (SuperOscPerSample, OnAFeedbackCycleItMatchesBlockProcessing)
{
    // The pitch sweeps and (for the pulse) the width moves after the first cycles; the sync input
    // carries no events. Block mode reads a sync signal of zeros; per-sample mode gets its sync
    // input from its own sync output through a gain of 0, which puts it on a feedback cycle.
    const int length = 1500;
    auto pitch = ramp (length, pitchFor (200.0), pitchFor (3000.0));
    auto width = ramp (length, 0.5f, 0.5f);
    // The width holds 0.5 for 400 samples, then moves to 0.05 over the remaining 1100.
    const auto moving = ramp (length - 400, 0.5f, 0.05f);
    std::copy (moving.begin(), moving.end(), width.begin() + 400);

    auto build = [&] (OscRig& rig, bool perSample) {
        rig.h.addSignal (1, pitch, Flags::changing);
        rig.h.addSignal (3, width);
        auto* osc = rig.addOsc (5);
        rig.h.connect (1, 0, 5, 0);
        rig.h.connect (3, 0, 5, 2);
        if (perSample)
        {
            // A gain of 0 closes the loop from sync output to sync input while feeding in only
            // zeros, the same as block mode's zero signal.
            rig.h.add (gainType, 6);
            rig.h.send (makeValueEvent (0.0f).toOutputChain (6));
            rig.h.connect (5, 1, 6, 0);
            rig.h.connect (6, 0, 5, 1);
        }
        else
        {
            rig.h.addSignal (2, std::vector<float> (length, 0.0f));
            rig.h.connect (2, 0, 5, 1);
        }
        rig.h.listenTo (5, 0);
        rig.h.listenTo (5, 1);
        rig.h.send (makeWaveformEvent (GetParam()).toOutputChain (5));
        return osc;
    };

    OscRig block, perSample;
    build (block, false);
    build (perSample, true);
    const auto expected = block.render (length, 64);
    const auto actual = perSample.render (length, 64);
    // Only the per-sample rig's oscillator is flagged as being on a cycle.
    ASSERT_TRUE (perSample.h.engine.getModule (chain::output, 5)->isOnCycle());
    ASSERT_FALSE (block.h.engine.getModule (chain::output, 5)->isOnCycle());

    for (int n = 0; n < length; ++n)
    {
        // Both outputs must match block processing bit for bit at every sample.
        ASSERT_EQ (actual[0][static_cast<size_t> (n)], expected[0][static_cast<size_t> (n)]) << n;
        ASSERT_EQ (actual[1][static_cast<size_t> (n)], expected[1][static_cast<size_t> (n)]) << n;
    }
}

INSTANTIATE_TEST_SUITE_P (Waveforms, SuperOscPerSample, ::testing::Values (0, 1, 2, 3));

//==============================================================================
// Aliasing

namespace
{
/** Energy of a windowed signal outside the bins near DC and the harmonics of `increment`
    (cycles per sample) below the Nyquist frequency: what aliasing put there. */
double nonHarmonicEnergy (const std::vector<double>& x, double increment)
{
    const size_t n = x.size();
    std::vector<double> cosTable (n), sinTable (n);
    for (size_t i = 0; i < n; ++i)
    {
        // Bin k's terms use the twiddle at (k × i) mod n, so one table of n entries serves every
        // bin.
        cosTable[i] = std::cos (twoPi * static_cast<double> (i) / static_cast<double> (n));
        sinTable[i] = std::sin (twoPi * static_cast<double> (i) / static_cast<double> (n));
    }
    // A 4-term Blackman-Harris window: its leakage (below -92 dB) stays under the aliases.
    std::vector<double> windowed (n);
    for (size_t i = 0; i < n; ++i)
        windowed[i] = x[i] *
            (0.35875 - 0.48829 * cosTable[i] + 0.14128 * cosTable[(2 * i) % n] - 0.01168 * cosTable[(3 * i) % n]);

    double energy = 0.0;
    for (size_t bin = 0; bin <= n / 2; ++bin)
    {
        const double frequency = static_cast<double> (bin) / static_cast<double> (n);
        const double nearest = std::round (frequency / increment);
        // Bins within 8 of DC or of a harmonic are skipped. For example, at 5000 Hz the increment
        // is about 0.1134, so the first harmonic sits at bin 464.4 of 4096 and bins 457 to 472 are
        // skipped.
        if (std::fabs (frequency - nearest * increment) * static_cast<double> (n) < 8.0)
            continue;

        double re = 0.0, im = 0.0;
        size_t index = 0;
        for (size_t i = 0; i < n; ++i)
        {
            re += windowed[i] * cosTable[index];
            im -= windowed[i] * sinTable[index];
            index = (index + bin) % n;
        }
        // This adds the squared magnitude of the windowed transform at this bin.
        energy += re * re + im * im;
    }
    return energy;
}
} // namespace

class SuperOscAliasing : public ::testing::TestWithParam<int>
{};

TEST_P (SuperOscAliasing, AliasesAtLeast20DbLessThanTheNaiveWaveform)
{
    const float pitch = pitchFor (5000.0);
    const float width = 0.3f;
    SingleOsc rig (44100.0f, pitch, GetParam(), width);
    const int skip = 200, length = 4096;
    // Skipping 200 samples leaves out the start and the four-sample delay. The naive reference
    // need not line up in phase, because only bin energies are compared.
    const auto out = rig.render (skip + length)[0];
    const double inc = incrementFor (pitch, 44100.0f);

    std::vector<double> bandLimited (length), naive (length);
    for (int n = 0; n < length; ++n)
    {
        bandLimited[static_cast<size_t> (n)] = out[static_cast<size_t> (skip + n)];
        const double p = frac (n * inc);
        if (GetParam() == UGSuperOsc::saw)
            naive[static_cast<size_t> (n)] = 1.0 - 2.0 * p;
        else if (GetParam() == UGSuperOsc::pulse)
            naive[static_cast<size_t> (n)] = p < width ? 1.0 : -1.0;
        else
            naive[static_cast<size_t> (n)] = p < 0.5 ? 4.0 * p - 1.0 : 3.0 - 4.0 * p;
    }

    const double aliasBandLimited = nonHarmonicEnergy (bandLimited, inc);
    const double aliasNaive = nonHarmonicEnergy (naive, inc);
    // 20 dB means the naive waveform puts at least 100 times as much energy outside the harmonics.
    const double improvementDb = 10.0 * std::log10 (aliasNaive / aliasBandLimited);
    // The measured improvement is written into the test report for each waveform.
    RecordProperty ("improvementDb", std::to_string (improvementDb));
    EXPECT_GT (improvementDb, 20.0);
}

INSTANTIATE_TEST_SUITE_P (Waveforms, SuperOscAliasing,
                          ::testing::Values (static_cast<int> (UGSuperOsc::saw), static_cast<int> (UGSuperOsc::pulse),
                                             static_cast<int> (UGSuperOsc::triangle)));
