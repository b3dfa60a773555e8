/*
 * Tests a polyphase resampler. setRates sizes the taps, block, history and kernel rows from the
 * reduced input-to-output ratio. process() then consumes input and fills output through
 * pointer-and-count setters, and counts down what is left of each. The caller reads those counts
 * and refills one side whenever it runs out. The helper resample drives that loop for every signal
 * test. The tests check sizing, cutoff scaling, the start-up latency, independence from how the
 * input is cut, and that level and frequency are kept.
 */
#include "engine/dsp/PolyphaseResampler.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

namespace
{
// Expected results of one setRates call. For example, 48000 to 44100 reduces to 160:147. The 32
// taps scale by 160/147 to about 34.8, which becomes 35, and the rows come to 147 + 1 = 148.
struct RateCase
{
    int inputRate;
    int outputRate;
    int taps;
    int expectedTaps;
    int expectedBlock;
    int expectedRows;
    int expectedCutoff;
};

class ResamplerRates : public ::testing::TestWithParam<RateCase>
{};

/** Feeds the input in pieces of `piece` samples and collects every output, taking outputs in
    blocks of `outBlock`. */
std::vector<float> resample (PolyphaseResampler& r, const std::vector<float>& input, int piece, int outBlock)
{
    std::vector<float> result;
    std::vector<float> buffer (static_cast<size_t> (outBlock));
    r.setOutput (buffer.data());
    r.setNumOutputSamples (outBlock);
    for (size_t start = 0; start < input.size(); start += static_cast<size_t> (piece))
    {
        r.setInput (input.data() + start);
        r.setNumInputSamples (static_cast<int> (std::min (static_cast<size_t> (piece), input.size() - start)));
        for (;;)
        {
            r.process();
            // Output space left: this piece is used up, but the partly filled block stays in place
            // for the next piece.
            if (r.getNumOutputSamples() > 0)
                break;
            result.insert (result.end(), buffer.begin(), buffer.end());
            r.setOutput (buffer.data());
            r.setNumOutputSamples (outBlock);
            // A full block that used up the piece exactly also ends the inner loop, leaving a
            // fresh, empty block.
            if (r.getNumInputSamples() == 0)
                break;
        }
    }
    // Appends the filled front of the last block, which is outBlock minus the space still free. It
    // appends nothing when that block was just reset.
    result.insert (result.end(), buffer.begin(), buffer.begin() + (outBlock - r.getNumOutputSamples()));
    return result;
}

// Uniform noise in [-1, 1) from a fixed seed, so two resamplers fed in one test see identical
// samples.
std::vector<float> noise (size_t n, unsigned seed)
{
    std::mt19937 rng (seed);
    std::uniform_real_distribution<float> dist (-1.0f, 1.0f);
    std::vector<float> v (n);
    for (auto& x : v)
        x = dist (rng);
    return v;
}
} // namespace

TEST_P (ResamplerRates, KernelAndHistoryAreSizedForTheReducedRatio)
{
    const auto& c = GetParam();
    PolyphaseResampler r;
    r.setRates (c.inputRate, c.outputRate, c.taps);
    EXPECT_EQ (r.getTaps(), c.expectedTaps);
    EXPECT_EQ (r.getBlock(), c.expectedBlock);
    // The history holds one block plus 2 × taps − 1 samples. For 96000 to 44100 that is 545 + 140
    // − 1 = 684.
    EXPECT_EQ (r.getHistorySize(), c.expectedBlock + 2 * c.expectedTaps - 1);
    EXPECT_EQ (r.getNumKernelRows(), c.expectedRows);
    EXPECT_EQ (r.getCutoff(), c.expectedCutoff);
}

// Upsampling (22050) and equal rates keep 32 taps, while downsampling scales them up by the
// reduced ratio. For 96000:44100 = 320:147, 32 × 320/147 ≈ 69.7 becomes 70. The row count is the
// output term plus one: 148, 3 and 2.
INSTANTIATE_TEST_SUITE_P (Rates, ResamplerRates,
                          ::testing::Values (RateCase { 48000, 44100, 32, 35, 273, 148, 9188 },
                                             RateCase { 96000, 44100, 32, 70, 545, 148, 9188 },
                                             RateCase { 22050, 44100, 32, 32, 250, 3, 9188 },
                                             RateCase { 44100, 44100, 32, 32, 250, 2, 9188 },
                                             RateCase { 48000, 44100, 16, 18, 273, 148, 8375 }));

TEST (PolyphaseResampler, DownsamplingCutoffFollowsTheLowerRate)
{
    // Row 0 is the filter at phase 0; its centre tap is e x sinc(0)^2 = e.
    PolyphaseResampler r;
    r.setRates (48000, 44100, 32);
    // Downsampling scales the centre tap by output/input, here 0.9188 × 147/160 ≈ 0.8441. The
    // centre sits at index taps − 1: 34 for 35 taps and 31 for 32.
    EXPECT_NEAR (r.getKernelRow (0)[34], 0.9188 * 147.0 / 160.0, 1e-6);
    r.setRates (22050, 44100, 32);
    EXPECT_NEAR (r.getKernelRow (0)[31], 0.9188, 1e-6);
}

