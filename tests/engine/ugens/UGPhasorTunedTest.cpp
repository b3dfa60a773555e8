#include "engine/ugens/UGPhasorTuned.h"

#include "tests/engine/ugens/UGTestSupport.h"

using namespace ugtest;
using testing_modules::EngineHarness;

namespace
{
struct TunedRig
{
    EngineHarness h{ 48000.0f };
    UGPhasorTuned* phasor = nullptr;

    TunedRig (std::vector<float> pitch, Flags pitchFlags, std::vector<float> sync, Flags syncFlags)
    {
        h.addSignal (1, std::move (pitch), pitchFlags);
        h.addSignal (3, std::move (sync), syncFlags);
        phasor = addUG<UGPhasorTuned> (h, 17, 2);
        h.connect (1, 0, 2, 0);
        h.connect (3, 0, 2, 1);
        h.listenTo (2, 0);
        h.listenTo (2, 1);
    }
};

float noteToPitch (float midiNote) { return (midiNote - 64.0f) / 64.0f; }
} // namespace

TEST (UGPhasorTuned, StartsAtHalfAndStepsByThePitchFrequency)
{
    TunedRig r ({ noteToPitch (69.0f) }, Flags::constant, {}, Flags::zero);
    const auto out = r.h.renderAll (4);
    const float increment = pitchToFrequency (noteToPitch (69.0f)) / 48000.0f;
    EXPECT_EQ (out[0][0], 0.5f);
    EXPECT_FLOAT_EQ (out[0][1], 0.5f + increment);
    EXPECT_FLOAT_EQ (out[1][0], 440.0f / 48000.0f);
    EXPECT_EQ (flagsOf (r.phasor, 1), constantFlags);
    EXPECT_EQ (flagsOf (r.phasor, 0), changingFlags);
}

TEST (UGPhasorTuned, AFallingSyncSignalRestartsThePhaseAtItsValue)
{
    TunedRig r ({ noteToPitch (69.0f) }, Flags::constant, { 0.9f, 0.95f, 0.02f, 0.03f }, Flags::changing);
    const auto out = r.h.renderAll (4);
    const float increment = out[1][0];
    EXPECT_FLOAT_EQ (out[0][1], 0.5f + increment);
    EXPECT_EQ (out[0][2], 0.02f);
    EXPECT_FLOAT_EQ (out[0][3], 0.02f + increment);
}

TEST (UGPhasorTuned, AChangingPitchWritesAnIncrementPerSample)
{
    TunedRig r ({ noteToPitch (69.0f), noteToPitch (81.0f) }, Flags::changing, {}, Flags::zero);
    const auto out = r.h.renderAll (2);
    EXPECT_FLOAT_EQ (out[1][0], 440.0f / 48000.0f);
    EXPECT_NEAR (out[1][1], 880.0f / 48000.0f, 1e-6f);
}

TEST (UGPhasorTuned, ResetReturnsToHalf)
{
    TunedRig r ({ noteToPitch (69.0f) }, Flags::constant, {}, Flags::zero);
    r.h.renderAll (100);
    r.h.engine.requestReset();
    EXPECT_EQ (r.h.renderAll (1)[0][0], 0.5f);
}
