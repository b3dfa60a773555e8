#include "engine/ugens/UGPhasorTempo.h"

#include "tests/engine/ugens/UGTestSupport.h"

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
    EXPECT_EQ (idle[0][0], 0.0f);
    EXPECT_EQ (flagsOf (r.phasor, 0), changingFlags);
    EXPECT_EQ (flagsOf (r.phasor, 1), constantFlags);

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
    EXPECT_FLOAT_EQ (r.h.renderAll (4)[1][0], 1.0f / (1.5f * 24000.0f));
}

TEST (UGPhasorTempo, OnlyARealChangeOfNoteLengthResynchronises)
{
    TempoRig r;
    r.h.engine.setPpqPosition (0.25);
    r.h.renderAll (64);
    const float before = r.h.renderAll (1)[0][0];

    r.send (makeSyncNumeratorEvent (1));
    r.send (makeResyncModeEvent (0));
    EXPECT_FLOAT_EQ (r.h.renderAll (1)[0][0], before + 1.0f / 24000.0f) << "same numerator: no jump";

    r.send (makeSyncNumeratorEvent (2));
    EXPECT_FLOAT_EQ (r.h.renderAll (1)[0][0], 0.125f) << "0.25 quarter notes into a half-note cycle";
}

TEST (UGPhasorTempo, NegativePositionsGiveTargetPhaseZero)
{
    TempoRig r;
    r.h.renderAll (3000);
    r.h.engine.setPpqPosition (-2.5);
    r.h.engine.setPlaying (true, false);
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
    const float kept = r.h.renderAll (1)[0][0];
    EXPECT_FLOAT_EQ (kept, 4.0f / 24000.0f);

    r.h.engine.setPpqPosition (0.5);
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
        EXPECT_EQ (out[0], std::vector<float> (16, held + 1.0f / 24000.0f));
        EXPECT_EQ (out[1][0], 0.0f);

        // A valid length again resynchronises to the transport.
        r.send (zeroNumerator ? makeSyncNumeratorEvent (1) : makeSyncDenominatorEvent (4));
        r.h.engine.setPpqPosition (1.75);
        EXPECT_FLOAT_EQ (r.h.renderAll (1)[0][0], 0.75f);
    }
}
