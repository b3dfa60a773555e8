/*
 * Tests a level meter unit generator by wiring test signal sources into meters on the output
 * chain, rendering blocks and reading the peak and clip values the engine publishes in each
 * meter's record. The expected peak follows a scalar recursion: a magnitude at or above the held
 * peak replaces it, and any other sample multiplies the peak by 0.9999. A magnitude above 1 sets
 * the clip flag. The tests expect that flag to drop after one second of processed samples, to stay
 * down once a reader stores 0 into it, and to be cleared by silenceMeters or requestReset until a
 * new clip arrives.
 */
#include "engine/ugens/UGLevelMeter.h"

#include "engine/simd/SimdLevel.h"
#include "tests/engine/ugens/UGTestSupport.h"

#include <cmath>
#include <cstring>
#include <limits>

using namespace ugtest;
using testing_modules::EngineHarness;
using testing_modules::TestSignal;

namespace
{
// One source with id 1 feeds input 0 of a meter with id 2. The meter pointer is whatever record
// the engine returns for that module, and tests assert it is not null before reading it.
struct MeterRig
{
    EngineHarness h;
    TestSignal* source = nullptr;
    LevelMeterRecord* meter = nullptr;

    explicit MeterRig (float sampleRate, std::vector<float> signal) : h (sampleRate)
    {
        source = h.addSignal (1, std::move (signal));
        addUG<UGLevelMeter> (h, 33, 2);
        h.connect (1, 0, 2, 0);
        meter = h.engine.getModuleMeter (chain::output, 2);
    }

    // Swaps in new samples and rewinds the source without rebuilding the rig, so the meter's state
    // from earlier renders carries into the next block.
    void play (std::vector<float> signal)
    {
        source->signal = std::move (signal);
        source->position = 0;
    }
};
} // namespace

TEST (UGLevelMeter, PeakDecaysByTheSameFactorEverySample)
{
    std::vector<float> signal (44101, 0.0f);
    // A single 0.5 at sample 0 followed by 44100 zeros, so every later sample is a decay step.
    signal[0] = 0.5f;
    MeterRig r (44100.0f, signal);
    ASSERT_NE (r.meter, nullptr);

    r.h.renderAll (1);
    EXPECT_EQ (r.meter->peak.load(), 0.5f);

    float expected = 0.5f;
    // Computes 255 decay steps in float the same way the meter does, so the result can be compared
    // exactly rather than approximately.
    for (int i = 0; i < 255; ++i)
        expected *= 0.9999f;
    r.h.renderAll (255);
    EXPECT_EQ (r.meter->peak.load(), expected);

    // Renders the rest in blocks of 256 until all 44101 samples are done, so the peak has decayed
    // 44100 times.
    for (int done = 256; done < 44101; done += 256)
        r.h.renderAll (std::min (256, 44101 - done));
    EXPECT_NEAR (r.meter->peak.load(), 0.5f * std::pow (0.9999f, 44100.0f), 1e-4f);
    // 0.5 · 0.9999^44100 ≈ 0.5 · e^-4.41 ≈ 0.0061, which falls inside 0.006 ± 0.0005.
    EXPECT_NEAR (r.meter->peak.load(), 0.006f, 0.0005f);
    EXPECT_EQ (r.meter->clip.load(), 0);
}

TEST (UGLevelMeter, ClipsOnlyAboveOne)
{
    struct Case
    {
        float sample;
        float peak;
        uint8_t clip;
    };
    // 1.0 is exactly the limit and does not clip. 1.0000001f is the nearest float above 1 and does
    // clip. -2.0 is measured by magnitude, giving a peak of 2.
    const Case cases[] = { { 1.0f, 1.0f, 0 }, { 1.0000001f, 1.0000001f, 1 }, { -2.0f, 2.0f, 1 } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.sample);
        MeterRig r (44100.0f, { c.sample });
        r.h.renderAll (1);
        EXPECT_EQ (r.meter->peak.load(), c.peak);
        EXPECT_EQ (r.meter->clip.load(), c.clip);
    }
}

