/*
 * Checks a phasor whose increment comes from a pitch input and whose phase a falling sync input
 * restarts. TunedRig feeds pitch from index 1 into input 0 and sync from index 3 into input 1 of
 * the phasor at index 2, and listens to both outputs. The phase starts at, and resets to, 0.5. The
 * parameterised test puts the phasor on a feedback cycle through its own outputs and an adder. It
 * then requires the same samples as a copy of the phasor off the cycle, fed with what the inputs
 * read.
 */
#include "engine/ugens/UGPhasorTuned.h"

#include "tests/engine/TestModules.h"
#include "tests/engine/ugens/UGTestSupport.h"

#include <string>

using namespace ugtest;
using testing_modules::EngineHarness;

namespace
{
struct TunedRig
{
    EngineHarness h { 48000.0f };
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

// Note 64 maps to 0 and each note is 1/64. Note 69 gives 0.078125, which pitchToFrequency turns
// into 440 Hz.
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
    // The rise from 0.9 to 0.95 does nothing. The fall to 0.02 sets the phase to 0.02, and
    // stepping resumes from there.
    TunedRig r ({ noteToPitch (69.0f) }, Flags::constant, { 0.9f, 0.95f, 0.02f, 0.03f }, Flags::changing);
    const auto out = r.h.renderAll (4);
    const float increment = out[1][0];
    EXPECT_FLOAT_EQ (out[0][1], 0.5f + increment);
    EXPECT_EQ (out[0][2], 0.02f);
    EXPECT_FLOAT_EQ (out[0][3], 0.02f + increment);
}

TEST (UGPhasorTuned, AChangingPitchWritesAnIncrementPerSample)
{
    // Note 81 is an octave above 69, so 880 Hz. The comparison is near because the pitch
    // conversion is not exact.
    TunedRig r ({ noteToPitch (69.0f), noteToPitch (81.0f) }, Flags::changing, {}, Flags::zero);
    const auto out = r.h.renderAll (2);
    EXPECT_FLOAT_EQ (out[1][0], 440.0f / 48000.0f);
    EXPECT_NEAR (out[1][1], 880.0f / 48000.0f, 1e-6f);
}

TEST (UGPhasorTuned, ResetReturnsToHalf)
{
    TunedRig r ({ noteToPitch (69.0f) }, Flags::constant, {}, Flags::zero);
    r.h.renderAll (100);
    // The requested reset takes effect in the next render.
    r.h.engine.requestReset();
    EXPECT_EQ (r.h.renderAll (1)[0][0], 0.5f);
}

namespace
{
enum class Source
{
    zero,    // a zero signal
    steps,   // a constant signal whose value changes from block to block
    ramp,    // a changing signal
    feedback // the phasor's own output, through the cycle
};

struct CycleCase
{
    const char* name;
    Source pitch;
    Source sync;
};

// Gives gtest readable case names in failure messages.
void PrintTo (const CycleCase& c, std::ostream* os) { *os << c.name; }

Flags flagsFor (Source s)
{
    // Both ramp and feedback map to changing flags.
    return s == Source::zero ? Flags::zero : (s == Source::steps ? Flags::constant : Flags::changing);
}
} // namespace

class UGPhasorTunedOnCycle : public ::testing::TestWithParam<CycleCase>
{};

TEST_P (UGPhasorTunedOnCycle, TicksMatchBlockProcessingOfTheSamplesRead)
{
    // On the cycle the sync input reads output 0 itself, and the pitch input reads a base pitch
    // plus output 1 through an adder. The same phasor out of any cycle, fed with what the inputs
    // read on the cycle, must write the same samples: the tick kernels follow the block rules
    // and add nothing. Blocks of 300 give sub-blocks of 256 and 44.
    const auto& c = GetParam();
    // 3000 samples in blocks of 300 give ten blocks.
    const int length = 3000;
    const int blockSize = 300;
    // The base pitch ramps from note 60 to note 90 over the whole run.
    const auto basePitch =
        makeSignal (length, [] (int i) { return noteToPitch (60.0f + 30.0f * static_cast<float> (i) / 3000.0f); });
    // Sync alternates 0.7 and 0.3 per block, so it falls at every other block boundary.
    const auto syncSteps = makeSignal (length, [] (int i) { return (i / blockSize) % 2 == 0 ? 0.7f : 0.3f; });

    EngineHarness cycle { 48000.0f };
    // The adder type comes from the test modules, which must be registered first.
    testing_modules::registerTestModules (cycle.engine);
    auto* phasor = addUG<UGPhasorTuned> (cycle, 17, 2);
    cycle.addSignal (1, basePitch, flagsFor (c.pitch));
    cycle.addSignal (3, syncSteps, flagsFor (c.sync));
    cycle.add (testing_modules::adderType, 4);
    if (c.pitch == Source::feedback)
    {
        cycle.connect (1, 0, 4, 0);
        // The increment output feeds back into the pitch through the adder, which closes the
        // cycle.
        cycle.connect (2, 1, 4, 1);
        cycle.connect (4, 0, 2, 0);
    }
    else
        cycle.connect (1, 0, 2, 0);
    // With feedback, the phasor's own phase drives its sync input.
    cycle.connect (c.sync == Source::feedback ? 2 : 3, 0, 2, 1);
    cycle.listenTo (2, 0);
    cycle.listenTo (2, 1);
    // A third channel records the pitch source, which the reference is rebuilt from.
    cycle.listenTo (c.pitch == Source::feedback ? 4 : 1, 0);
    const auto onCycle = renderChannels (cycle, length, blockSize);
    // Confirms that the engine actually treats the phasor as part of a cycle.
    ASSERT_TRUE (phasor->isOnCycle());

    EngineHarness block { 48000.0f };
    auto* reference = addUG<UGPhasorTuned> (block, 17, 2);
    if (c.pitch == Source::feedback)
        block.addSignal (1, asReadOnCycle (phasor, cycle.engine.getModule (chain::output, 4), onCycle[2]),
                         Flags::changing);
    else
        block.addSignal (1, basePitch, flagsFor (c.pitch));
    if (c.sync == Source::feedback)
        block.addSignal (3, asReadOnCycle (phasor, phasor, onCycle[0]), Flags::changing);
    else
        block.addSignal (3, syncSteps, flagsFor (c.sync));
    block.connect (1, 0, 2, 0);
    block.connect (3, 0, 2, 1);
    block.listenTo (2, 0);
    block.listenTo (2, 1);
    const auto expected = renderChannels (block, length, blockSize);
    ASSERT_FALSE (reference->isOnCycle());

    // More than 20 wraps show that the comparison covered many cycle restarts.
    int wraps = 0;
    for (size_t i = 0; i < static_cast<size_t> (length); ++i)
    {
        // Exact equality: the tick path must add no rounding of its own.
        ASSERT_EQ (onCycle[0][i], expected[0][i]) << "phase at " << i;
        ASSERT_EQ (onCycle[1][i], expected[1][i]) << "increment at " << i;
        if (i > 0 && onCycle[0][i] < onCycle[0][i - 1])
            ++wraps;
    }
    EXPECT_GT (wraps, 20);
}

// Five input combinations, each named by its own name field.
INSTANTIATE_TEST_SUITE_P (
    Inputs, UGPhasorTunedOnCycle,
    ::testing::Values (CycleCase { "ConstantPitchSyncFromItself", Source::steps, Source::feedback },
                       CycleCase { "ChangingPitchSyncFromItself", Source::ramp, Source::feedback },
                       CycleCase { "PitchThroughTheCycleConstantSync", Source::feedback, Source::steps },
                       CycleCase { "PitchThroughTheCycleZeroSync", Source::feedback, Source::zero },
                       CycleCase { "BothThroughTheCycle", Source::feedback, Source::feedback }),
    [] (const ::testing::TestParamInfo<CycleCase>& param) { return std::string (param.param.name); });
