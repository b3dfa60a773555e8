#include "processor/modules/BalanceModule.h"
#include "processor/modules/ProductModules.h"
#include "tests/processor/ProductHarness.h"

#include <gtest/gtest.h>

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
    ASSERT_NE (out[1][0], 0.0f);

    harness.send (EngineEvent (productMessage::monoHost).toOutputChain (4).withInt (1));
    out = harness.renderAll (4);
    const float left[] = { 0.5f, -0.25f, 1.0f, 0.75f };
    for (size_t i = 0; i < 4; ++i)
    {
        EXPECT_EQ (out[0][i], left[i]);
        EXPECT_EQ (out[1][i], 0.0f);
    }
}
} // namespace
