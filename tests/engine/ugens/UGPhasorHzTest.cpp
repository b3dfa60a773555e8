#include "engine/ugens/UGPhasorHz.h"

#include "tests/engine/ugens/UGTestSupport.h"

using namespace ugtest;
using testing_modules::EngineHarness;

namespace
{
struct PhasorRig
{
    EngineHarness h;
    UGPhasorHz* phasor = nullptr;

    PhasorRig (float sampleRate, std::vector<float> frequency, Flags flags) : h (sampleRate)
    {
        h.addSignal (1, std::move (frequency), flags);
        phasor = addUG<UGPhasorHz> (h, 16, 2);
        h.connect (1, 0, 2, 0);
        h.listenTo (2, 0);
        h.listenTo (2, 1);
    }

    /** Both outputs over blocks of the given sizes, joined. */
    std::pair<std::vector<float>, std::vector<float>> run (const std::vector<int>& blocks)
    {
        std::pair<std::vector<float>, std::vector<float>> result;
        for (const int n : blocks)
        {
            const auto out = h.renderAll (n);
            result.first.insert (result.first.end(), out[0].begin(), out[0].end());
            result.second.insert (result.second.end(), out[1].begin(), out[1].end());
        }
        return result;
    }
};
} // namespace

TEST (UGPhasorHz, QuarterOfTheSampleRateStepsByAQuarterAcrossBlocks)
{
    PhasorRig r (48000.0f, { 12000.0f }, Flags::constant);
    const auto [phase, increment] = r.run ({ 6, 7, 3 });
    for (size_t i = 0; i < phase.size(); ++i)
        ASSERT_EQ (phase[i], 0.25f * static_cast<float> (i % 4)) << "sample " << i;
    EXPECT_EQ (increment, std::vector<float> (16, 0.25f));
    EXPECT_EQ (flagsOf (r.phasor, 0), changingFlags);
    EXPECT_EQ (flagsOf (r.phasor, 1), constantFlags);
}

TEST (UGPhasorHz, IncrementIsTheFrequencyMagnitudeCappedAtAHalf)
{
    struct Case
    {
        float frequency;
        float increment;
    };
    const Case cases[] = {
        { 30000.0f, 0.5f }, { 24000.0f, 0.5f }, { -440.0f, 440.0f / 48000.0f }, { 440.0f, 440.0f / 48000.0f }
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.frequency);
        PhasorRig r (48000.0f, { c.frequency }, Flags::constant);
        const auto [phase, increment] = r.run ({ 200, 56 });
        EXPECT_FLOAT_EQ (increment[0], c.increment);
        for (size_t i = 1; i < phase.size(); ++i)
        {
            float step = phase[i] - phase[i - 1];
            if (step < 0.0f)
                step += 1.0f;
            ASSERT_NEAR (step, c.increment, 1e-5f) << "sample " << i;
            ASSERT_GE (phase[i], 0.0f);
            ASSERT_LT (phase[i], 1.0f);
        }
    }
}

TEST (UGPhasorHz, AChangingFrequencyIsFollowedSampleBySample)
{
    PhasorRig r (48000.0f, { 12000.0f, 12000.0f, 6000.0f, 6000.0f, 24000.0f, 1.0e6f }, Flags::changing);
    const auto [phase, increment] = r.run ({ 6 });
    EXPECT_EQ (increment, (std::vector<float> { 0.25f, 0.25f, 0.125f, 0.125f, 0.5f, 0.5f }));
    EXPECT_EQ (phase, (std::vector<float> { 0.0f, 0.25f, 0.5f, 0.625f, 0.75f, 0.25f }));
    EXPECT_EQ (flagsOf (r.phasor, 1), noFlags);
}

TEST (UGPhasorHz, StandsStillBeforeTheSampleRateIsKnown)
{
    PhasorRig r (0.0f, { 440.0f }, Flags::constant);
    const auto [phase, increment] = r.run ({ 8 });
    EXPECT_EQ (phase, std::vector<float> (8, 0.0f));
    EXPECT_EQ (increment, std::vector<float> (8, 0.0f));
}

TEST (UGPhasorHz, TicksAdvanceLikeTheBlockKernel)
{
    PhasorRig r (48000.0f, { 12000.0f }, Flags::constant);
    r.run ({ 1 });
    EXPECT_EQ (tickSamples (r.phasor, 5), (std::vector<float> { 0.25f, 0.5f, 0.75f, 0.0f, 0.25f }));
}