TEST (UGLevelMeter, ClipFlagHoldsForOneSecondOfProcessedSamples)
{
    // At 48000 Hz the hold is 48000 samples, and the 3.0 at sample 0 starts it in the first block.
    MeterRig r (48000.0f, { 3.0f, 0.0f });
    r.h.renderAll (256);
    EXPECT_EQ (r.meter->clip.load(), 1);

    // The hold shrinks by a whole sub-block at the start of each call: 187 calls leave 128
    // samples of hold, the 188th reaches 48000.
    for (int call = 1; call <= 187; ++call)
    {
        r.h.renderAll (256);
        ASSERT_EQ (r.meter->clip.load(), 1) << "call " << call;
    }
    r.h.renderAll (256);
    EXPECT_EQ (r.meter->clip.load(), 0);
}

TEST (UGLevelMeter, AnAcknowledgedClipStaysClearedWhileNoNewClipArrives)
{
    MeterRig r (48000.0f, { 3.0f, 0.0f });
    r.h.renderAll (64);
    ASSERT_EQ (r.meter->clip.load(), 1);
    // Storing 0 acts as a reader acknowledging the clip. The next 64 samples lie well inside the
    // 48000-sample hold, yet the flag must not be republished.
    r.meter->clip.store (0);
    r.h.renderAll (64);
    EXPECT_EQ (r.meter->clip.load(), 0);

    // A new magnitude above 1 raises the flag again after the acknowledgement.
    r.play ({ 1.5f, 0.0f });
    r.h.renderAll (64);
    EXPECT_EQ (r.meter->clip.load(), 1);
}

TEST (UGLevelMeter, SilencedMetersShowSilenceUntilAClipComesAgain)
{
    // What the engine publishes when no more blocks come (the device stopped).
    MeterRig r (48000.0f, { 3.0f, 0.5f });
    r.h.renderAll (2);
    ASSERT_EQ (r.meter->clip.load(), 1);
    // The 3.0 becomes the peak, and the following 0.5 only decays it to 2.9997.
    ASSERT_GT (r.meter->peak.load(), 2.9f);

    r.h.engine.silenceMeters();
    EXPECT_EQ (r.meter->peak.load(), 0.0f);
    EXPECT_EQ (r.meter->clip.load(), 0);

    // Blocks that resume within the clip's hold do not bring the old clip back.
    r.play ({ 0.5f, 0.0f });
    r.h.renderAll (64);
    EXPECT_EQ (r.meter->clip.load(), 0);
    // 0.5 rises above the silenced peak of 0, then decays over 63 zeros to about 0.497.
    EXPECT_GT (r.meter->peak.load(), 0.49f);
}

TEST (UGLevelMeter, MetersSideBySideKeepTheirOwnAcknowledgements)
{
    // Meters running together publish together: one meter's acknowledged clip stays cleared
    // while its neighbours' flags stay up, and each rises again on its own new clip.
    for (int count : { 2, 4, 6 })
    {
        SCOPED_TRACE (count);
        EngineHarness h (48000.0f);
        std::vector<TestSignal*> sources;
        std::vector<LevelMeterRecord*> meters;
        for (int k = 0; k < count; ++k)
        {
            // Source k has id 1+k and meter k has id 20+k. Every source clips at sample 0, so all
            // flags start up together.
            sources.push_back (h.addSignal (1 + k, { 3.0f, 0.0f }));
            addUG<UGLevelMeter> (h, 33, 20 + k);
            h.connect (1 + k, 0, 20 + k, 0);
            meters.push_back (h.engine.getModuleMeter (chain::output, 20 + k));
            ASSERT_NE (meters.back(), nullptr);
        }
        h.renderAll (64);
        for (int k = 0; k < count; ++k)
            ASSERT_EQ (meters[static_cast<size_t> (k)]->clip.load(), 1) << k;

        // Only the last meter is acknowledged, so the neighbours on either side of it in creation
        // order keep their flags.
        const size_t acknowledged = static_cast<size_t> (count - 1);
        meters[acknowledged]->clip.store (0);
        h.renderAll (64);
        for (size_t k = 0; k < meters.size(); ++k)
            EXPECT_EQ (meters[k]->clip.load(), k == acknowledged ? 0 : 1) << k;

        sources[acknowledged]->signal = { 1.5f, 0.0f };
        sources[acknowledged]->position = 0;
        h.renderAll (64);
        for (size_t k = 0; k < meters.size(); ++k)
            EXPECT_EQ (meters[k]->clip.load(), 1) << k;
    }
}

