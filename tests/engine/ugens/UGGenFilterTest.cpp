#include "engine/ugens/UGGenFilter.h"

#include "tests/engine/EngineHarness.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

using namespace testing_modules;

namespace
{
constexpr int genFilterType = 34;

float hertz (float x) { return x; }

/** A filter at index 2 with a signal at 1, cutoff (Hz) at 3 and depth at 4. */
struct GenFixture
{
    GenFixture (std::vector<float> signal, std::vector<float> cutoff, float depth, int type,
                TestSignal::Flags cutoffFlags = TestSignal::Flags::constant)
    {
        h.engine.setPitchFunction (&hertz);
        input = h.addSignal (1, std::move (signal));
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
    UGGenFilter::Coefficients expected;
};

class UGGenFilterCoefficients : public ::testing::TestWithParam<GenCase>
{};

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
    f.h.render (64);
    const auto k = f.filter->getCoefficients();
    EXPECT_NEAR (k.a0, c.expected.a0, 1e-5f);
    EXPECT_NEAR (k.a1, c.expected.a1, 1e-5f);
    EXPECT_NEAR (k.b1, c.expected.b1, 1e-5f);
}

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
    GenFixture f (std::vector<float> (256, 1.0f), { 1000.0f }, 1.0f, 0);
    f.h.render (256);
    ASSERT_NEAR (f.filter->getCoefficients().a0, f.filter->getCoefficients().a1, 1e-7f);

    // Switch to the notch at a block boundary: the first sample restarts from x1 = y1 = 0.
    f.h.send (makeFilterTypeEvent (3).toOutputChain (2));
    const auto out = f.h.render (1);
    EXPECT_EQ (f.filter->getFilterType(), 3);
    const auto k = f.filter->getCoefficients();
    EXPECT_NEAR (out[0], k.a0 * (1.0f + 1e-8f) + 1e-8f, 1e-6f);
}

TEST (UGGenFilter, CutoffGlidesWhenChangingAndJumpsWhenConstant)
{
    GenFixture constant (std::vector<float> (64, 0.1f), { 0.7f }, 0.0f, 0);
    constant.h.render (64);
    EXPECT_EQ (constant.filter->getSmoothedCutoff(), 0.7f);

    GenFixture changing (std::vector<float> (64, 0.1f), { 0.7f }, 0.0f, 0, TestSignal::Flags::changing);
    changing.h.render (1);
    EXPECT_NEAR (changing.filter->getSmoothedCutoff(), 0.0085f, 1e-7f);
    changing.h.render (9);
    EXPECT_NEAR (changing.filter->getSmoothedCutoff(), 0.085f, 1e-6f);
}

TEST (UGGenFilter, NonFiniteInputRecoversByTheNextSubBlock)
{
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
    const auto module = engine.getFactory().create (34);
    ASSERT_NE (dynamic_cast<UGGenFilter*> (module.get()), nullptr);
    EXPECT_EQ (module->getNumInputs(), 3);
    EXPECT_EQ (module->getNumOutputs(), 1);
    EXPECT_EQ (module->wantsBlockHooksFlag(), false);
    EXPECT_EQ (module->wantsSampleRateFlag(), false);
    EXPECT_FALSE (module->isAlwaysActive());
}
