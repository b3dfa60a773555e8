/*
 * Checks the balance module's gain law: left gain (1 − b²) × 4/3 and right gain (1 − (1 − b)²) ×
 * 4/3, for balance b. Each test feeds signals 1 and 2 as left and right and signal 3 as the
 * balance into inputs 0 to 2 of module 4, then reads both of its outputs. The law is checked with
 * a constant and a per-sample balance, under a mono-host message that passes the left input and
 * silences the right, and, over long random signals at each SIMD level, to the bit.
 */
#include "processor/modules/BalanceModule.h"
#include "engine/simd/SimdLevel.h"
#include "processor/modules/ProductModules.h"
#include "tests/processor/ProductHarness.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <string>
#include <vector>

using namespace testing_modules;

namespace
{
struct BalanceCase
{
    float balance;
    float gainLeft;
    float gainRight;
};

class BalanceModuleTest : public ::testing::TestWithParam<BalanceCase>
{
protected:
    EngineHarness harness;

    // The flags pick a constant or a per-sample balance signal, so both paths are held to the same
    // expected gains.
    void build (TestSignal::Flags balanceFlags)
    {
        registerModule<BalanceModule> (harness, productModule::balance);
        harness.addSignal (1, { 0.5f, -0.25f, 1.0f, 0.75f });
        harness.addSignal (2, { -1.0f, 0.5f, 0.25f, -0.5f });
        harness.addSignal (3, { GetParam().balance }, balanceFlags);
        harness.add (productModule::balance, 4);
        for (int i = 0; i < 3; ++i)
            harness.connect (i + 1, 0, 4, i);
        harness.listenTo (4, 0);
        harness.listenTo (4, 1);
    }

    void expectGains()
    {
        const auto out = harness.renderAll (4);
        const float left[] = { 0.5f, -0.25f, 1.0f, 0.75f };
        const float right[] = { -1.0f, 0.5f, 0.25f, -0.5f };
        for (size_t i = 0; i < 4; ++i)
        {
            // EXPECT_FLOAT_EQ allows a few units in the last place. Bit-exact comparison is left
            // to the long-block test.
            EXPECT_FLOAT_EQ (out[0][i], left[i] * GetParam().gainLeft) << i;
            EXPECT_FLOAT_EQ (out[1][i], right[i] * GetParam().gainRight) << i;
        }
    }
};

TEST_P (BalanceModuleTest, ConstantBalanceFollowsTheLaw)
{
    build (TestSignal::Flags::constant);
    expectGains();
}

TEST_P (BalanceModuleTest, ChangingBalanceFollowsTheLaw)
{
    build (TestSignal::Flags::perSample);
    expectGains();
}

// For example, b = 0.25 gives left (1 − 0.0625) × 4/3 = 1.25 and right (1 − 0.5625) × 4/3 ≈
// 0.5833.
INSTANTIATE_TEST_SUITE_P (Balances, BalanceModuleTest,
                          ::testing::Values (BalanceCase { 0.5f, 1.0f, 1.0f }, // centre passes both channels unchanged
                                             BalanceCase { 0.0f, 4.0f / 3.0f, 0.0f }, // full left
                                             BalanceCase { 1.0f, 0.0f, 4.0f / 3.0f }, // full right
                                             BalanceCase { 0.25f, 1.25f, 0.5833333f },
                                             BalanceCase { 0.75f, 0.5833333f, 1.25f }));

TEST (BalanceModuleMonoTest, MonoPassesTheLeftInputAndSilencesTheRight)
{
    EngineHarness harness;
    registerModule<BalanceModule> (harness, productModule::balance);
    // The four-value pattern appears twice, so the mono comparison below holds whether the second
    // render reads samples 0 to 3 or 4 to 7.
    harness.addSignal (1, { 0.5f, -0.25f, 1.0f, 0.75f, 0.5f, -0.25f, 1.0f, 0.75f });
    harness.addSignal (2, { 1.0f }, TestSignal::Flags::constant);
    harness.addSignal (3, { 0.1f }, TestSignal::Flags::constant);
    harness.add (productModule::balance, 4);
    for (int i = 0; i < 3; ++i)
        harness.connect (i + 1, 0, 4, i);
    harness.listenTo (4, 0);
    harness.listenTo (4, 1);

    // Stereo first, so that the right output's buffer holds sound.
    auto out = harness.renderAll (4);
    // The right output must hold sound before mono is set. The zero check after it then proves the
    // module writes the zeros itself, rather than the buffer already being empty. With right 1.0
    // and balance 0.1, the right gain is (1 − 0.81) × 4/3 ≈ 0.253.
    ASSERT_NE (out[1][0], 0.0f);

    harness.send (EngineEvent (productMessage::monoHost).toOutputChain (4).withInt (1));
    out = harness.renderAll (4);
    const float left[] = { 0.5f, -0.25f, 1.0f, 0.75f };
    for (size_t i = 0; i < 4; ++i)
    {
        // In mono the left output equals the input exactly, with no balance gain, even though the
        // balance is 0.1.
        EXPECT_EQ (out[0][i], left[i]);
        EXPECT_EQ (out[1][i], 0.0f);
    }
}

/** Runs a test at each SIMD level this processor has, then restores the level. */
class BalanceModuleLongBlockTest : public ::testing::TestWithParam<SimdLevel>
{
protected:
    void SetUp() override
    {
        // Skips rather than fails when the processor cannot run at the requested level.
        if (! level.isExact())
            GTEST_SKIP() << "this processor lacks the instructions";
    }