TEST (UGLevelMeter, ResetStartsFromTheNextSample)
{
    MeterRig r (48000.0f, { 3.0f, 0.0f });
    r.h.renderAll (8);
    r.h.engine.requestReset();
    // After the reset, the first sample alone sets the peak to exactly 0.25 rather than a decayed
    // 3.0. The flag stays 0 even though the old clip's hold would still be running.
    r.play ({ 0.25f, 0.0f });
    r.h.renderAll (1);
    EXPECT_EQ (r.meter->peak.load(), 0.25f);
    EXPECT_EQ (r.meter->clip.load(), 0);

    r.h.engine.requestReset();
    r.play ({ 0.0f });
    r.h.renderAll (4);
    // Once reset, a zero sample satisfies 0 >= 0 and keeps the peak at exactly 0.
    EXPECT_EQ (r.meter->peak.load(), 0.0f);
}

TEST (UGLevelMeter, MetersRunSideBySideGiveWhatEachGivesAlone)
{
    // Meters reading signals of their own in one chain run together; each must publish the
    // scalar recursion's peak to the bit, over a not-a-number sample too, and its own clip flag.
    for (int count : { 2, 3, 4, 5, 7 })
    {
        SCOPED_TRACE (count);
        EngineHarness h (44100.0f);
        std::vector<std::vector<float>> signals;
        std::vector<LevelMeterRecord*> meters;
        for (int k = 0; k < count; ++k)
        {
            std::vector<float> signal (1000);
            for (size_t i = 0; i < signal.size(); ++i)
                signal[i] = std::sin (0.013f * static_cast<float> (i) * static_cast<float> (k + 1)) *
                    (0.2f + 0.3f * static_cast<float> (k));
            // Even meters get a 1.25 spike that clips. Odd meters get -0.999, whose magnitude
            // stays under 1 and never clips.
            signal[static_cast<size_t> (50 + 40 * k)] = k % 2 == 0 ? 1.25f : -0.999f;
            if (k == 2)
                signal[300] = std::numeric_limits<float>::quiet_NaN();
            // Silence and a slow swell let the peak decay for long stretches without a new rise.
            for (size_t i = 180; i < 260; ++i)
                signal[i] = k % 2 == 0 ? 0.0f : 0.001f * static_cast<float> (i - 180);
            signals.push_back (signal);
            h.addSignal (1 + k, signal);
            addUG<UGLevelMeter> (h, 33, 20 + k);
            h.connect (1 + k, 0, 20 + k, 0);
            meters.push_back (h.engine.getModuleMeter (chain::output, 20 + k));
            ASSERT_NE (meters.back(), nullptr);
        }

        // Reference model per meter: the peak, the hold countdown in samples, and the clip flag.
        std::vector<float> peaks (static_cast<size_t> (count), 0.0f);
        std::vector<int> holds (static_cast<size_t> (count), 0);
        std::vector<uint8_t> clips (static_cast<size_t> (count), 0);
        int done = 0;
        // Uneven block sizes sum to exactly 1000, the signal length, so block boundaries land at
        // varied offsets.
        for (int n : { 37, 64, 1, 128, 100, 70, 300, 300 })
        {
            h.renderAll (n);
            for (size_t k = 0; k < static_cast<size_t> (count); ++k)
            {
                // The model takes a whole block's length off the hold once per render, before that
                // block's samples. 44100 samples is one second at this rate, and with only 1000
                // samples it never runs out.
                if (holds[k] > 0)
                    holds[k] -= n;
                for (int i = done; i < done + n; ++i)
                {
                    const float e = std::fabs (signals[k][static_cast<size_t> (i)]);
                    // A NaN magnitude makes the comparison false, so the model decays the peak
                    // over it instead of storing NaN.
                    peaks[k] = e >= peaks[k] ? e : peaks[k] * 0.9999f;
                    if (e > 1.0f)
                    {
                        holds[k] = 44100;
                        clips[k] = 1;
                    }
                }
                clips[k] = holds[k] > 0 ? clips[k] : 0;
                const float peak = meters[k]->peak.load();
                // Compares bit patterns, so any difference in rounding or in the sign of a zero
                // fails the test.
                EXPECT_EQ (std::memcmp (&peak, &peaks[k], sizeof peak), 0)
                    << "meter " << k << " after " << done + n << ": " << peak << " " << peaks[k];
                EXPECT_EQ (meters[k]->clip.load(), clips[k]) << "meter " << k << " after " << done + n;
            }
            done += n;
        }
        // A sample that is not a number compares as no rise: the peak only decays over it.
        if (count > 2)
        {
            EXPECT_FALSE (std::isnan (meters[2]->peak.load()));
        }
        EXPECT_EQ (meters[0]->clip.load(), 1);
        // Meter 1 saw only the -0.999 spike, so it never clipped.
        EXPECT_EQ (meters[1]->clip.load(), 0);
    }
}

