#include "processor/modules/StereoSatFilter.h"
#include "engine/graph/Pitch.h"
#include "processor/modules/FastPow2.h"
#include "processor/modules/FastRoot.h"
#include "processor/modules/ProductModules.h"
#include "tests/processor/ProductHarness.h"
#include "tests/processor/SignalAnalysis.h"
#include "tests/processor/modules/satfilter/PlainSolve.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace testing_modules;
using namespace signal_analysis;
using satfilter_testing::PlainChannel;

namespace
{
constexpr double rate = 44100.0;

/** The pitch value whose frequency is f, as the graph's cutoff would carry it. */
float pitchOf (double f) { return static_cast<float> ((12.0 * std::log2 (f / 440.0) + 5.0) / 64.0); }

/** A filter at output-chain index 5 fed by signals at 1 to 4. */
struct FilterRig
{
    EngineHarness harness;
    StereoSatFilter* filter = nullptr;

    FilterRig (std::vector<float> left, std::vector<float> right, std::vector<float> cutoff, float resonance,
               int type = 0)
    {
        registerModule<StereoSatFilter> (harness, productModule::stereoSatFilter);
        const auto flagsOf = [] (const std::vector<float>& s) {
            return s.size() == 1 ? TestSignal::Flags::constant : TestSignal::Flags::perSample;
        };
        harness.addSignal (1, left, flagsOf (left));
        harness.addSignal (2, right, flagsOf (right));
        harness.addSignal (3, cutoff, flagsOf (cutoff));
        addConstant (harness, 4, resonance);
        filter = static_cast<StereoSatFilter*> (harness.add (productModule::stereoSatFilter, 5));
        for (int i = 0; i < 4; ++i)
            harness.connect (i + 1, 0, 5, i);
        harness.listenTo (5, 0);
        harness.listenTo (5, 1);
        if (type != 0)
            setType (type);
    }

    void setType (int type) { harness.send (EngineEvent (EngineEvent::filterType).toOutputChain (5).withInt (type)); }

