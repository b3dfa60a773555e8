/*
 * Checks how the SIMD level is chosen and switched. startSimdLevel turns an environment value and
 * the processor's level into the start level: the processor's level when the value names no level,
 * and never a level above the processor's. Level names must parse back to their levels, and the
 * process's active level must follow the same rule applied to PELLIN_SIMD_LEVEL. ScopedSimdLevel
 * sets the active level for its lifetime, nests, and restores the level it found when it ends.
 */
#include "engine/simd/SimdLevel.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstdlib>
#include <ostream>
#include <string>

namespace
{
struct StartCase
{
    const char* value; // of PELLIN_SIMD_LEVEL; null when unset
    SimdLevel cpu;
    SimdLevel expected;
};

// Google Test finds this through argument-dependent lookup, so a failing case shows its quoted
// value, or "unset", and the processor's level rather than raw bytes.
void PrintTo (const StartCase& c, std::ostream* os)
{
    *os << (c.value == nullptr ? "unset" : "\"" + std::string (c.value) + "\"") << " on " << simdLevelName (c.cpu);
}

class SimdStartLevelTest : public ::testing::TestWithParam<StartCase>
{};

TEST_P (SimdStartLevelTest, NamesALevelClampedToTheProcessors)
{
    const auto& c = GetParam();
    EXPECT_EQ (startSimdLevel (c.value, c.cpu), c.expected);
}

// The cases cover an unset value, each level named at or below the processor's, levels named above
// it, which come down to the processor's, and values that parse to no level: empty, upper case, a
// trailing space, a name of no level and a digit.
INSTANTIATE_TEST_SUITE_P (
    EnvironmentValues, SimdStartLevelTest,
    ::testing::Values (StartCase { nullptr, SimdLevel::avx512, SimdLevel::avx512 }, // unset: the processor's
                       StartCase { "scalar", SimdLevel::avx512, SimdLevel::scalar },
                       StartCase { "sse2", SimdLevel::avx512, SimdLevel::sse2 },
                       StartCase { "avx2", SimdLevel::avx512, SimdLevel::avx2 },
                       StartCase { "avx512", SimdLevel::avx512, SimdLevel::avx512 },
                       StartCase { "avx512", SimdLevel::avx2, SimdLevel::avx2 }, // above the processor
                       StartCase { "avx2", SimdLevel::sse2, SimdLevel::sse2 },
                       StartCase { "sse2", SimdLevel::scalar, SimdLevel::scalar },
                       StartCase { "", SimdLevel::avx2, SimdLevel::avx2 }, // bad values keep the default
                       StartCase { "AVX2", SimdLevel::avx512, SimdLevel::avx512 },
                       StartCase { "avx", SimdLevel::avx512, SimdLevel::avx512 },
                       StartCase { "avx2 ", SimdLevel::avx512, SimdLevel::avx512 },
                       StartCase { "sse4.1", SimdLevel::avx2, SimdLevel::avx2 },
                       StartCase { "3", SimdLevel::avx512, SimdLevel::avx512 }),
    [] (const auto& named) {
        // Test names may hold only letters, digits and underscores, so any other character becomes
        // an underscore; case 12, "sse4.1", becomes "12_sse4_1_on_" followed by the processor
        // level's name.
        std::string value = named.param.value == nullptr ? "unset" : named.param.value;
        for (auto& c : value)
            c = std::isalnum (static_cast<unsigned char> (c)) ? c : '_';
        return std::to_string (named.index) + "_" + value + "_on_" + simdLevelName (named.param.cpu);
    });

TEST (SimdLevelTest, NamesRoundTrip)
{
    for (const auto level : allSimdLevels)
    {
        SCOPED_TRACE (simdLevelName (level));
        EXPECT_EQ (parseSimdLevel (simdLevelName (level)), level);
    }
}

TEST (SimdLevelTest, ProcessStartsAtTheEnvironmentsLevel)
{
    // Holds however the test is run, with PELLIN_SIMD_LEVEL set or not; ctest also runs it with
    // a level named and with a value that names none.
    const char* value = std::getenv ("PELLIN_SIMD_LEVEL");
    const auto named = parseSimdLevel (value == nullptr ? "" : value);
    // A parsed level is expected only when it lies below the processor's; equal, higher, unset or
    // unparseable values all expect the processor's level.
    const auto expected = named.has_value() && *named < cpuSimdLevel() ? *named : cpuSimdLevel();
    EXPECT_EQ (activeSimdLevel(), expected) << "PELLIN_SIMD_LEVEL=" << (value == nullptr ? "(unset)" : value);
}

TEST (SimdLevelTest, ScopedLevelIsActiveAndRestored)
{
    const auto before = activeSimdLevel();
    for (const auto level : allSimdLevels)
    {
        SCOPED_TRACE (simdLevelName (level));
        {
            ScopedSimdLevel scope (level);
            // isExact holds just when the processor can run the requested level; otherwise the
            // processor's own level is active, e.g. asking for avx512 on an avx2 processor leaves
            // avx2 active.
            EXPECT_EQ (scope.isExact(), level <= cpuSimdLevel());
            EXPECT_EQ (activeSimdLevel(), scope.isExact() ? level : cpuSimdLevel());
            {
                ScopedSimdLevel inner (SimdLevel::scalar);
                EXPECT_EQ (activeSimdLevel(), SimdLevel::scalar);
            }
            // When the inner scope ends, the outer scope's level must be back, not the level the
            // process started at.
            EXPECT_EQ (activeSimdLevel(), scope.isExact() ? level : cpuSimdLevel());
        }
        // Each pass of the loop starts from the level that was active before the test.
        EXPECT_EQ (activeSimdLevel(), before);
    }
}
} // namespace
