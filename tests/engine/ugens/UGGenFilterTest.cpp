/*
 * Tests the filter unit with type id 34. It takes a signal, a cutoff and a depth, and derives
 * three coefficients from the cutoff according to its filter type; types 0, 1 and 3 are used here.
 * The fixtures set the pitch function to identity, so cutoff values act as Hz at 44.1 kHz. The
 * tests cover coefficients, DC and Nyquist response, notch removal, silence detection, type
 * switching, cutoff smoothing, recovery from a not-a-number, factory registration, and bit-exact
 * agreement when two filters in series are run as a pair.
 */
#include "engine/ugens/UGGenFilter.h"

#include "tests/engine/EngineHarness.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

using namespace testing_modules;

namespace
{
constexpr int genFilterType = 34;

// Set as the engine's pitch function, it hands each cutoff value through unchanged, so the numbers
// in these tests are frequencies.
float hertz (float x) { return x; }

/** A filter at index 2 with a signal at 1, cutoff (Hz) at 3 and depth at 4. */
struct GenFixture
{
    // Wires signal → filter input 0, cutoff → input 1 and depth → input 2. The type event is
    // queued before the first render, so the first block already uses that type. A cutoff flagged
    // constant jumps, while a changing one glides, as the cutoff test shows.
    GenFixture (std::vector<float> signal, std::vector<float> cutoff, float depth, int type,
                TestSignal::Flags cutoffFlags = TestSignal::Flags::constant)
    {
        h.engine.setPitchFunction (&hertz);
        input = h.addSignal (1, std::move (signal));
        // The harness returns the base module, and the cast relies on id 34 building a
        // UGGenFilter, which RegisteredUnderItsTypeId checks.
        filter = static_cast<UGGenFilter*> (h.add (genFilterType, 2));
        h.addSignal (3, std::move (cutoff), cutoffFlags);
        h.addSignal (4, { depth }, TestSignal::Flags::constant);
        h.connect (1, 0, 2, 0);
        h.connect (3, 0, 2, 1);
        h.connect (4, 0, 2, 2);
        h.listenTo (2, 0);
        h.send (makeFilterTypeEvent (type).toOutputChain (2));
    }

    EngineHarness h { 44100.0f };
    TestSignal* input = nullptr;
    UGGenFilter* filter = nullptr;
};

struct GenCase
{
    const char* name;
    int type;
    float cutoffHz;
    float depth;
    // The a0, a1 and b1 values the filter should report for this type, cutoff and depth.
    UGGenFilter::Coefficients expected;
};

class UGGenFilterCoefficients : public ::testing::TestWithParam<GenCase>
{};

// +1, −1, +1, … is a tone at exactly half the sample rate.
std::vector<float> alternating (size_t n)
{
    std::vector<float> v (n);
    for (size_t i = 0; i < n; ++i)
        v[i] = (i % 2) == 0 ? 1.0f : -1.0f;
    return v;
}
} // namespace

TEST_P (UGGenFilterCoefficients, FromTheCutoff)
{
    const auto& c = GetParam();
    GenFixture f (std::vector<float> (64, 0.1f), { c.cutoffHz }, c.depth, c.type);
    // One block is rendered so the filter has derived its coefficients from the cutoff.
    f.h.render (64);
    const auto k = f.filter->getCoefficients();
    EXPECT_NEAR (k.a0, c.expected.a0, 1e-5f);
    EXPECT_NEAR (k.a1, c.expected.a1, 1e-5f);
    EXPECT_NEAR (k.b1, c.expected.b1, 1e-5f);
}

// 11025 Hz is a quarter of 44100. The LowPassAboveHalfRate case at 40000 Hz gives the same
// coefficients as 22050 Hz, so cutoffs are limited at half the rate. In each low-pass row a0 + a1
// + b1 = 1, e.g. 0.43990 + 0.43990 + 0.12020. In each notch row a1 is 0 and a0 + b1 = 1: depth 0
// gives 1/0, depth 0.5 gives 0.8/0.2 and depth 1 gives 0.5/0.5.
INSTANTIATE_TEST_SUITE_P (
    Cases, UGGenFilterCoefficients,
    ::testing::Values (GenCase { "LowPassQuarterRate", 0, 11025.0f, 0.0f, { 0.43990f, 0.43990f, 0.12020f } },
                       GenCase { "HighPassQuarterRate", 1, 11025.0f, 0.0f, { 0.56010f, -0.56010f, 0.12020f } },
                       GenCase { "LowPassHalfRate", 0, 22050.0f, 0.0f, { 0.61102f, 0.61102f, -0.22203f } },
                       GenCase { "LowPassAboveHalfRate", 0, 40000.0f, 0.0f, { 0.61102f, 0.61102f, -0.22203f } },
                       // A cutoff of 0 Hz or below holds the last output.
                       GenCase { "LowPassZero", 0, -5.0f, 0.0f, { 0.0f, 0.0f, 1.0f } },
                       GenCase { "NotchHalfDepth", 3, 11025.0f, 0.5f, { 0.8f, 0.0f, 0.2f } },
                       GenCase { "NotchNoDepth", 3, 11025.0f, 0.0f, { 1.0f, 0.0f, 0.0f } },
                       GenCase { "NotchFullDepth", 3, 11025.0f, 1.0f, { 0.5f, 0.0f, 0.5f } }),
    [] (const ::testing::TestParamInfo<GenCase>& p) { return std::string (p.param.name); });

