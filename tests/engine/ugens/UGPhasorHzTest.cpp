/*
 * Checks a phasor driven by a frequency in Hz. Output 0 is the phase in [0, 1), and output 1 is
 * the per-sample increment |f| / sampleRate, capped at 0.5. The rig feeds a frequency signal from
 * index 1 into the phasor at index 2 and listens to both outputs. run renders a list of block
 * sizes and joins the results, so the tests can check continuity across block boundaries. The last
 * test calls the static accumulate routine directly and compares it, bit for bit, with plain
 * sequential float addition at every SIMD level that is exactly available.
 */
#include "engine/ugens/UGPhasorHz.h"

#include "engine/simd/SimdLevel.h"
#include "tests/engine/ugens/UGTestSupport.h"

#include <cstring>
#include <vector>

using namespace ugtest;
using testing_modules::EngineHarness;

namespace
{
struct PhasorRig
{
    EngineHarness h;
    UGPhasorHz* phasor = nullptr;

    // A sample rate of 0 stands for a rate that is not yet known.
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
        // first holds the phase samples, second the increment samples.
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
    // 12000 / 48000 = 0.25 is exact in float, so the phase cycles 0, 0.25, 0.5, 0.75 with exact
    // equality across blocks of 6, 7 and 3.
    const auto [phase, increment] = r.run ({ 6, 7, 3 });
    for (size_t i = 0; i < phase.size(); ++i)
        ASSERT_EQ (phase[i], 0.25f * static_cast<float> (i % 4)) << "sample " << i;
    EXPECT_EQ (increment, std::vector<float> (16, 0.25f));
    // The phase changes every sample, while a constant frequency gives a constant increment.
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
    // 30000 Hz and 24000 Hz both reach the 0.5 cap. -440 Hz gives the same positive step as 440
    // Hz.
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
            // A wrap from near 1 to near 0 gives a negative difference; adding 1 recovers the
            // step.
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
    // Each sample's increment is applied after its phase is written: 0, +0.25, +0.25, +0.125,
    // +0.125, then +0.5 takes 0.75 to 1.25, which wraps to 0.25. The 1e6 Hz sample is capped at
    // 0.5.
    PhasorRig r (48000.0f, { 12000.0f, 12000.0f, 6000.0f, 6000.0f, 24000.0f, 1.0e6f }, Flags::changing);
    const auto [phase, increment] = r.run ({ 6 });
    EXPECT_EQ (increment, (std::vector<float> { 0.25f, 0.25f, 0.125f, 0.125f, 0.5f, 0.5f }));
    EXPECT_EQ (phase, (std::vector<float> { 0.0f, 0.25f, 0.5f, 0.625f, 0.75f, 0.25f }));
    // A changing frequency leaves the increment output with no flags.
    EXPECT_EQ (flagsOf (r.phasor, 1), noFlags);
}

TEST (UGPhasorHz, StandsStillBeforeTheSampleRateIsKnown)
{
    // With no sample rate, both outputs stay at 0.
    PhasorRig r (0.0f, { 440.0f }, Flags::constant);
    const auto [phase, increment] = r.run ({ 8 });
    EXPECT_EQ (phase, std::vector<float> (8, 0.0f));
    EXPECT_EQ (increment, std::vector<float> (8, 0.0f));
}

TEST (UGPhasorHz, TicksAdvanceLikeTheBlockKernel)
{
    PhasorRig r (48000.0f, { 12000.0f }, Flags::constant);
    // One rendered sample leaves the phase at 0.25, and ticks carry on from there, wrapping at 1.
    r.run ({ 1 });
    EXPECT_EQ (tickSamples (r.phasor, 5), (std::vector<float> { 0.25f, 0.5f, 0.75f, 0.0f, 0.25f }));
}

TEST (UGPhasorHz, AccumulatingInRunsIsAddingSampleBySample)
{
    // Phases from 0, from just below and at powers of two and at random; increments that round
    // to nothing, that lie halfway between two steps of the phase's grid, and at random; long
    // enough to cross several powers of two.
    std::vector<float> phases { 0.0f, 1e-30f, 0.25f, 0.5f, 0.49999997f, 0.99999994f, 0.125f, 0.75f, 3e-3f };
    std::vector<float> increments { 0.0f,    1e-9f, 2.9802322e-8f, 5.9604645e-8f, 8.940697e-8f, 1.4901161e-8f,
                                    4.5e-6f, 1e-4f, 0.001f,        1.0f / 3.0f,   0.5f };
    unsigned seed = 31;
    // Linear congruential generator; its top 24 bits divided by 2^24 give a uniform value in [0,
    // 1).
    const auto uniform = [&seed] {
        seed = seed * 1664525u + 1013904223u;
        return static_cast<float> (seed >> 8) / 16777216.0f;
    };
    for (int k = 0; k < 20; ++k)
    {
        phases.push_back (uniform());
        // The product of two uniforms skews the increments towards small values.
        increments.push_back (uniform() * uniform() * 0.01f);
    }
    // Odd multiples of half a grid step of [0.5, 1) and [0.25, 0.5).
    for (int m : { 1, 3, 101, 4097 })
    {
        increments.push_back (static_cast<float> (m) * 2.9802322e-8f);
        increments.push_back (static_cast<float> (m) * 1.4901161e-8f);
    }

    // Each way of writing the runs the processor has: sixteen samples at a time and plain.
    for (const auto level : allSimdLevels)
    {
        ScopedSimdLevel scope (level);
        // Levels the machine cannot run exactly are skipped.
        if (! scope.isExact())
            continue;
        for (const float p0 : phases)
            for (const float inc : increments)
                for (const int n : { 1, 5, 17, 128, 3000 })
                {
                    // One extra slot holds -7 so that any write past n samples is caught.
                    std::vector<float> out (static_cast<size_t> (n) + 1, -7.0f);
                    const float end = UGPhasorHz::accumulate (p0, inc, out.data(), n);
                    float p = p0;
                    for (int i = 0; i < n; ++i)
                    {
                        // memcmp compares bits, so accumulate must round exactly as repeated p +=
                        // inc does. The reference never wraps, so this checks a pure running sum.
                        ASSERT_EQ (std::memcmp (&out[static_cast<size_t> (i)], &p, sizeof p), 0)
                            << "from " << p0 << " by " << inc << " sample " << i << " of " << n << " at "
                            << simdLevelName (level);
                        p += inc;
                    }
                    // The returned value is the phase after the last addition.
                    ASSERT_EQ (end, p) << "from " << p0 << " by " << inc;
                    ASSERT_EQ (out.back(), -7.0f);
                }
    }
}
