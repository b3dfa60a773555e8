/*
 * Checks editorunits::sanitiseScale against stored scales: values from 0.5 to 4 pass through,
 * finite values outside that range are clamped into it, and zero, negatives, NaN and both
 * infinities fall back to 1. denorm_min is positive but tiny, so it is clamped up to 0.5 rather
 * than treated as zero.
 */
#include "editor/frame/EditorUnits.h"

#include <gtest/gtest.h>

#include <limits>

namespace
{
struct ScaleCase
{
    double stored;
    double expected;
};

class SanitiseScale : public ::testing::TestWithParam<ScaleCase>
{};

TEST_P (SanitiseScale, GivesAUsableScale)
{
    EXPECT_DOUBLE_EQ (editorunits::sanitiseScale (GetParam().stored), GetParam().expected);
}

// -0.0 compares equal to zero and gives 1 just as 0.0 does, while +infinity gives 1 rather than
// the upper clamp of 4.
INSTANTIATE_TEST_SUITE_P (StoredValues, SanitiseScale,
                          ::testing::Values (ScaleCase { 1.0, 1.0 }, ScaleCase { 1.4, 1.4 }, ScaleCase { 0.25, 0.5 },
                                             ScaleCase { 5.0, 4.0 }, ScaleCase { 0.5, 0.5 }, ScaleCase { 4.0, 4.0 },
                                             ScaleCase { 0.0, 1.0 }, ScaleCase { -2.0, 1.0 }, ScaleCase { -0.0, 1.0 },
                                             ScaleCase { std::numeric_limits<double>::quiet_NaN(), 1.0 },
                                             ScaleCase { std::numeric_limits<double>::infinity(), 1.0 },
                                             ScaleCase { -std::numeric_limits<double>::infinity(), 1.0 },
                                             ScaleCase { std::numeric_limits<double>::denorm_min(), 0.5 }));
} // namespace
