/*
 * Tests ScaleTransposer, which combines a key, a mode and an interval (scale steps plus a below
 * flag) into a semitone shift for each of the 12 pitch classes. A note number is reduced to its
 * pitch class first. The table cases pin every shift for a few intervals. The other tests check
 * octave wrapping, that modes 8 and 5 match for every key and interval, and that scale notes move
 * onto scale notes within ±12.
 */
#include "engine/dsp/ScaleTransposer.h"

#include <gtest/gtest.h>

#include <array>
#include <string>

namespace
{
// One expected table: the shift getSemitones must return for each pitch class, under the given
// key, mode and interval.
struct TransposerCase
{
    const char* name;
    int key;
    int mode;
    int steps;
    int below;
    std::array<int, 12> semitones; // C, C#, D, ... B
};

class ScaleTransposerTable : public ::testing::TestWithParam<TransposerCase>
{};
} // namespace

TEST_P (ScaleTransposerTable, SemitonesPerPitchClass)
{
    const auto& c = GetParam();
    ScaleTransposer t;
    t.setKey (c.key);
    t.setMode (c.mode);
    t.setInterval (c.steps, c.below);
    for (int pc = 0; pc < 12; ++pc)
        EXPECT_EQ (t.getSemitones (pc), c.semitones[static_cast<size_t> (pc)]) << "pitch class " << pc;
}

// Test names come from each case's name field. In CMajorTwoUp, C# (1) takes the third of C, which
// is E (4), so its shift is 4 − 1 = 3.
INSTANTIATE_TEST_SUITE_P (
    Intervals, ScaleTransposerTable,
    ::testing::Values (
        // Outside notes move down to the scale note below.
        TransposerCase { "CMajorUnison", 0, 0, 0, 0, { 0, -1, 0, -1, 0, 0, -1, 0, -1, 0, -1, 0 } },
        TransposerCase { "CMajorTwoUp", 0, 0, 2, 0, { 4, 3, 3, 4, 3, 4, 3, 4, 3, 3, 4, 3 } },
        TransposerCase { "CMajorTwoDown", 0, 0, 2, 1, { -3, -4, -3, -4, -4, -3, -4, -3, -4, -4, -3, -4 } },
        TransposerCase { "CMajorOctaveUp", 0, 0, 7, 0, { 12, 11, 12, 11, 12, 12, 11, 12, 11, 12, 11, 12 } },
        TransposerCase {
            "CMajorOctaveDown", 0, 0, 7, 1, { -12, -11, -12, -11, -12, -12, -11, -12, -11, -12, -11, -12 } },
        // D harmonic minor (D E F G A Bb C#): G# has neither candidate among the in-scale offsets
        // and the interval points up, so it takes the low one.
        TransposerCase { "DHarmonicMinorTwoUp", 2, 7, 2, 0, { 4, 3, 3, 4, 3, 4, 3, 3, 2, 4, 4, 3 } }),
    [] (const ::testing::TestParamInfo<TransposerCase>& p) { return std::string (p.param.name); });

TEST (ScaleTransposer, NoteNumbersWrapByOctave)
{
    ScaleTransposer t;
    t.setInterval (2, 0);
    // Only the pitch class counts: 13 and 61 both reduce to 1.
    EXPECT_EQ (t.getSemitones (61), t.getSemitones (1));
    EXPECT_EQ (t.getSemitones (13), t.getSemitones (1));
}

// Every key, every interval from 0 to 7 steps and both directions give the same table for mode 8
// as for mode 5.
TEST (ScaleTransposer, MelodicMinorEqualsAeolian)
{
    for (int key = 0; key < 12; ++key)
        for (int steps = 0; steps <= 7; ++steps)
            for (int below = 0; below <= 1; ++below)
            {
                ScaleTransposer melodic, aeolian;
                melodic.setKey (key);
                melodic.setMode (8);
                melodic.setInterval (steps, below);
                aeolian.setKey (key);
                aeolian.setMode (5);
                aeolian.setInterval (steps, below);
                for (int pc = 0; pc < 12; ++pc)
                    ASSERT_EQ (melodic.getSemitones (pc), aeolian.getSemitones (pc));
            }
}

// The key is fixed at 5 while every mode and interval is tried.
TEST (ScaleTransposer, InScaleNotesLandOnScaleNotes)
{
    for (int mode = 0; mode < ScaleDegrees::numModes; ++mode)
        for (int steps = 0; steps <= 7; ++steps)
            for (int below = 0; below <= 1; ++below)
            {
                ScaleTransposer t;
                t.setKey (5);
                t.setMode (mode);
                t.setInterval (steps, below);
                for (int pc = 0; pc < 12; ++pc)
                {
                    const int s = t.getSemitones (pc);
                    // No shift exceeds an octave either way, for any pitch class.
                    EXPECT_TRUE (s >= -12 && s <= 12);
                    if (t.contains (pc))
                    {
                        // Adding 24 keeps the modulo operand non-negative, because a shift is at
                        // least −12.
                        EXPECT_TRUE (t.contains ((pc + s + 24) % 12)) << "mode " << mode << " pc " << pc;
                    }
                }
            }
}
