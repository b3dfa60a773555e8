#include "processor/modules/NoteRatio.h"
#include "engine/simd/SimdLevel.h"
#include "processor/modules/ProductModules.h"
#include "tests/processor/ProductHarness.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

using namespace testing_modules;

namespace
{
/** A NoteRatio at output-chain index 2 reading notes from a signal at 1. */
struct NoteRig
{
    EngineHarness harness;
    NoteRatio* ratio = nullptr;
    TestSignal* notes = nullptr;

    NoteRig()
    {
        registerProductModules (harness.engine);
        notes = harness.addSignal (1, { 0.0f });
        ratio = static_cast<NoteRatio*> (harness.add (productModule::noteRatio, 2));
        harness.connect (1, 0, 2, 0);
        harness.listenTo (2, 0);
    }

    void send (int32_t type, int value) { harness.send (EngineEvent (type).toOutputChain (2).withInt (value)); }

    /** Plays the notes, one per sample, and returns the output. */
    std::vector<float> play (std::vector<float> values)
    {
        notes->signal = values;
        notes->signal.push_back (0.0f);
        notes->position = 0;
        return harness.render (static_cast<int> (values.size()));
    }
};

struct ScaleCase
{
    int key;
    int mode;
    int interval;    // index 0 to 14, 7 = unison
    float cents[12]; // per pitch class; NAN where the class is outside the scale
};

class NoteRatioScaleTest : public ::testing::TestWithParam<ScaleCase>
{};

TEST_P (NoteRatioScaleTest, ScaleNotesMoveByTheInterval)
{
    const auto c = GetParam();
    NoteRig rig;
    rig.send (productMessage::key, c.key);
    rig.send (productMessage::scaleMode, c.mode);
    rig.send (productMessage::diatonicInterval, c.interval);
    rig.send (productMessage::historyLength, 1);
    for (int pc = 0; pc < 12; ++pc)
    {
        if (std::isnan (c.cents[pc]))
            continue;
        SCOPED_TRACE (pc);
        const auto out = rig.play ({ 0.0f, static_cast<float> (60 + pc), 0.0f, 0.0f });
        EXPECT_FLOAT_EQ (out[1], c.cents[pc]);
        EXPECT_FLOAT_EQ (out[3], c.cents[pc]); // held between notes
    }
}

constexpr float x = NAN;

INSTANTIATE_TEST_SUITE_P (CMajorAndD, NoteRatioScaleTest,
                          ::testing::Values (
                              // C major, two steps up: thirds inside the scale; the other classes follow a neighbour.
                              ScaleCase { 0, 0, 9, { 400, 300, 300, 400, 300, 400, 300, 400, 300, 300, 400, 300 } },
                              // C major, two steps down.
                              ScaleCase {
                                  0, 0, 5, { -300, -400, -300, -400, -400, -300, -400, -300, -400, -400, -300, -400 } },
                              // C major, four steps up: fifths, the diminished one on B.
                              ScaleCase { 0, 0, 11, { 700, x, 700, x, 700, 700, x, 700, x, 700, x, 600 } },
                              // Unison leaves scale notes alone and moves the others down to the scale.
                              ScaleCase { 0, 0, 7, { 0, -100, 0, -100, 0, 0, -100, 0, -100, 0, -100, 0 } },
                              // The octaves move every scale note by twelve semitones.
                              ScaleCase { 0, 0, 14, { 1200, x, 1200, x, 1200, 1200, x, 1200, x, 1200, x, 1200 } },
                              ScaleCase { 0, 0, 0, { -1200, x, -1200, x, -1200, -1200, x, -1200, x, -1200, x, -1200 } },
                              // D major, two steps up: D to F sharp is a major third, C sharp to E a minor one.
                              ScaleCase { 2, 0, 9, { x, 300, 400, x, 300, x, 300, 400, x, 400, x, 300 } }));

TEST (NoteRatioTest, BeforeAnyNoteTheOutputIsTheShiftForC)
{
    NoteRig rig;
    rig.send (productMessage::diatonicInterval, 9);
    const auto out = rig.play ({ 0.0f, 0.0f, 0.0f });
    for (float v : out)
        EXPECT_FLOAT_EQ (v, 400.0f);
}

TEST (NoteRatioTest, NotesRoundToTheNearestPitchClassHalvesUp)
{
    NoteRig rig;
    rig.send (productMessage::key, 0);
    rig.send (productMessage::scaleMode, 0);
    rig.send (productMessage::diatonicInterval, 11);
    rig.send (productMessage::historyLength, 1);
    rig.play ({ 0.0f });
    ASSERT_NE (rig.ratio->getCents (11), rig.ratio->getCents (0));
    EXPECT_FLOAT_EQ (rig.play ({ 71.49f })[0], rig.ratio->getCents (11));
    EXPECT_FLOAT_EQ (rig.play ({ 71.5f })[0], rig.ratio->getCents (0));
    EXPECT_FLOAT_EQ (rig.play ({ 60.49f })[0], rig.ratio->getCents (0));
    EXPECT_FLOAT_EQ (rig.play ({ 60.5f })[0], rig.ratio->getCents (1));
}

TEST (NoteRatioTest, AKeyChangeMovesTheHeldNoteAtOnce)
{
    NoteRig rig;
    rig.send (productMessage::diatonicInterval, 9);
    rig.send (productMessage::historyLength, 1);
    EXPECT_FLOAT_EQ (rig.play ({ 64.0f, 0.0f })[1], 300.0f); // E to G in C major
    rig.send (productMessage::key, 9);                       // A major: E to G sharp
    EXPECT_FLOAT_EQ (rig.play ({ 0.0f, 0.0f })[0], 400.0f);
}

TEST (NoteRatioTest, AStrayNoteDoesNotMoveTheShift)
{
    NoteRig rig;
    rig.send (productMessage::diatonicInterval, 9);
    rig.send (productMessage::historyLength, 3);
    const auto out = rig.play ({ 64.0f, 64.0f, 64.0f, 60.0f, 64.0f, 0.0f });
    EXPECT_FLOAT_EQ (out[3], 300.0f); // the C among Es is outvoted
    EXPECT_FLOAT_EQ (out[5], 300.0f);

    // A lasting change wins once it holds the majority of the history.
    const auto later = rig.play ({ 60.0f, 60.0f, 60.0f });
    EXPECT_FLOAT_EQ (later[2], 400.0f);
}

TEST (NoteRatioTest, WithAHistoryOfOneEveryNoteCounts)
{
    NoteRig rig;
    rig.send (productMessage::diatonicInterval, 9);
    rig.send (productMessage::historyLength, 1);
    const auto out = rig.play ({ 64.0f, 60.0f, 64.0f });
    EXPECT_FLOAT_EQ (out[0], 300.0f);
    EXPECT_FLOAT_EQ (out[1], 400.0f);
    EXPECT_FLOAT_EQ (out[2], 300.0f);
}
} // namespace