    ScopedSimdLevel level { GetParam() };
};

INSTANTIATE_TEST_SUITE_P (EveryLevel, BalanceModuleLongBlockTest, ::testing::ValuesIn (allSimdLevels),
                          [] (const auto& named) { return std::string (simdLevelName (named.param)); });

TEST_P (BalanceModuleLongBlockTest, EverySampleIsTheLawToTheBit)
{
    // Blocks of many lengths over long random signals, so that every sample position meets both
    // the vector path and the tail after it, with a constant and a changing balance, and mono.
    unsigned seed = 3;
    // A linear congruential generator whose top 24 bits, divided by 2^24, give values in [0, 1). A
    // fixed seed makes every run identical.
    const auto noise = [&seed] {
        seed = seed * 1664525u + 1013904223u;
        return static_cast<float> (seed >> 8) / 16777216.0f;
    };
    constexpr int total = 1000;
    std::vector<float> left (total), right (total), balance (total);
    for (int i = 0; i < total; ++i)
    {
        left[static_cast<size_t> (i)] = 2.0f * noise() - 1.0f;
        right[static_cast<size_t> (i)] = 2.0f * noise() - 1.0f;
        // Balances span [-0.1, 1.1), so values past both ends go through the same unclamped
        // formula as the expected values below.
        balance[static_cast<size_t> (i)] = 1.2f * noise() - 0.1f;
    }

    for (int mode = 0; mode < 3; ++mode)
    {
        SCOPED_TRACE (mode);
        const bool constantBalance = mode == 1;
        const bool mono = mode == 2;
        EngineHarness harness;
        registerModule<BalanceModule> (harness, productModule::balance);
        harness.addSignal (1, left);
        harness.addSignal (2, right);
        harness.addSignal (3, constantBalance ? std::vector<float> { 0.3f } : balance,
                           constantBalance ? TestSignal::Flags::constant : TestSignal::Flags::perSample);
        harness.add (productModule::balance, 4);
        for (int i = 0; i < 3; ++i)
            harness.connect (i + 1, 0, 4, i);
        harness.listenTo (4, 0);
        harness.listenTo (4, 1);
        if (mono)
            harness.send (EngineEvent (productMessage::monoHost).toOutputChain (4).withInt (1));

        // The lengths sum to 562, so the second cycle ends at a 76-sample block clipped by the
        // min. Many lengths are not multiples of common vector widths, so tails of every size
        // occur.
        const int blocks[] = { 1, 2, 3, 4, 5, 6, 7, 8, 9, 13, 15, 16, 17, 31, 33, 64, 128, 200 };
        int done = 0;
        for (size_t k = 0; done < total; ++k)
        {
            const int n = std::min (blocks[k % std::size (blocks)], total - done);
            const auto out = harness.renderAll (n);
            for (int i = 0; i < n; ++i)
            {
                const auto at = static_cast<size_t> (done + i);
                // A constant balance makes its two gains once.
                const float b = constantBalance ? 0.3f : balance[at];
                // 1.3333334f is the float nearest 4/3. The expected values repeat the module's law
                // in the same operation order, because ASSERT_EQ demands identical bits.
                const float gainLeft = (1.0f - 0.3f * 0.3f) * 1.3333334f;
                const float gainRight = (1.0f - (1.0f - 0.3f) * (1.0f - 0.3f)) * 1.3333334f;
                const float expectedLeft = mono ? left[at]
                    : constantBalance           ? left[at] * gainLeft
                                                : left[at] * (1.0f - b * b) * 1.3333334f;
                const float expectedRight = mono ? 0.0f
                    : constantBalance            ? right[at] * gainRight
                                                 : right[at] * (1.0f - (1.0f - b) * (1.0f - b)) * 1.3333334f;
                // ASSERT_EQ stops at the first mismatch and reports its absolute sample index.
                ASSERT_EQ (out[0][static_cast<size_t> (i)], expectedLeft) << at;
                ASSERT_EQ (out[1][static_cast<size_t> (i)], expectedRight) << at;
            }
            done += n;
        }
    }
}
} // namespace