    /** Renders n samples in engine-sized blocks; returns both channels. */
    std::vector<std::vector<float>> render (int n, int block = 256)
    {
        std::vector<std::vector<float>> result (2);
        for (int done = 0; done < n; done += block)
        {
            auto out = harness.renderAll (std::min (block, n - done));
            for (size_t c = 0; c < 2; ++c)
                result[c].insert (result[c].end(), out[c].begin(), out[c].end());
        }
        return result;
    }
};

TEST (StereoSatFilterTest, LowPassSettlesToAConstantInput)
{
    FilterRig rig ({ 0.8f }, { -0.3f }, { pitchOf (1000.0) }, 0.0f);
    const auto out = rig.render (8192);
    EXPECT_NEAR (out[0].back(), 0.8f, 1e-3f);
    EXPECT_NEAR (out[1].back(), -0.3f, 1e-3f);
}

TEST (StereoSatFilterTest, HighPassRemovesAConstantInput)
{
    FilterRig rig ({ 0.8f }, { -0.3f }, { pitchOf (1000.0) }, 0.0f, 1);
    const auto out = rig.render (8192);
    EXPECT_NEAR (out[0].back(), 0.0f, 1e-3f);
    EXPECT_NEAR (out[1].back(), 0.0f, 1e-3f);
}

struct CutoffCase
{
    int type;
    float resonance;
    double gain;
    double tolerance;
};

class StereoSatFilterCutoffTest : public ::testing::TestWithParam<CutoffCase>
{};

// A sine at the cutoff comes out at half its amplitude from each output without resonance, and
// near five times its amplitude at resonance 0.95.
TEST_P (StereoSatFilterCutoffTest, SineAtTheCutoff)
{
    const auto c = GetParam();
    const float pitch = pitchOf (1000.0);
    const double cutoffHz = pitchToFrequency (pitch);
    const int n = 16384;
    const float amplitude = 0.1f;
    FilterRig rig (sine (cutoffHz, rate, n, amplitude), sine (cutoffHz, rate, n, amplitude), { pitch }, c.resonance,
                   c.type);
    const auto out = rig.render (n);
    for (size_t ch = 0; ch < 2; ++ch)
    {
        SCOPED_TRACE (ch);
        const double measured = amplitudeAt (out[ch], 8192, 8192, cutoffHz, rate) / amplitude;
        EXPECT_NEAR (measured, c.gain, c.tolerance);
    }
}

INSTANTIATE_TEST_SUITE_P (Outputs, StereoSatFilterCutoffTest,
                          ::testing::Values (CutoffCase { 0, 0.0f, 0.5, 0.01 }, CutoffCase { 1, 0.0f, 0.5, 0.01 },
                                             CutoffCase { 2, 0.0f, 0.5, 0.01 }, CutoffCase { 0, 0.95f, 5.0, 0.3 },
                                             CutoffCase { 1, 0.95f, 5.0, 0.3 }, CutoffCase { 2, 0.95f, 5.0, 0.3 }));

TEST (StereoSatFilterTest, CutoffIsClampedToTenHertzAndJustBelowHalfTheRate)
{
    const auto input = noise (4096, 0.5f, 7);
    const auto renderWith = [&] (double hz) {
        FilterRig rig (input, input, { pitchOf (hz) }, 0.5f);
        return rig.render (4096)[0];
    };
    EXPECT_EQ (renderWith (4.0), renderWith (7.0));
    EXPECT_EQ (renderWith (22100.0), renderWith (30000.0));
    EXPECT_NE (renderWith (7.0), renderWith (20.0));
}

TEST (StereoSatFilterTest, LowToHighPassGlidesThroughBandPass)
{
    const auto input = noise (2048, 0.5f, 11);
    const float pitch = pitchOf (2000.0);

    FilterRig gliding (input, input, { pitch }, 0.3f);
    gliding.render (512);
    gliding.setType (1);
    const auto glide = gliding.render (1024, 1);

    FilterRig bandPass (input, input, { pitch }, 0.3f, 2);
    bandPass.render (512);
    const auto band = bandPass.render (1024);

    FilterRig highPass (input, input, { pitch }, 0.3f, 1);
    highPass.render (512);
    const auto high = highPass.render (1024);

    // Halfway (400 samples) the output is the band-pass; from 800 samples on it is the high-pass.
    EXPECT_NEAR (glide[0][399], band[0][399], 1e-3f);
    EXPECT_NE (glide[0][200], band[0][200]);
    for (size_t i = 800; i < 1024; ++i)
        ASSERT_FLOAT_EQ (glide[0][i], high[0][i]) << i;
    EXPECT_FALSE (gliding.filter->isGliding());
    EXPECT_EQ (gliding.filter->getSelected(), StereoSatFilter::Output::highPass);
}

TEST (StereoSatFilterTest, ResetMakesTheFilterBehaveAsNew)
{
    const auto input = noise (4096, 0.5f, 3);
    FilterRig used (input, input, { pitchOf (500.0) }, 0.9f);
    used.render (2048);
    used.filter->reset();
    static_cast<TestSignal*> (used.harness.engine.getModule (chain::output, 1))->position = 0;
    static_cast<TestSignal*> (used.harness.engine.getModule (chain::output, 2))->position = 0;
    const auto afterReset = used.render (1024);

    FilterRig fresh (input, input, { pitchOf (500.0) }, 0.9f);
    const auto expected = fresh.render (1024);
    for (size_t i = 0; i < 1024; ++i)
        ASSERT_FLOAT_EQ (afterReset[0][i], expected[0][i]) << i;
}

class StereoSatFilterStressTest : public ::testing::TestWithParam<int>
{};

// Loud noise at the highest resonance with a cutoff swept over the whole range must stay finite
// and bounded in every output.
TEST_P (StereoSatFilterStressTest, LoudNoiseAtHighResonanceStaysBounded)
{
    const int n = 44100;
    std::vector<float> sweep (static_cast<size_t> (n));
    for (int i = 0; i < n; ++i)
        sweep[static_cast<size_t> (i)] = pitchOf (10.0 * std::pow (2200.0, 0.5 - 0.5 * std::cos (twoPi * i / 11025.0)));

    FilterRig rig (noise (n, 8.0f, 5), noise (n, 8.0f, 6), sweep, 0.98f, GetParam());
    const auto out = rig.render (n);
    for (size_t ch = 0; ch < 2; ++ch)
    {
        EXPECT_TRUE (allFinite (out[ch]));
        EXPECT_LT (peakAbs (out[ch]), 200.0f);
    }
}

INSTANTIATE_TEST_SUITE_P (Types, StereoSatFilterStressTest, ::testing::Values (0, 1, 2));

// However loud a burst was, the filter comes back to rest once its input is silent: over the
// graph's whole cutoff range (36 Hz to 13.3 kHz), at every resonance, for constant, alternating
// and resonating bursts. (At rest the outputs hold the integrators' small offsets, about 1e-5 at
// the lowest cutoff, so silence here is below 1e-4.)
TEST (StereoSatFilterTest, ComesToRestAfterAnyFiniteBurst)
{
    const float levels[] = { 1.0e4f, 1.0e6f, 1.0e12f, 1.0e20f, 3.0e38f };
    const int burst = 4410, tail = 3 * 44100;
    for (const float pitch : { -0.6f, 0.2f, 0.75f, 1.0f })
        for (const float resonance : { 0.0f, 0.5f, 0.98f })
            for (int shape = 0; shape < 3; ++shape)
                for (const float level : levels)
                {
                    SCOPED_TRACE (testing::Message() << "pitch " << pitch << " resonance " << resonance << " shape "
                                                     << shape << " level " << level);
                    const double cutoffHz = pitchToFrequency (pitch);
                    std::vector<float> in (static_cast<size_t> (burst + tail), 0.0f);
                    for (int i = 0; i < burst; ++i)
                    {
                        const float sign = shape == 1 && i % 2 == 1 ? -1.0f : 1.0f;
                        in[static_cast<size_t> (i)] = shape == 2
                            ? level * static_cast<float> (std::sin (twoPi * cutoffHz * i / rate))
                            : sign * level;
                    }
                    FilterRig rig (in, in, { pitch }, resonance);
                    const auto out = rig.render (burst + tail);
                    for (size_t ch = 0; ch < 2; ++ch)
                        EXPECT_LT (peakAbs (out[ch], out[ch].size() - 22050), 1.0e-4f) << "channel " << ch;
                }
}
} // namespace

