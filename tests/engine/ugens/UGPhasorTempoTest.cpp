/*
 * Checks a phasor locked to the host tempo. Output 0 is the phase of a cycle whose length comes
 * from sync numerator and denominator events, and output 1 is the per-sample increment. The rig
 * runs at 48 kHz and 120 bpm with the phasor at index 2, and send delivers events to that module
 * on the output chain. With the default quarter-note cycle, a cycle lasts 0.5 s = 24000 samples,
 * so the increment is 1/24000. The tests cover jumping to the transport position, resync modes,
 * negative positions and a zero note length. The static advance routine must match a double loop
 * that wraps at 1.
 */
#include "engine/ugens/UGPhasorTempo.h"

#include "engine/simd/SimdLevel.h"
#include "tests/engine/ugens/UGTestSupport.h"

#include <cstdint>
#include <cstring>
#include <vector>

using namespace ugtest;
using testing_modules::EngineHarness;

namespace
{
struct TempoRig
{
    EngineHarness h { 48000.0f };
    UGPhasorTempo* phasor = nullptr;

    TempoRig()
    {
        phasor = addUG<UGPhasorTempo> (h, 18, 2);
        h.listenTo (2, 0);
        h.listenTo (2, 1);
        // At 120 bpm, one quarter note lasts 24000 samples at 48 kHz.
        h.engine.setTempo (120.0f);
    }

    void send (EngineEvent e) { h.send (e.toOutputChain (2)); }
};
} // namespace

TEST (UGPhasorTempo, AQuarterNoteCycleAt120BpmJumpsToTheTransportPosition)
{
    TempoRig r;
    const auto idle = r.h.renderAll (64);
    EXPECT_FLOAT_EQ (idle[1][0], 1.0f / 24000.0f);
    // Before the transport plays, the phase starts from 0.
    EXPECT_EQ (idle[0][0], 0.0f);
    EXPECT_EQ (flagsOf (r.phasor, 0), changingFlags);
    EXPECT_EQ (flagsOf (r.phasor, 1), constantFlags);

    // 2.5 quarter notes into a one-quarter-note cycle gives phase 0.5, which is then stepped by
    // 1/24000 per sample.
    r.h.engine.setPpqPosition (2.5);
    r.h.engine.setPlaying (true, false);
    const auto playing = r.h.renderAll (4);
    EXPECT_EQ (playing[0][0], 0.5f);
    EXPECT_FLOAT_EQ (playing[0][3], static_cast<float> (0.5 + 3.0 / 24000.0));
}

TEST (UGPhasorTempo, CycleLengthFromNumeratorAndDenominator)
{
    TempoRig r;
    r.send (makeSyncNumeratorEvent (3));
    r.send (makeSyncDenominatorEvent (8));
    // 3/8 is 1.5 quarter notes, so the cycle lasts 36000 samples.
    EXPECT_FLOAT_EQ (r.h.renderAll (4)[1][0], 1.0f / (1.5f * 24000.0f));
}

TEST (UGPhasorTempo, OnlyARealChangeOfNoteLengthResynchronises)
{
    TempoRig r;
    r.h.engine.setPpqPosition (0.25);
    r.h.renderAll (64);
    // The phase that the next sample continues from.
    const float before = r.h.renderAll (1)[0][0];

    r.send (makeSyncNumeratorEvent (1));
    r.send (makeResyncModeEvent (0));
    // A numerator equal to the current one changes nothing, so the phase just takes its next step.
    EXPECT_FLOAT_EQ (r.h.renderAll (1)[0][0], before + 1.0f / 24000.0f) << "same numerator: no jump";

    r.send (makeSyncNumeratorEvent (2));
    // 2/4 is two quarter notes long, and 0.25 of a quarter note into it is 0.125.
    EXPECT_FLOAT_EQ (r.h.renderAll (1)[0][0], 0.125f) << "0.25 quarter notes into a half-note cycle";
}

TEST (UGPhasorTempo, NegativePositionsGiveTargetPhaseZero)
{
    TempoRig r;
    r.h.renderAll (3000);
    r.h.engine.setPpqPosition (-2.5);
    r.h.engine.setPlaying (true, false);
    // -2.5 gives 0, not the 0.5 that wrapping the fraction would give.
    EXPECT_EQ (r.h.renderAll (1)[0][0], 0.0f);
}