TEST (UGGenFilter, LowPassPassesDcAndHighPassPassesNyquist)
{
    // 8192 samples at a 500 Hz cutoff are long enough to settle. DC passes the low-pass at ≈1, and
    // the alternating tone passes the high-pass at magnitude ≈1; fabs is used because its sign
    // flips every sample. The same tone through the low-pass is left below 0.05.
    GenFixture low (std::vector<float> (8192, 1.0f), { 500.0f }, 0.0f, 0);
    EXPECT_NEAR (low.h.render (8192).back(), 1.0f, 1e-3f);

    GenFixture high (alternating (8192), { 500.0f }, 0.0f, 1);
    EXPECT_NEAR (std::fabs (high.h.render (8192).back()), 1.0f, 1e-3f);

    GenFixture lowAtNyquist (alternating (8192), { 500.0f }, 0.0f, 0);
    EXPECT_LT (std::fabs (lowAtNyquist.h.render (8192).back()), 0.05f);
}

TEST (UGGenFilter, FullNotchRemovesItsFrequency)
{
    std::vector<float> s (4096);
    // A 1000 Hz sine at 44.1 kHz. The notch uses the same cutoff at full depth, and the first 100
    // samples are skipped while it settles.
    for (size_t i = 0; i < s.size(); ++i)
        s[i] = static_cast<float> (std::sin (2.0 * M_PI * 1000.0 * static_cast<double> (i) / 44100.0));
    GenFixture f (s, { 1000.0f }, 1.0f, 3);
    const auto out = f.h.render (4096);
    for (size_t i = 100; i < out.size(); ++i)
        ASSERT_LT (std::fabs (out[i]), 1e-3f) << i;
}

TEST (UGGenFilter, SilentInputStopsTheFilterAfterMoreThan128Samples)
{
    GenFixture f (std::vector<float> (64, 0.5f), { 1000.0f }, 0.0f, 0);
    // The second argument splits the render into 64-sample blocks. After the input is flagged
    // zero, each block adds 64 to the silent count. At counts 64, 128 and 192 the output is not
    // yet marked zero, and the fourth silent block marks it.
    f.h.render (64, 64);
    f.input->flags = TestSignal::Flags::zero;
    for (int expected : { 64, 128, 192 })
    {
        f.h.render (64, 64);
        EXPECT_EQ (f.filter->getSilentCount(), expected);
        EXPECT_FALSE (f.filter->getOutput (0).zero);
    }
    f.h.render (64, 64);
    EXPECT_TRUE (f.filter->getOutput (0).zero);
}

TEST (UGGenFilter, ATypeEventSwitchesFamiliesAndClearsTheState)
{
    // After 256 samples of low-pass, a0 ≈ a1 confirms the low-pass coefficients are in place
    // before the switch.
    GenFixture f (std::vector<float> (256, 1.0f), { 1000.0f }, 1.0f, 0);
    f.h.render (256);
    ASSERT_NEAR (f.filter->getCoefficients().a0, f.filter->getCoefficients().a1, 1e-7f);

    // Switch to the notch at a block boundary: the first sample restarts from x1 = y1 = 0.
    f.h.send (makeFilterTypeEvent (3).toOutputChain (2));
    const auto out = f.h.render (1);
    EXPECT_EQ (f.filter->getFilterType(), 3);
    const auto k = f.filter->getCoefficients();
    // Input 1.0 with the state cleared leaves out[0] depending only on the notch's a0, as this
    // expression computes.
    EXPECT_NEAR (out[0], k.a0 * (1.0f + 1e-8f) + 1e-8f, 1e-6f);
}