namespace
{
float libraryRoot (float q)
{
    float halfLog = static_cast<float> (0.5 * std::log (static_cast<double> (q)) / 0.693147182);
    halfLog = halfLog > 120.0f ? 120.0f : halfLog;
    return fastPow2 (halfLog);
}

float referenceCoefficient (float cutoff)
{
    float f = pitchToFrequency (cutoff);
    f = f < 10.0f ? 10.0f : f;
    const float fMax = 0.499f * static_cast<float> (rate);
    f = f > fMax ? fMax : f;
    const float y = f * (3.14159265f / static_cast<float> (rate));
    const float y2 = y * y;
    const float y3 = y2 * y;
    const float y5 = y3 * y2;
    return y + y3 * 0.333333343f + y5 * 0.13333334f;
}
} // namespace

TEST (StereoSatFilterTest, MatchesTheFormulasWrittenOutBitForBit)
{
    // Loud noise through a cutoff swept over the whole range and beyond both clamps, at three
    // resonances, each output: every sample equal to the bit to the formulas with the filter's
    // tabulated root, and close to them with the library logarithm, the difference that a
    // relative 1e-6 in the root grows to through the feedback of the integrators.
    const int n = 60000;
    const auto left = noise (n, 2.0f, 21);
    const auto right = noise (n, 0.7f, 22);
    std::vector<float> cutoff (static_cast<size_t> (n));
    for (size_t i = 0; i < cutoff.size(); ++i)
        cutoff[i] = -1.0f + 2.2f * std::fabs (std::sin (static_cast<float> (i) * 0.0003f)) +
            0.00003f * static_cast<float> (i % 3);

    for (int type : { 0, 1, 2 })
    {
        for (float resonance : { 0.0f, 0.6f, 0.98f })
        {
            SCOPED_TRACE (testing::Message() << "type " << type << " resonance " << resonance);
            FilterRig rig (left, right, cutoff, resonance, type);
            const auto out = rig.render (n);

            PlainChannel refLeft { &fastRoot }, refRight { &fastRoot };
            PlainChannel libraryLeft { &libraryRoot }, libraryRight { &libraryRoot };
            double worst = 0.0;
            float cached = -100.0f, e = 0.0f;
            for (size_t i = 0; i < static_cast<size_t> (n); ++i)
            {
                if (! (std::fabs (cutoff[i] - cached) <= 0.00004f))
                {
                    cached = cutoff[i];
                    e = referenceCoefficient (cutoff[i]);
                }
                refLeft.tick (left[i], resonance, e);
                refRight.tick (right[i], resonance, e);
                libraryLeft.tick (left[i], resonance, e);
                libraryRight.tick (right[i], resonance, e);
                // Past the first glide (800 samples at most) the selected output alone.
                if (i < 1000)
                    continue;
                const auto pickOf = [type] (const PlainChannel& c) {
                    return type == 0 ? c.lp : (type == 1 ? c.hp : c.bp);
                };
                ASSERT_EQ (out[0][i], pickOf (refLeft)) << i;
                ASSERT_EQ (out[1][i], pickOf (refRight)) << i;
                worst = std::max ({ worst, std::fabs (static_cast<double> (out[0][i] - pickOf (libraryLeft))),
                                    std::fabs (static_cast<double> (out[1][i] - pickOf (libraryRight))) });
            }
            // Input peaks of 2: the two forms stay within a few hundred-thousandths.
            EXPECT_LT (worst, 4.0e-5);
        }
    }
}