TEST (UGLevelMeter, MetersOfAnotherChainsSignalsRunInLanesToTheBit)
{
    // Meters whose signals come from another chain are neighbours in their own chain's order and
    // run side by side; every way of running them must give each meter the scalar recursion's
    // peak to the bit and its own clip flag, over every tile remainder.
    for (const auto level : allSimdLevels)
        for (int count : { 2, 3, 4, 5, 8 })
        {
            ScopedSimdLevel scope (level);
            // Levels for which the scope reports that it is not exact are skipped.
            if (! scope.isExact())
                continue;
            SCOPED_TRACE (testing::Message() << count << " at " << simdLevelName (level));
            EngineHarness h (44100.0f);
            std::vector<std::vector<float>> signals;
            std::vector<LevelMeterRecord*> meters;
            for (int k = 0; k < count; ++k)
            {
                std::vector<float> signal (1200);
                for (size_t i = 0; i < signal.size(); ++i)
                    signal[i] = std::sin (0.011f * static_cast<float> (i) * static_cast<float> (k + 1)) *
                        (0.3f + 0.25f * static_cast<float> (k));
                signal[static_cast<size_t> (70 + 50 * k)] = k % 2 == 0 ? 1.5f : -0.999f;
                for (size_t i = 400; i < 520; ++i)
                    signal[i] = k % 2 == 0 ? 0.0f : -0.002f * static_cast<float> (i - 400);
                signal[600] = signal[601] = signal[602]; // equal to the peak: a rise that keeps it
                signals.push_back (signal);
                // Sources live on the input chain and meters on the output chain, joined by a
                // cross-chain connection.
                h.engine.addModule (testing_modules::signalType, chain::input, 1 + k);
                auto* source = static_cast<TestSignal*> (h.engine.getModule (chain::input, 1 + k));
                source->signal = signal;
                addUG<UGLevelMeter> (h, 33, 20 + k);
                h.engine.connect (chain::input, 1 + k, 0, chain::output, 20 + k, 0);
                meters.push_back (h.engine.getModuleMeter (chain::output, 20 + k));
            }

            std::vector<float> peaks (static_cast<size_t> (count), 0.0f);
            // A sticky flag is enough here: the 1122 rendered samples stay far inside the
            // 44100-sample hold, so no clip expires.
            std::vector<uint8_t> clipped (static_cast<size_t> (count), 0);
            int done = 0;
            for (int n : { 37, 64, 1, 128, 100, 70, 6, 3, 256, 255, 2, 200 })
            {
                h.renderAll (n);
                for (size_t k = 0; k < static_cast<size_t> (count); ++k)
                {
                    for (int i = done; i < done + n; ++i)
                    {
                        const float e = std::fabs (signals[k][static_cast<size_t> (i)]);
                        peaks[k] = e >= peaks[k] ? e : peaks[k] * 0.9999f;
                        clipped[k] = clipped[k] != 0 || e > 1.0f ? 1 : 0;
                    }
                    const float peak = meters[k]->peak.load();
                    // ASSERT stops this case at the first mismatching meter, so later blocks don't
                    // report errors that follow from it.
                    ASSERT_EQ (std::memcmp (&peak, &peaks[k], sizeof peak), 0)
                        << "meter " << k << " after " << done + n << ": " << peak << " " << peaks[k];
                    EXPECT_EQ (meters[k]->clip.load(), clipped[k]) << "meter " << k << " after " << done + n;
                }
                done += n;
            }
        }
}
