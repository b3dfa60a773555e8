#include "core/util/NumberText.h"

#include <gtest/gtest.h>

struct FormatCase
{
    float value;
    int decimals;
    const char* expected;
};

class FormatNumberTest : public ::testing::TestWithParam<FormatCase>
{};

TEST_P (FormatNumberTest, RoundsHalfAwayFromZeroWithoutMinusZero)
{
    const auto& c = GetParam();
    EXPECT_EQ (formatNumber (c.value, c.decimals), juce::String (c.expected));
}

INSTANTIATE_TEST_SUITE_P (
    Cases, FormatNumberTest,
    ::testing::Values (FormatCase { 2.345f, 2, "2.35" },
                       FormatCase { 0.125f, 2, "0.13" }, // the scaled 12.5 is exact and rounds away from zero
                       FormatCase { -0.125f, 2, "-0.13" },
                       FormatCase { -0.004f, 2, "0.00" }, // rounds to minus zero, printed without the sign
                       FormatCase { -0.0001f, 3, "0.000" }, FormatCase { -0.0f, 1, "0.0" },
                       FormatCase { 1000.5f, 0, "1001" }, FormatCase { -2.5f, 0, "-3" },
                       FormatCase { 1000.0f, 2, "1000.00" }, FormatCase { 0.5f, 0, "1" },
                       FormatCase { -70.0f, 1, "-70.0" }));

TEST (FormatFiveDecimals, TrimsTrailingZerosAndPoint)
{
    const std::pair<float, const char*> cases[] = {
        { 2.5f, "2.5" }, { 3.0f, "3" }, { 0.123456f, "0.12346" }, { -0.000001f, "0" }, { 100.0f, "100" }
    };
    for (const auto& [value, expected] : cases)
    {
        SCOPED_TRACE (expected);
        EXPECT_EQ (formatFiveDecimals (value), juce::String (expected));
    }
}

TEST (FormatFixed, TrimsOnlyAfterADecimalPoint)
{
    EXPECT_EQ (formatFixed (2.5, 3), "2.5");
    EXPECT_EQ (formatFixed (100.0, 0), "100"); // no point: the zeros of the integer part stay
    EXPECT_EQ (formatFixed (100.0, 2), "100");
    EXPECT_EQ (formatFixed (0.125, 2), "0.12"); // printed by the stream, halves to even in binary
}
