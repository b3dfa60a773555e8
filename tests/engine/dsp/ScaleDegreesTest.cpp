/*
 * Tests ScaleDegrees, which turns a key (pitch class 0–11) and a mode number into the pitch
 * classes of degrees 0 to 7. Degree 7 returns the key again, contains() checks a pitch class
 * against the scale, and degreeInterval() gives the signed semitone distance of a degree step up
 * or down.
 */
#include "engine/dsp/ScaleDegrees.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

TEST (ScaleDegrees, DefaultIsCMajor)
{
    ScaleDegrees s;
    const std::vector<int> expected { 0, 2, 4, 5, 7, 9, 11, 0 };
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ (s.degree (i), expected[static_cast<size_t> (i)]) << i;
    EXPECT_EQ (std::string (s.keyName()), "C");
    EXPECT_EQ (std::string (s.modeName()), "Major");
}

TEST (ScaleDegrees, DHarmonicMinor)
{
    ScaleDegrees s;
    s.setKey (2);
    // Mode 7 is named Harmonic Minor. Its raised seventh puts C# (1) in D's scale, while C (0) is
    // left out.
    s.setMode (7);
    const std::vector<int> expected { 2, 4, 5, 7, 9, 10, 1, 2 };
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ (s.degree (i), expected[static_cast<size_t> (i)]) << i;
    EXPECT_TRUE (s.contains (1));
    EXPECT_FALSE (s.contains (0));
    EXPECT_EQ (std::string (s.keyName()), "D");
    EXPECT_EQ (std::string (s.modeName()), "Harmonic Minor");
}

TEST (ScaleDegrees, EveryModeClosesTheOctave)
{
    // Degree 7 must wrap to the key itself for every one of the numModes × 12 combinations.
    for (int mode = 0; mode < ScaleDegrees::numModes; ++mode)
        for (int key = 0; key < 12; ++key)
        {
            ScaleDegrees s;
            s.setKey (key);
            s.setMode (mode);
            EXPECT_EQ (s.degree (7), key) << "mode " << mode << " key " << key;
        }
}

TEST (ScaleDegrees, DegreeIntervals)
{
    ScaleDegrees s;
    // The arguments are start degree, steps and a below flag. Downward results are negative: C
    // down to A is 9 − 12 = −3.
    EXPECT_EQ (s.degreeInterval (0, 2, 0), 4);  // C up a third: E
    EXPECT_EQ (s.degreeInterval (0, 2, 1), -3); // C down a third: A
    EXPECT_EQ (s.degreeInterval (6, 1, 0), 1);  // B up a step: C
    EXPECT_EQ (s.degreeInterval (3, 0, 1), 0);  // unison downwards is still 0
    // Seven steps is a full octave in either direction, from any start degree.
    EXPECT_EQ (s.degreeInterval (4, 7, 0), 12);
    EXPECT_EQ (s.degreeInterval (4, 7, 1), -12);
}
