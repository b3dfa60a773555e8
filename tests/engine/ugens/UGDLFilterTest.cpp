/*
 * Tests the two-stage filter module type 24, which takes signal, cutoff and resonance inputs. A
 * fixture wires constant cutoff and resonance into a filter running at 44.1 kHz with an identity
 * pitch function, so cutoffs are plain hertz. Parameterised cases read back the table-derived gain
 * and the f and q of both stages. Further tests check spectral shaping per mode, the silence
 * countdown, cutoff smoothing, feedback cycles and recovery from non-finite input.
 */
#include "engine/ugens/UGDLFilter.h"

#include "engine/dsp/CutoffSmoothing.h"
#include "tests/engine/EngineHarness.h"
#include "tests/engine/TestModules.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

using namespace testing_modules;

namespace
{
constexpr int filterType = 24;

// Cutoff inputs in hertz, so that a test can place the cutoff exactly.
float hertz (float x) { return x; }

/** A filter at index 2 with a signal at 1, cutoff at 3 and resonance at 4 (both constant). */
struct FilterFixture
{
    // Type 0 sends no event, so those cases run in the filter's default mode.
    FilterFixture (std::vector<float> signal, float cutoffHz, float resonance, int type = 0)
    {
        h.engine.setPitchFunction (&hertz);
        input = h.addSignal (1, std::move (signal));
        filter = static_cast<UGDLFilter*> (h.add (filterType, 2));
        h.addSignal (3, { cutoffHz }, TestSignal::Flags::constant);
        h.addSignal (4, { resonance }, TestSignal::Flags::constant);
        h.connect (1, 0, 2, 0);
        h.connect (3, 0, 2, 1);
        h.connect (4, 0, 2, 2);
        h.listenTo (2, 0);
        if (type != 0)
            h.send (makeFilterTypeEvent (type).toOutputChain (2));
    }

    EngineHarness h { 44100.0f };
    TestSignal* input = nullptr;
    UGDLFilter* filter = nullptr;
};

// Returns a sine at hz sampled at rate, computed in double and then narrowed to float.
std::vector<float> sine (double hz, size_t n, double rate = 44100.0)
{
    std::vector<float> v (n);
    for (size_t i = 0; i < n; ++i)
        v[i] = static_cast<float> (std::sin (2.0 * M_PI * hz * static_cast<double> (i) / rate));
    return v;
}

// Returns the largest absolute value from index from onward; the tests pass half the length so
// that the filter's settling is skipped.
float peakAfter (const std::vector<float>& v, size_t from)
{
    float p = 0.0f;
    for (size_t i = from; i < v.size(); ++i)
        p = std::max (p, std::fabs (v[i]));
    return p;
}

struct CoefficientCase
{
    const char* name;
    int type;
    float cutoffHz;
    float resonance;
    UGDLFilter::Coefficients expected;
};

class UGDLFilterCoefficients : public ::testing::TestWithParam<CoefficientCase>
{};
} // namespace

// One 64-sample render lets the filter compute its coefficients from the constant controls before
// they are read.
TEST_P (UGDLFilterCoefficients, LookedUpFromTheTables)
{
    const auto& c = GetParam();
    FilterFixture f (std::vector<float> (64, 0.1f), c.cutoffHz, c.resonance, c.type);
    f.h.render (64);
    const auto k = f.filter->getCoefficients();
    EXPECT_NEAR (k.gain, c.expected.gain, 1e-5f);
    EXPECT_NEAR (k.f1, c.expected.f1, 1e-4f);
    EXPECT_NEAR (k.q1, c.expected.q1, 1e-4f);
    EXPECT_NEAR (k.f2, c.expected.f2, 1e-4f);
    EXPECT_NEAR (k.q2, c.expected.q2, 1e-4f);
}

