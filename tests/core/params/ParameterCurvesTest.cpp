/*
 * Tests the free functions that turn a normalised value in 0..1 into a real value over a range and
 * back for each curve shape. It also covers the index arithmetic of choice curves and the names
 * stored for each curve. Each parameterised case pairs a forward function with its inverse, so one
 * test checks a sample point both ways plus both range ends.
 */
#include "core/params/ParameterCurves.h"

#include <gtest/gtest.h>

#include <cmath>

struct CurveCase
{
    const char* name;
    // Arguments are the input value, then min, then max, in the same order for both directions.
    float (*toReal) (float, float, float);
    float (*toNormalised) (float, float, float);
    float min, max, x, real;
};

class CurveTest : public ::testing::TestWithParam<CurveCase>
{};

TEST_P (CurveTest, MapsAndMapsBack)
{
    const auto& c = GetParam();
    // The tolerance mixes a relative and an absolute term, because real values here run from −70
    // up to 2000.
    EXPECT_NEAR (c.toReal (c.x, c.min, c.max), c.real, std::abs (c.real) * 1e-6 + 1e-6);
    EXPECT_NEAR (c.toNormalised (c.real, c.min, c.max), c.x, 1e-6);
    EXPECT_FLOAT_EQ (c.toReal (0.0f, c.min, c.max), c.min);
    EXPECT_FLOAT_EQ (c.toReal (1.0f, c.min, c.max), c.max);
}

INSTANTIATE_TEST_SUITE_P (
    Curves, CurveTest,
    ::testing::Values (CurveCase { "linear", normalisedToLinear, linearToNormalised, 0, 2000, 0.5f, 1000 },
                       CurveCase { "linear dB", normalisedToLinear, linearToNormalised, -70, 18, 0.75f, -4 },
                       CurveCase { "squared", normalisedToSquared, squaredToNormalised, 0, 100, 0.5f, 25 },
                       CurveCase { "squared offset", normalisedToSquared, squaredToNormalised, 20, 120, 0.3f, 29 },
                       CurveCase { "squareroot", normalisedToSquareRoot, squareRootToNormalised, 0, 100, 0.25f, 50 },
                       CurveCase { "cubed", normalisedToCubed, cubedToNormalised, 0, 1000, 0.5f, 125 },
                       CurveCase { "cuberoot", normalisedToCubeRoot, cubeRootToNormalised, 0, 1000, 0.125f, 500 }),
    [] (const ::testing::TestParamInfo<CurveCase>& param) {
        // Google Test suffixes may only hold letters, digits and underscores, so blanks in the
        // case names become underscores.
        std::string n = param.param.name;
        for (auto& ch : n)
            if (ch == ' ')
                ch = '_';
        return n;
    });

TEST (ChoiceCurve, IndexFromNormalised)
{
    struct Case
    {
        float x;
        int maxIndex, expected;
    };
    // The index follows x × (maxIndex + 1) truncated. For five choices, 0.15 × 5 = 0.75 gives 0,
    // 0.2 × 5 = 1 gives 1 and 0.99 × 5 = 4.95 gives 4. Likewise (1/3) × 4 gives 1 and 0.5 × 2
    // gives 1.
    const Case cases[] = { { 0.0f, 4, 0 },  { 0.1f, 4, 0 },  { 0.15f, 4, 0 },       { 0.2f, 4, 1 },
                           { 0.99f, 4, 4 }, { 1.0f, 4, 4 }, // (N + 1) * 1 would be N + 1: held at N
                           { 0.5f, 1, 1 },  { 0.49f, 1, 0 }, { 1.0f / 3.0f, 3, 1 }, { 0.0f, 0, 0 } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << c.x << " of " << c.maxIndex);
        EXPECT_EQ (normalisedToIndex (c.x, c.maxIndex), c.expected);
        // The fractional 0.7 on max must not change the index, so the choice curve gives the same
        // result as normalisedToIndex.
        EXPECT_FLOAT_EQ (normalisedToReal (ParameterCurve::choice, c.x, 0.0f, static_cast<float> (c.maxIndex) + 0.7f),
                         static_cast<float> (c.expected)); // max truncated to an integer
    }
    // The inverse maps index k to k / maxIndex, here 1 / 3.
    EXPECT_FLOAT_EQ (indexToNormalised (1, 3), 1.0f / 3.0f);
    EXPECT_FALSE (normalisedToBool (0.49f, 1));
    EXPECT_TRUE (normalisedToBool (0.5f, 1));
}

TEST (ChoiceCurve, EveryChoiceRoundTrips)
{
    // Every index of every choice count from 2 to 20 must survive index → normalised → index.
    for (int n = 2; n <= 20; ++n)
        for (int k = 0; k < n; ++k)
            EXPECT_EQ (normalisedToIndex (indexToNormalised (k, n - 1), n - 1), k) << k << " of " << n;
}

TEST (ChoiceCurve, NotANumberNeverIndexesOutsideTheChoices)
{
    // Only the range 0..4 is required for NaN, not any particular index.
    const auto i = normalisedToIndex (std::nanf (""), 4);
    EXPECT_GE (i, 0);
    EXPECT_LE (i, 4);
}

TEST (CurveNames, MatchTheStoredCodes)
{
    EXPECT_STREQ (getCurveName (ParameterCurve::null), "null");
    EXPECT_STREQ (getCurveName (ParameterCurve::squareRoot), "squareroot");
    EXPECT_STREQ (getCurveName (ParameterCurve::cubeRoot), "cuberoot");
    EXPECT_STREQ (getCurveName (ParameterCurve::choice), "enum");
    // 7 names no enumerator and yields the empty string. The null curve maps any input to 0.
    EXPECT_STREQ (getCurveName (static_cast<ParameterCurve> (7)), "");
    EXPECT_EQ (normalisedToReal (ParameterCurve::null, 0.7f, 1.0f, 2.0f), 0.0f);
}