// One call with 256-sample output blocks and 10-sample pieces with 37-sample blocks must give
// identical samples for down-, up- and further downsampling. So all state has to carry over
// exactly between process() calls.
TEST (PolyphaseResampler, OutputDoesNotDependOnHowTheInputIsCut)
{
    const auto input = noise (3000, 7);
    for (int outputRate : { 44100, 96000, 32000 })
    {
        SCOPED_TRACE (outputRate);
        PolyphaseResampler whole, pieces;
        whole.setRates (48000, outputRate, 32);
        pieces.setRates (48000, outputRate, 32);
        const auto a = resample (whole, input, 3000, 256);
        const auto b = resample (pieces, input, 10, 37);
        ASSERT_GT (a.size(), 1000u);
        ASSERT_EQ (a.size(), b.size());
        EXPECT_EQ (a, b);
    }
}

// With 35 taps the first output needs 2 × 35 = 70 input samples, whether they come in one call or
// in two.
TEST (PolyphaseResampler, FirstOutputNeedsTwiceTheTapsOfInput)
{
    PolyphaseResampler r;
    r.setRates (48000, 44100, 32);
    const auto input = noise (200, 8);
    float out[4] = {};

    r.setInput (input.data());
    r.setNumInputSamples (200);
    r.setOutput (out);
    r.setNumOutputSamples (0);
    // A zero output count makes process() return at once with the input untouched.
    r.process();
    EXPECT_EQ (r.getNumInputSamples(), 200) << "no output wanted, no input consumed";

    // 69 samples are all absorbed into history, and the one output slot stays empty.
    r.setNumInputSamples (69);
    r.setNumOutputSamples (1);
    r.process();
    EXPECT_EQ (r.getNumInputSamples(), 0);
    EXPECT_EQ (r.getNumOutputSamples(), 1);

    r.setInput (input.data() + 69);
    r.setNumInputSamples (1);
    r.process();
    EXPECT_EQ (r.getNumOutputSamples(), 0);

    r.reset();
    r.setInput (input.data());
    r.setNumInputSamples (70);
    r.setOutput (out);
    r.setNumOutputSamples (1);
    r.process();
    EXPECT_EQ (r.getNumOutputSamples(), 0);
    EXPECT_EQ (r.getNumInputSamples(), 0);
}

// With 32 taps the first output comes after 64 inputs, then one per input: 164 − 64 + 1 = 101
// outputs.
TEST (PolyphaseResampler, EqualRatesGiveOneOutputPerInput)
{
    PolyphaseResampler r;
    r.setRates (44100, 44100, 32);
    const auto input = noise (164, 9);
    const auto out = resample (r, input, 164, 1000);
    EXPECT_EQ (out.size(), 164u - 64u + 1u);
}

TEST (PolyphaseResampler, ConstantInputKeepsItsLevel)
{
    for (int inputRate : { 48000, 96000, 22050 })
    {
        SCOPED_TRACE (inputRate);
        PolyphaseResampler r;
        r.setRates (inputRate, 44100, 32);
        // A constant input must come out within 2% of 1 from the first output on, whether the
        // filter decimates by about 1.09 or 2.18 or interpolates by 2.
        const auto out = resample (r, std::vector<float> (4000, 1.0f), 512, 128);
        ASSERT_GT (out.size(), 500u);
        for (size_t i = 0; i < out.size(); ++i)
            ASSERT_NEAR (out[i], 1.0f, 0.02f) << i;
    }
}

TEST (PolyphaseResampler, SineKeepsItsFrequency)
{
    // 1 kHz at 48 kHz, resampled to 44.1 kHz: the period becomes 44.1 samples.
    std::vector<float> input (9600);
    for (size_t i = 0; i < input.size(); ++i)
        input[i] = static_cast<float> (0.5 * std::sin (2.0 * M_PI * 1000.0 * static_cast<double> (i) / 48000.0));
    PolyphaseResampler r;
    r.setRates (48000, 44100, 32);
    const auto out = resample (r, input, 480, 256);

    // Rising zero crossings, located by linear interpolation.
    std::vector<double> crossings;
    // The first 200 outputs are skipped before crossings and peak are measured. The interpolated
    // crossing is i plus the fraction of the step where the line through out[i] and out[i + 1]
    // reaches zero.
    for (size_t i = 200; i + 1 < out.size(); ++i)
        if (out[i] <= 0.0f && out[i + 1] > 0.0f)
            crossings.push_back (static_cast<double> (i) + out[i] / (out[i] - out[i + 1]));
    ASSERT_GT (crossings.size(), 100u);
    const double period = (crossings.back() - crossings.front()) / static_cast<double> (crossings.size() - 1);
    // The 48-sample period at 48 kHz must become 48 × 44100/48000 = 44.1 output samples.
    EXPECT_NEAR (period, 44.1, 0.001);

    float peak = 0;
    for (size_t i = 200; i < out.size(); ++i)
        peak = std::max (peak, std::fabs (out[i]));
    // A peak within 0.01 of the input amplitude of 0.5 means the filter passes 1 kHz at close to
    // unity gain.
    EXPECT_NEAR (peak, 0.5f, 0.01f);
}