INSTANTIATE_TEST_SUITE_P (
    Cases, UGDLFilterCoefficients,
    ::testing::Values (
        // A quarter of the sample rate is d = 0.5.
        CoefficientCase { "QuarterRateLowPass", 0, 11025.0f, 0.5f, { 0.08f, 1.50931f, 0.49078f, 1.04460f, 0.28650f } },
        CoefficientCase {
            "HalfRateIsTheTopColumn", 0, 22050.0f, 0.5f, { 0.08f, 1.50931f, 0.49078f, 1.75947f, 0.12732f } },
        CoefficientCase {
            "AboveHalfRateIsClamped", 0, 30000.0f, 0.5f, { 0.08f, 1.50931f, 0.49078f, 1.75947f, 0.12732f } },
        CoefficientCase {
            "NegativeCutoffIsTheBottomColumn", 0, -100.0f, 0.5f, { 0.08f, 0.0f, 2.00146f, 0.0f, 0.37716f } },
        CoefficientCase { "NanCutoffIsTheBottomColumn",
                          0,
                          std::numeric_limits<float>::quiet_NaN(),
                          0.5f,
                          { 0.08f, 0.0f, 2.00146f, 0.0f, 0.37716f } },
        // Resonance 0.95 blends rows 0.9 and 1.0 equally.
        CoefficientCase { "ResonanceBetweenRows",
                          0,
                          11025.0f,
                          0.95f,
                          { 0.05f, (1.51433f + 1.51529f) / 2, (0.48362f + 0.48225f) / 2, (1.35087f + 1.41216f) / 2,
                            (0.03827f + 0.00122f) / 2 } },
        CoefficientCase { "ResonanceClampedTo098",
                          0,
                          11025.0f,
                          1.0f,
                          { 0.24f / (4 * 0.98f + 1), 0.2f * 1.51433f + 0.8f * 1.51529f,
                            0.2f * 0.48362f + 0.8f * 0.48225f, 0.2f * 1.35087f + 0.8f * 1.41216f,
                            0.2f * 0.03827f + 0.8f * 0.00122f } },
        CoefficientCase { "BandPassGain", 2, 11025.0f, 0.5f, { 0.12f, 1.50931f, 0.49078f, 1.04460f, 0.28650f } },
        CoefficientCase { "HighPassGain", 1, 11025.0f, 0.5f, { 0.12f, 1.50931f, 0.49078f, 1.04460f, 0.28650f } },
        CoefficientCase {
            "OtherTypeUsesGainFactorTwo", 5, 11025.0f, 0.5f, { 0.12f, 1.50931f, 0.49078f, 1.04460f, 0.28650f } }),
    [] (const ::testing::TestParamInfo<CoefficientCase>& p) { return std::string (p.param.name); });

TEST (UGDLFilter, ATypeChangeTakesEffectWithSteadyControls)
{
    FilterFixture f (std::vector<float> (64, 0.1f), 11025.0f, 0.5f);
    f.h.render (64);
    ASSERT_FLOAT_EQ (f.filter->getCoefficients().gain, 0.08f);
    f.h.send (makeFilterTypeEvent (2).toOutputChain (2));
    f.h.render (64);
    EXPECT_FLOAT_EQ (f.filter->getCoefficients().gain, 0.12f);
}

TEST (UGDLFilter, ModesShapeTheSpectrum)
{
    struct Mode
    {
        int type;
        double passHz;
        double stopHz;
    };
    // Mode 0 must pass 100 Hz and stop 10 kHz, and mode 1 the reverse. Mode 2 must pass its 1 kHz
    // cutoff while stopping 10 kHz. In each case the pass peak must exceed ten times the stop
    // peak.
    for (const Mode m : { Mode { 0, 100.0, 10000.0 }, Mode { 1, 10000.0, 100.0 }, Mode { 2, 1000.0, 10000.0 } })
    {
        SCOPED_TRACE (m.type);
        FilterFixture pass (sine (m.passHz, 8192), 1000.0f, 0.3f, m.type);
        FilterFixture stop (sine (m.stopHz, 8192), 1000.0f, 0.3f, m.type);
        const float passPeak = peakAfter (pass.h.render (8192), 4096);
        const float stopPeak = peakAfter (stop.h.render (8192), 4096);
        EXPECT_GT (passPeak, 10.0f * stopPeak);
    }
}

TEST (UGDLFilter, SilentInputStopsTheFilterAfterMoreThan256Samples)
{
    FilterFixture f (std::vector<float> (128, 0.5f), 1000.0f, 0.3f);
    f.h.render (128, 128);
    // From here on the input reports zero. The filter's silent count grows by the 128-sample block
    // on each render and the output stays live through 384 silent samples. The output is flagged
    // zero only on the fourth silent block.
    f.input->flags = TestSignal::Flags::zero;
    for (int expected : { 128, 256, 384 })
    {
        f.h.render (128, 128);
        EXPECT_EQ (f.filter->getSilentCount(), expected);
        EXPECT_FALSE (f.filter->getOutput (0).zero);
    }
    f.h.render (128, 128);
    EXPECT_TRUE (f.filter->getOutput (0).zero);
}