namespace
{
/** The output for notes played in blocks of the given lengths, over and over. */
std::vector<float> playInBlocks (const std::vector<float>& values, const std::vector<int>& blocks)
{
    NoteRig rig;
    rig.send (productMessage::historyLength, 3);
    rig.notes->signal = values;
    std::vector<float> out;
    for (size_t k = 0; out.size() < values.size(); ++k)
    {
        const int n = std::min (blocks[k % blocks.size()], static_cast<int> (values.size() - out.size()));
        const auto block = rig.harness.renderAll (n);
        out.insert (out.end(), block[0].begin(), block[0].end());
    }
    return out;
}
} // namespace

TEST (NoteRatioTest, TheOutputDoesNotDependOnTheBlockLengths)
{
    // Notes alone, two and four in a row, on every position within groups of four, and negative
    // values that are no notes; then notes far apart, as the tracker gives them, on every
    // position of a group of sixteen; looked for four and sixteen samples at a time.
    std::vector<float> dense (600, 0.0f), sparse (1200, 0.0f);
    unsigned seed = 9;
    for (size_t i = 0; i < dense.size(); ++i)
    {
        seed = seed * 1664525u + 1013904223u;
        const unsigned r = seed >> 24;
        if (r < 40 || (i >= 300 && i < 304) || (i >= 401 && i < 403))
            dense[i] = 40.0f + static_cast<float> (seed % 400) * 0.1f;
        else if (r < 50)
            dense[i] = -3.0f;
    }
    for (size_t i = 37; i < sparse.size(); i += 69)
        sparse[i] = 40.0f + static_cast<float> ((i * 37) % 400) * 0.1f;
    sparse[500] = -2.0f;

    for (const auto level : allSimdLevels)
    {
        ScopedSimdLevel scope (level);
        if (! scope.isExact())
            continue;
        for (const auto* values : { &dense, &sparse })
        {
            SCOPED_TRACE (testing::Message() << simdLevelName (level) << " sparse " << (values == &sparse));
            const auto oneByOne = playInBlocks (*values, { 1 });
            ASSERT_EQ (oneByOne.size(), values->size());
            int changes = 0;
            for (size_t i = 1; i < oneByOne.size(); ++i)
                changes += oneByOne[i] != oneByOne[i - 1] ? 1 : 0;
            EXPECT_GT (changes, values == &sparse ? 3 : 10);

            for (const auto& blocks :
                 std::vector<std::vector<int>> { { 4 }, { 3, 5, 7 }, { 128 }, { 13, 64, 2 }, { 256, 17 } })
                EXPECT_EQ (playInBlocks (*values, blocks), oneByOne);
        }
    }
}
