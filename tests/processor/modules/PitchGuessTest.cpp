/*
 * Runs sine tones and silence through an engine harness into a PitchGuess module and checks the
 * note numbers it puts out. TrackerRig wires a test signal into the module's only input and
 * listens to its only output; `notesIn` then keeps only the non-zero output samples, each a
 * reported note, with its sample index. The tests check how many notes come and how far apart at
 * several host rates, what the meter and last note hold after silence and after `reset`, and that
 * the output is the same whatever the render block length.
 */
#include "processor/modules/PitchGuess.h"
#include "processor/modules/ProductModules.h"
#include "tests/processor/ProductHarness.h"
#include "tests/processor/SignalAnalysis.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using namespace testing_modules;
using namespace signal_analysis;

namespace
{
/** A PitchGuess at output-chain index 2 analysing a signal at 1. */
struct TrackerRig
{
    EngineHarness harness;
    PitchGuess* guess = nullptr;
    TestSignal* input = nullptr;

    // The harness runs at the given rate, so any rate other than 44100 makes the module resample;
    // render returns output 0 of index 2.
    TrackerRig (float sampleRate, std::vector<float> signal) : harness (sampleRate)
    {
        registerProductModules (harness.engine);
        input = harness.addSignal (1, std::move (signal));
        guess = static_cast<PitchGuess*> (harness.add (productModule::pitchGuess, 2));
        harness.connect (1, 0, 2, 0);
        harness.listenTo (2, 0);
    }
};

/** (sample index, note) of every non-zero output sample. */
std::vector<std::pair<size_t, float>> notesIn (const std::vector<float>& out)
{
    // Zero means no new note on that sample, so only the others are kept, with their index for
    // measuring the spacing.
    std::vector<std::pair<size_t, float>> notes;
    for (size_t i = 0; i < out.size(); ++i)
        if (out[i] != 0.0f)
            notes.emplace_back (i, out[i]);
    return notes;
}

struct ToneCase
{
    float sampleRate;
    double frequency;
    float note;
    // For example 256 x 48000 / 44100 is about 278.6 samples per note.
    double cadence; // input samples per note
};

class PitchGuessToneTest : public ::testing::TestWithParam<ToneCase>
{};

TEST_P (PitchGuessToneTest, ReportsTheNoteOfATone)
{
    const auto c = GetParam();
    const int n = static_cast<int> (c.sampleRate); // one second
    TrackerRig rig (c.sampleRate, sine (c.frequency, c.sampleRate, n, 0.5f));
    // Resampling is expected exactly when the host rate is not 44100.
    EXPECT_EQ (rig.guess->isResampling(), c.sampleRate != 44100.0f);
    const auto out = rig.harness.render (n, 128);
    const auto notes = notesIn (out);

    // One note per 256 samples at 44.1 kHz, whatever the host rate.
    const double expectedCount = n / c.cadence;
    // At 44.1 kHz one second gives 44100 / 256, about 172 notes; 10 % either way is allowed.
    EXPECT_NEAR (static_cast<double> (notes.size()), expectedCount, 0.1 * expectedCount);

    ASSERT_GT (notes.size(), 20u);
    // The first ten notes are skipped while the estimate settles; spacings may be off by one
    // sample since a fractional cadence is rounded.
    for (size_t i = 10; i < notes.size(); ++i)
        ASSERT_NEAR (notes[i].second, c.note, 0.05f) << notes[i].first;
    for (size_t i = 11; i < notes.size(); ++i)
        ASSERT_NEAR (static_cast<double> (notes[i].first - notes[i - 1].first), c.cadence, 1.0) << notes[i].first;
    EXPECT_NEAR (rig.guess->getMeterNote(), c.note, 0.05f);
    EXPECT_NEAR (rig.guess->getMeter()->peak.load(), c.note, 0.05f);
}

INSTANTIATE_TEST_SUITE_P (Rates, PitchGuessToneTest,
                          ::testing::Values (ToneCase { 44100.0f, 440.0, 69.0f, 256.0 },
                                             ToneCase { 44100.0f, 220.0, 57.0f, 256.0 },
                                             ToneCase { 48000.0f, 440.0, 69.0f, 256.0 * 48000.0 / 44100.0 },
                                             ToneCase { 96000.0f, 220.0, 57.0f, 256.0 * 96000.0 / 44100.0 }));

TEST (PitchGuessTest, AtTheAnalysisRateNotesComeOnEvery256thSample)
{
    TrackerRig rig (44100.0f, sine (440.0, 44100.0, 44100, 0.5f));
    // Blocks of 100 samples do not line up with the 256-sample analysis blocks, so notes must
    // still land on the right samples across block edges.
    const auto out = rig.harness.render (44100, 100);
    for (size_t i = 0; i < out.size(); ++i)
    {
        // A note may appear only on the last sample of each 256-sample analysis block.
        if ((i + 1) % 256 != 0)
        {
            ASSERT_EQ (out[i], 0.0f) << i;
        }
    }
    // Sample 10239 is the 40th note.
    EXPECT_NEAR (out[256 * 40 - 1], 69.0f, 0.05f);
}

TEST (PitchGuessTest, SilenceClearsTheDisplayButKeepsTheLastNote)
{
    auto signal = sine (440.0, 44100.0, 22050, 0.5f);
    // Half a second of tone followed by 8192 samples of silence.
    signal.resize (22050 + 8192, 0.0f);
    TrackerRig rig (44100.0f, signal);
    const auto out = rig.harness.render (static_cast<int> (signal.size()));
    EXPECT_EQ (rig.guess->getMeterNote(), 0.0f);
    EXPECT_NEAR (rig.guess->getLastNote(), 69.0f, 0.05f);
    // Sample 30207 lies in the silence, after the tone's 22050 samples.
    EXPECT_NEAR (out[118 * 256 - 1], 69.0f, 0.05f); // a silent block still carries the last note
}

TEST (PitchGuessTest, ResetForgetsTheNote)
{
    // At 48 kHz the note comes through the resampling path.
    TrackerRig rig (48000.0f, sine (440.0, 48000.0, 24000, 0.5f));
    rig.harness.render (24000);
    ASSERT_NEAR (rig.guess->getLastNote(), 69.0f, 0.05f);
    rig.guess->reset();
    EXPECT_EQ (rig.guess->getLastNote(), 0.0f);
    EXPECT_EQ (rig.guess->getMeterNote(), 0.0f);
}

TEST (PitchGuessTest, NoPitchIsReportedBeforeTheFirstEstimate)
{
    TrackerRig rig (44100.0f, std::vector<float> (4096, 0.0f));
    const auto out = rig.harness.render (4096);
    for (float v : out)
        ASSERT_EQ (v, 0.0f);
    EXPECT_EQ (rig.guess->getMeterNote(), 0.0f);
}
} // namespace

TEST (PitchGuessTest, TheOutputDoesNotDependOnTheBlockLengths)
{
    // A tone that changes note, in blocks that end before, on and after each analysis block.
    auto signal = sine (220.0, 44100.0, 3000, 0.5f);
    const auto second = sine (330.0, 44100.0, 3000, 0.5f);
    signal.insert (signal.end(), second.begin(), second.end());
    const int total = static_cast<int> (signal.size());

    std::vector<float> reference;
    // Lengths below, at and above the 256-sample analysis block, and ones that do not divide it.
    for (int blockLength : { 1, 7, 128, 255, 256, 300 })
    {
        SCOPED_TRACE (blockLength);
        TrackerRig rig (44100.0f, signal);
        const auto out = rig.harness.render (total, blockLength);
        ASSERT_EQ (out.size(), signal.size());
        // The first run, one sample at a time, is the reference; 6000 samples give about 23 notes.
        if (reference.empty())
        {
            reference = out;
            EXPECT_GE (notesIn (out).size(), 20u);
        }
        else
        {
            EXPECT_EQ (out, reference);
        }
    }
}
