#pragma once

#include "engine/simd/SimdLevel.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace satfilter_testing
{
/** Runs a test at each SIMD level this processor has, then restores the level. The kernels
    under test take the lane type the voice filter takes at the level: float at the scalar level
    (the reference itself), four lanes with SSE2, eight with AVX2, sixteen with AVX-512. */
class EveryLevel : public testing::TestWithParam<SimdLevel>
{
protected:
    void SetUp() override
    {
        if (! level.isExact())
            GTEST_SKIP() << "this processor lacks the instructions";
    }

    /** The vector width of the level's kernels. */
    int width() const noexcept
    {
        switch (GetParam())
        {
            case SimdLevel::scalar:
                return 1;
            case SimdLevel::sse2:
                return 4;
            case SimdLevel::avx2:
                return 8;
            case SimdLevel::avx512:
                return 16;
        }
        return 1;
    }

    ScopedSimdLevel level { GetParam() };
};

/** The rate the kernels' cases assume, its coefficient clamp and the tangent's factor. */
constexpr float rate = 44100.0f;
constexpr float highest = 0.499f * rate;
constexpr float piOverRate = 3.14159265f / rate;
/** What a buffer holds where a kernel must not write. */
constexpr float untouched = -12345.0f;

inline std::string levelName (const testing::TestParamInfo<SimdLevel>& info) { return simdLevelName (info.param); }

/** Equal to the bit: a NaN equals the same NaN, and 0 differs from -0. */
inline bool sameBits (float a, float b) noexcept { return std::memcmp (&a, &b, sizeof a) == 0; }
} // namespace satfilter_testing

#define SATFILTER_EVERY_LEVEL(Suite)                                                                                   \
 INSTANTIATE_TEST_SUITE_P (EveryLevel, Suite, testing::ValuesIn (allSimdLevels), satfilter_testing::levelName)