TEST (UGGenFilter, CutoffGlidesWhenChangingAndJumpsWhenConstant)
{
    GenFixture constant (std::vector<float> (64, 0.1f), { 0.7f }, 0.0f, 0);
    constant.h.render (64);
    // With a constant cutoff input the smoothed cutoff is exactly 0.7 after one block, with no
    // glide.
    EXPECT_EQ (constant.filter->getSmoothedCutoff(), 0.7f);

    GenFixture changing (std::vector<float> (64, 0.1f), { 0.7f }, 0.0f, 0, TestSignal::Flags::changing);
    changing.h.render (1);
    // With a changing cutoff, one sample moves the smoothed value to 0.0085 and ten samples move
    // it to 0.085, ten times as far.
    EXPECT_NEAR (changing.filter->getSmoothedCutoff(), 0.0085f, 1e-7f);
    changing.h.render (9);
    EXPECT_NEAR (changing.filter->getSmoothedCutoff(), 0.085f, 1e-6f);
}

TEST (UGGenFilter, NonFiniteInputRecoversByTheNextSubBlock)
{
    // The low-pass, high-pass and notch each get a not-a-number at sample 10. It still shows at
    // sample 11, but in 256-sample sub-blocks every sample from 256 on must be finite.
    for (int type : { 0, 1, 3 })
    {
        SCOPED_TRACE (type);
        std::vector<float> s (1024, 0.25f);
        s[10] = std::numeric_limits<float>::quiet_NaN();
        GenFixture f (s, { 1000.0f }, 0.5f, type);
        const auto out = f.h.render (1024, 256);
        EXPECT_FALSE (std::isfinite (out[11]));
        for (size_t i = 256; i < out.size(); ++i)
            ASSERT_TRUE (std::isfinite (out[i])) << i;
    }
}

TEST (UGGenFilter, RegisteredUnderItsTypeId)
{
    AudioEngine engine;
    // The factory's id 34 gives a UGGenFilter with 3 inputs and 1 output. It asks for no block
    // hooks and no sample-rate flag, and it is not always active.
    const auto module = engine.getFactory().create (34);
    ASSERT_NE (dynamic_cast<UGGenFilter*> (module.get()), nullptr);
    EXPECT_EQ (module->getNumInputs(), 3);
    EXPECT_EQ (module->getNumOutputs(), 1);
    EXPECT_EQ (module->wantsBlockHooksFlag(), false);
    EXPECT_EQ (module->wantsSampleRateFlag(), false);
    EXPECT_FALSE (module->isAlwaysActive());
}

namespace
{
/** Two one-poles in series: a signal at 1 into a filter at 2 (cutoff from 3), whose output feeds
    the filter at 5 (cutoff from 4); both outputs are listened to. */
struct SeriesFixture
{
    // The cutoffs are ramps rising 0.5 per sample from 700 and from 3000. Only the second filter's
    // pairing switch is set, and only its paired-run count is checked. Output 5 is listened to
    // before output 2.
    SeriesFixture (const std::vector<float>& signal, int firstType, int secondType, TestSignal::Flags firstCutoff,
                   TestSignal::Flags secondCutoff, UGGenFilter::PairedRuns pairing = UGGenFilter::PairedRuns::on)
    {
        h.engine.setPitchFunction (&hertz);
        h.addSignal (1, signal);
        first = static_cast<UGGenFilter*> (h.add (genFilterType, 2));
        h.addSignal (3, ramp (700.0f), firstCutoff);
        h.addSignal (4, ramp (3000.0f), secondCutoff);
        second = static_cast<UGGenFilter*> (h.add (genFilterType, 5));
        second->setPairedRuns (pairing);
        h.connect (1, 0, 2, 0);
        h.connect (3, 0, 2, 1);
        h.connect (2, 0, 5, 0);
        h.connect (4, 0, 5, 1);
        h.listenTo (5, 0);
        h.listenTo (2, 0);
        h.send (makeFilterTypeEvent (firstType).toOutputChain (2));
        h.send (makeFilterTypeEvent (secondType).toOutputChain (5));
    }

    // 4096 values from `from` in steps of 0.5, e.g. 700, 700.5, 701, ….
    static std::vector<float> ramp (float from)
    {
        std::vector<float> v (4096);
        for (size_t i = 0; i < v.size(); ++i)
            v[i] = from + 0.5f * static_cast<float> (i);
        return v;
    }

    /** Both outputs over blocks of the given lengths, in turn, one after the other. */
    std::vector<float> render (int blocks, const std::vector<int>& lengths)
    {
        std::vector<float> result;
        for (int b = 0; b < blocks; ++b)
        {
            // Block b uses lengths[b % size], so the lengths repeat in turn.
            const auto out = h.renderAll (lengths[static_cast<size_t> (b) % lengths.size()]);
            for (const auto& channel : out)
                result.insert (result.end(), channel.begin(), channel.end());
        }
        return result;
    }

