/*
 * Checks the five outputs of a UGState built at 48000 Hz: port 0 carries the tempo, port 1 the
 * length of a sixteenth note in milliseconds, port 4 the sample rate, and ports 2 and 3 read 1 and
 * 0 once the transport plays. A smoothing event makes tempo changes glide by a fixed step per
 * sample. Changes below a threshold jump at once, and a reset skips the glide.
 */
#include "engine/ugens/UGState.h"

#include "tests/engine/ugens/UGTestSupport.h"

using namespace ugtest;
using testing_modules::EngineHarness;

namespace
{
// The UGState of type 29 sits at index 2 with all five outputs listened to in port order, so
// renderAll returns one vector per port.
struct StateRig
{
    EngineHarness h { 48000.0f };
    UGState* state = nullptr;

    StateRig()
    {
        state = addUG<UGState> (h, 29, 2);
        for (int port = 0; port < 5; ++port)
            h.listenTo (2, port);
    }
};
} // namespace

TEST (UGState, SixteenthNoteLengthFollowsTheTempo)
{
    struct Case
    {
        float bpm;
        float sixteenthMs;
    };
    // A sixteenth is a quarter of a beat: 60000 / 120 / 4 = 125 ms and 60000 / 90 / 4 = 1000 / 6
    // ms. A tempo of 0 is reported as 120 and so also gives 125 ms.
    const Case cases[] = { { 120.0f, 125.0f }, { 90.0f, 1000.0f / 6.0f }, { 0.0f, 125.0f } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.bpm);
        StateRig r;
        r.h.engine.setTempo (c.bpm);
        r.h.engine.setPlaying (true, false);
        const auto out = r.h.renderAll (4);
        EXPECT_FLOAT_EQ (out[1][3], c.sixteenthMs);
        EXPECT_EQ (out[0][0], c.bpm > 0.0f ? c.bpm : 120.0f);
        EXPECT_EQ (out[2][0], 1.0f);
        EXPECT_EQ (out[3][0], 0.0f);
        EXPECT_EQ (out[4][0], 48000.0f);
        for (int port = 0; port < 5; ++port)
            EXPECT_EQ (flagsOf (r.state, port), constantFlags) << "port " << port;
    }
}

TEST (UGState, SmoothedTempoGlidesByTheStepAndLandsOnTheTarget)
{
    StateRig r;
    // With a step of 0.5, the tempo moves from 120 to 121 in two samples. The ramp still reads 120
    // on the first sample of the block, and port 0 loses its constant flags while it moves.
    r.h.send (makeSmoothingEvent (0.5f).toOutputChain (2));
    r.h.renderAll (4);

    r.h.engine.setTempo (121.0f);
    const auto out = r.h.renderAll (5);
    EXPECT_EQ (out[0], (std::vector<float> { 120.0f, 120.5f, 121.0f, 121.0f, 121.0f }));
    EXPECT_EQ (flagsOf (r.state, 0), noFlags);
    // The sixteenth glides by the same step, in milliseconds.
    EXPECT_FLOAT_EQ (out[1][1], 125.0f - 0.5f);

    // The block after landing on 121 reports constant flags again.
    const auto next = r.h.renderAll (3);
    EXPECT_EQ (flagsOf (r.state, 0), constantFlags);
    EXPECT_EQ (next[0][0], 121.0f);
}

TEST (UGState, ChangesBelowTheRampThresholdJumpAtOnce)
{
    StateRig r;
    r.h.send (makeSmoothingEvent (0.5f).toOutputChain (2));
    r.h.renderAll (4);
    // A change of 0.00003 bpm lies below the ramp threshold, so the new tempo appears at once and
    // the port stays constant.
    r.h.engine.setTempo (120.00003f);
    const auto out = r.h.renderAll (4);
    EXPECT_EQ (flagsOf (r.state, 0), constantFlags);
    EXPECT_EQ (out[0][0], 120.00003f);
}

TEST (UGState, ResetStartsTheRampsAtTheTransportValues)
{
    StateRig r;
    r.h.send (makeSmoothingEvent (0.5f).toOutputChain (2));
    r.h.renderAll (4);
    r.h.engine.setTempo (140.0f);
    // After the reset, the ramp starts at the transport's 140 with no glide from 120.
    r.h.engine.requestReset();
    const auto out = r.h.renderAll (4);
    EXPECT_EQ (out[0], std::vector<float> (4, 140.0f));
    EXPECT_EQ (flagsOf (r.state, 0), constantFlags);
}