TEST (UGPhasorTempo, ResyncModeOneCorrectsOnlyARealDrift)
{
    TempoRig r;
    r.send (makeResyncModeEvent (1));
    r.h.engine.setPlaying (true, false);
    r.h.engine.setPpqPosition (0.0);
    r.h.renderAll (4);

    // Within 1/32 of a cycle of the transport: left alone.
    r.h.engine.setPpqPosition (0.02);
    // Four samples have run, so the phase is 4/24000. The transport at 0.02 of a cycle differs by
    // less than 1/32, so the phase is kept.
    const float kept = r.h.renderAll (1)[0][0];
    EXPECT_FLOAT_EQ (kept, 4.0f / 24000.0f);

    r.h.engine.setPpqPosition (0.5);
    // A gap of about 0.5 cycle is beyond the tolerance, so the phase jumps to the transport.
    EXPECT_FLOAT_EQ (r.h.renderAll (1)[0][0], 0.5f);
}

TEST (UGPhasorTempo, AZeroNoteLengthHoldsThePhase)
{
    for (const bool zeroNumerator : { true, false })
    {
        SCOPED_TRACE (zeroNumerator ? "numerator 0" : "denominator 0");
        TempoRig r;
        r.h.renderAll (100);
        const float held = r.h.renderAll (1)[0][0];
        r.send (zeroNumerator ? makeSyncNumeratorEvent (0) : makeSyncDenominatorEvent (0));
        const auto out = r.h.renderAll (16);
        // The phase freezes at the value it would have shown next, and the increment output drops
        // to 0.
        EXPECT_EQ (out[0], std::vector<float> (16, held + 1.0f / 24000.0f));
        EXPECT_EQ (out[1][0], 0.0f);

        // A valid length again resynchronises to the transport.
        r.send (zeroNumerator ? makeSyncNumeratorEvent (1) : makeSyncDenominatorEvent (4));
        r.h.engine.setPpqPosition (1.75);
        // 1.75 quarter notes into a quarter-note cycle gives 0.75.
        EXPECT_FLOAT_EQ (r.h.renderAll (1)[0][0], 0.75f);
    }
}

TEST (UGPhasorTempo, AdvancingInRunsIsAddingSampleBySample)
{
    // Phases from 0, just below and at powers of two and at random; increments that round to
    // nothing, that lie halfway between two steps of the phase's grid, and at random; long enough
    // to cross several powers of two and to wrap.
    std::vector<double> phases { 0.0, 1e-300, 0.25, 0.5, 0.49999999999999994, 0.99999999999999989, 0.125, 3e-3 };
    std::vector<double> increments { 0.0,
                                     1e-18,
                                     5.5511151231257827e-17,
                                     1.1102230246251565e-16,
                                     2.7755575615628914e-17,
                                     1.0 / 44100.0,
                                     1.0 / 22050.0,
                                     0.001,
                                     1.0 / 3.0,
                                     0.5 };
    uint64_t seed = 77;
    // 64-bit linear congruential generator; its top 53 bits divided by 2^53 give a uniform double
    // in [0, 1).
    const auto uniform = [&seed] {
        seed = seed * 6364136223846793005ull + 1442695040888963407ull;
        return static_cast<double> (seed >> 11) / 9007199254740992.0;
    };
    for (int k = 0; k < 20; ++k)
    {
        phases.push_back (uniform());
        increments.push_back (uniform() * uniform() * 0.01);
    }
    for (int m : { 1, 3, 101, 4097 })
    {
        increments.push_back (static_cast<double> (m) * 5.5511151231257827e-17); // half a step of [0.5, 1)
        increments.push_back (static_cast<double> (m) * 2.7755575615628914e-17); // half a step of [0.25, 0.5)
    }

    // Each way of writing the runs the processor has: eight samples at a time and plain.
    for (const auto level : allSimdLevels)
    {
        ScopedSimdLevel scope (level);
        if (! scope.isExact())
            continue;
        for (const double p0 : phases)
            for (const double inc : increments)
                for (const int n : { 1, 2, 3, 5, 17, 64, 128, 1000, 3000 })
                {
                    // The outputs are floats, with one guard slot after the last sample.
                    std::vector<float> out (static_cast<size_t> (n) + 1, -7.0f);
                    const double end = UGPhasorTempo::advance (p0, inc, out.data(), n);
                    double p = p0;
                    for (int i = 0; i < n; ++i)
                    {
                        // Each sample writes the double phase rounded to float before advancing.
                        // The reference wraps by subtracting 1 once the phase reaches 1.
                        const auto expected = static_cast<float> (p);
                        ASSERT_EQ (std::memcmp (&out[static_cast<size_t> (i)], &expected, sizeof expected), 0)
                            << "from " << p0 << " by " << inc << " sample " << i << " of " << n << " at "
                            << simdLevelName (level);
                        p += inc;
                        if (p >= 1.0)
                            p -= 1.0;
                    }
                    // The returned double is the wrapped phase after the last step, compared
                    // exactly.
                    ASSERT_EQ (end, p) << "from " << p0 << " by " << inc;
                    ASSERT_EQ (out.back(), -7.0f);
                }
    }
}