    EngineHarness h { 44100.0f };
    UGGenFilter* first = nullptr;
    UGGenFilter* second = nullptr;
};
} // namespace

TEST (UGGenFilter, OnePolesInSeriesRunAsAPairGiveWhatEachGivesAlone)
{
    // Noise with loud and tiny stretches, silence that lets both outputs fall silent, and a
    // not-a-number; cutoffs fixed (paired) or gliding (not paired).
    unsigned seed = 5;
    std::vector<float> signal (6000);
    for (size_t i = 0; i < signal.size(); ++i)
    {
        // A linear congruential step. The top 24 bits scaled by 2^-24, minus 0.5, give noise in
        // [−0.5, 0.5).
        seed = seed * 1664525u + 1013904223u;
        const float noise = static_cast<float> (seed >> 8) / 16777216.0f - 0.5f;
        // Samples 2000–2999 are silent. In every other stretch, the first 50 of each 500 samples
        // are scaled up by 1000.
        signal[i] = i >= 2000 && i < 3000 ? 0.0f : noise * (i % 500 < 50 ? 1000.0f : 1.0f);
    }
    signal[4321] = std::numeric_limits<float>::quiet_NaN();

    using F = TestSignal::Flags;
    struct Case
    {
        int firstType, secondType;
        F firstCutoff, secondCutoff;
        bool paired;
    };
    // Pairing is expected only where both filters are one-poles (types 0 and 1) and both cutoffs
    // are constant. A changing or per-sample cutoff, or a notch second, must give zero paired
    // runs.
    const Case cases[] = {
        { 1, 0, F::constant, F::constant, true },  { 0, 0, F::constant, F::constant, true },
        { 0, 1, F::constant, F::constant, true },  { 1, 0, F::changing, F::constant, false },
        { 1, 0, F::constant, F::changing, false }, { 1, 0, F::perSample, F::constant, false },
        { 1, 3, F::constant, F::constant, false },
    };
    // The seven lengths sum to 589. Sixty blocks are 8 full rounds plus 128 + 64 + 1 + 100, so
    // 5005 samples, which reaches the silent stretch and the not-a-number at 4321.
    const std::vector<int> lengths { 128, 64, 1, 100, 256, 7, 33 };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << c.firstType << " into " << c.secondType << " cutoffs "
                                         << static_cast<int> (c.firstCutoff) << ", "
                                         << static_cast<int> (c.secondCutoff));
        SeriesFixture alone (signal, c.firstType, c.secondType, c.firstCutoff, c.secondCutoff,
                             UGGenFilter::PairedRuns::off);
        const auto expected = alone.render (60, lengths);
        SeriesFixture paired (signal, c.firstType, c.secondType, c.firstCutoff, c.secondCutoff);
        const auto result = paired.render (60, lengths);

        ASSERT_EQ (result.size(), expected.size());
        // memcmp compares bits, so outputs holding a not-a-number still compare equal, which a
        // float comparison would not.
        EXPECT_EQ (std::memcmp (result.data(), expected.data(), expected.size() * sizeof (float)), 0);
        EXPECT_EQ (alone.second->getPairedRunCount(), 0);
        if (c.paired)
            EXPECT_GT (paired.second->getPairedRunCount(), 30);
        else
            EXPECT_EQ (paired.second->getPairedRunCount(), 0);
    }
}

TEST (UGGenFilter, TurningPairingOffForOneFilterLeavesAnotherPaired)
{
    // The switch belongs to the filter it is set on: a test that turns it off, and ends early
    // on a failed assertion, leaves every other filter (and every later test) paired.
    std::vector<float> signal (4096);
    // A repeating 7-sample pattern of 0.5 and −0.25.
    for (size_t i = 0; i < signal.size(); ++i)
        signal[i] = (i % 7 < 3 ? 0.5f : -0.25f);
    using F = TestSignal::Flags;
    SeriesFixture alone (signal, 1, 0, F::constant, F::constant, UGGenFilter::PairedRuns::off);
    SeriesFixture other (signal, 1, 0, F::constant, F::constant);
    alone.render (8, { 128 });
    other.render (8, { 128 });
    EXPECT_EQ (alone.second->getPairedRuns(), UGGenFilter::PairedRuns::off);
    EXPECT_EQ (alone.second->getPairedRunCount(), 0);
    EXPECT_EQ (other.second->getPairedRuns(), UGGenFilter::PairedRuns::on);
    // Eight 128-sample blocks give eight paired runs, one per block. A filter built without a
    // fixture starts with pairing on.
    EXPECT_EQ (other.second->getPairedRunCount(), 8);
    EXPECT_EQ (UGGenFilter().getPairedRuns(), UGGenFilter::PairedRuns::on);
}