TEST (UGDLFilter, SmoothingStepsAreSlewLimited)
{
    // Every result carries the 1e-8 offset. From 0, the step toward 0.5 is held to 0.0085 and the
    // step toward 2.0 to about 0.017, while a target of 0.005 and an unchanged value are reached
    // at once.
    EXPECT_FLOAT_EQ (cutoffSmoothingStep (0.0f, 0.5f), 0.0085f + 1e-8f);
    EXPECT_NEAR (cutoffSmoothingStep (0.0f, 2.0f), 0.017f, 1e-7f);
    EXPECT_EQ (cutoffSmoothingStep (0.0f, 0.005f), 0.005f + 1e-8f);
    EXPECT_EQ (cutoffSmoothingStep (0.3f, 0.3f), 0.3f + 1e-8f);
}

TEST (UGDLFilter, ConstantInputOnAFeedbackCycleWritesZero)
{
    // filter -> gain 0 -> filter resonance input: the filter sits on a feedback cycle.
    EngineHarness h;
    // Registering the test modules makes the gain module available to add at index 3.
    registerTestModules (h.engine);
    h.engine.setPitchFunction (&hertz);
    h.addSignal (1, { 0.5f }, TestSignal::Flags::constant);
    auto* filter = h.add (filterType, 2);
    h.add (gainType, 3);
    h.addSignal (4, { 1000.0f }, TestSignal::Flags::constant);
    h.connect (1, 0, 2, 0);
    h.connect (4, 0, 2, 1);
    h.connect (2, 0, 3, 0);
    h.connect (3, 0, 2, 2);
    // Setting the gain to 0 feeds the filter's own output back as a resonance of 0.
    h.send (makeValueEvent (0.0f).toOutputChain (3));
    h.listenTo (2, 0);

    const auto out = h.render (256);
    ASSERT_TRUE (filter->isOnCycle());
    EXPECT_EQ (out, std::vector<float> (256, 0.0f));
}

TEST (UGDLFilter, NonFiniteInputDoesNotSilenceTheFilterForever)
{
    auto signal = sine (100.0, 4096);
    signal[300] = std::numeric_limits<float>::quiet_NaN();
    signal[301] = std::numeric_limits<float>::infinity();
    FilterFixture f (signal, 1000.0f, 0.3f);
    // Rendered in blocks of 256, the NaN and infinity at samples 300 and 301 still show at sample
    // 310. From sample 1024 on, every output must be finite, and the peak after 2048 must stay
    // above 0.01.
    const auto out = f.h.render (4096, 256);
    EXPECT_FALSE (std::isfinite (out[310]));
    for (size_t i = 1024; i < out.size(); ++i)
        ASSERT_TRUE (std::isfinite (out[i])) << i;
    EXPECT_GT (peakAfter (out, 2048), 0.01f);

    // The same holds after a reset of a poisoned filter.
    FilterFixture g (std::vector<float> (256, std::numeric_limits<float>::quiet_NaN()), 1000.0f, 0.3f);
    g.h.render (256);
    g.filter->reset();
    g.input->signal = sine (100.0, 512);
    // Rewinding the test signal makes the fresh sine play from its first sample after the reset.
    g.input->position = 0;
    const auto after = g.h.render (512);
    for (float v : after)
        ASSERT_TRUE (std::isfinite (v));
}

TEST (UGDLFilter, RegisteredUnderItsTypeId)
{
    AudioEngine engine;
    const auto module = engine.getFactory().create (24);
    ASSERT_NE (dynamic_cast<UGDLFilter*> (module.get()), nullptr);
    // The module has three inputs (signal, cutoff, resonance) and one output; it asks for block
    // hooks but does not set the sample-rate flag.
    EXPECT_EQ (module->getNumInputs(), 3);
    EXPECT_EQ (module->getNumOutputs(), 1);
    EXPECT_EQ (module->wantsBlockHooksFlag(), true);
    EXPECT_EQ (module->wantsSampleRateFlag(), false);
    EXPECT_FALSE (module->isAlwaysActive());
}
