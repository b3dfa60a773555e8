/*
 * Tests the four-input adder's order of summation. With a mix of constant and per-sample inputs,
 * it expects the per-sample inputs summed in input order and the constant ones summed apart. The
 * constant sum is then added to the per-sample sum. With all inputs constant, or all per sample,
 * it expects one sum in input order. Other tests cover two connected inputs with ticks, all inputs
 * unconnected, and agreement across SIMD levels.
 */
#include "engine/ugens/UG4Add.h"

#include "tests/engine/ugens/UGTestSupport.h"

using namespace ugtest;
using testing_modules::EngineHarness;

namespace
{
constexpr int add4Type = 12;
} // namespace

TEST (UG4Add, EveryMixOfConstantAndPerSampleInputsSumsInTheKernelsOrder)
{
    // Inputs whose sums round differently in different orders, so the kernel's order shows.
    const float constants[4] = { 1e8f, 3.0f, -1e8f, 0.7f };
    // Blocks shorter and longer than one vector, with a partial last vector.
    for (int n : { 9, 37 })
        for (int mask = 0; mask < 16; ++mask)
        {
            SCOPED_TRACE (testing::Message() << "block of " << n << ", constant inputs mask " << mask);
            EngineHarness h;
            std::vector<std::vector<float>> signals;
            for (int i = 0; i < 4; ++i)
            {
                // Bit i of mask makes input i constant: mask 5 makes inputs 0 and 2 constant, and
                // mask 15 makes all four constant.
                const bool isConstant = (mask & (1 << i)) != 0;
                signals.push_back (isConstant ? std::vector<float> (static_cast<size_t> (n), constants[i])
                                              : makeSignal (n, [i, &constants] (int k) {
                                                    return constants[i] + static_cast<float> (k) * 0.5f;
                                                }));
                // A constant source gets its one value flagged constant. signals keeps a
                // full-length copy for computing the expected sums.
                h.addSignal (10 + i, isConstant ? std::vector<float> { constants[i] } : signals.back(),
                             isConstant ? Flags::constant : Flags::perSample);
            }
            auto* add = addUG<UG4Add> (h, add4Type, 2);
            for (int i = 0; i < 4; ++i)
                h.connect (10 + i, 0, 2, i);
            h.listenTo (2, 0);
            const auto out = h.render (n);

            // Only all four constant makes the output constant; any per-sample input leaves it
            // without flags.
            EXPECT_EQ (flagsOf (add), mask == 15 ? constantFlags : noFlags);
            for (size_t k = 0; k < static_cast<size_t> (n); ++k)
            {
                float constantSum = 0.0f, sum = 0.0f;
                bool firstC = true, firstV = true;
                for (size_t i = 0; i < 4; ++i)
                {
                    const float v = signals[i][k];
                    if (mask == 15 || (mask & (1 << i)) == 0)
                    {
                        sum = firstV ? v : sum + v;
                        firstV = false;
                    }
                    else
                    {
                        constantSum = firstC ? v : constantSum + v;
                        firstC = false;
                    }
                }
                // At sample 0 with mask 5, the constant sum is 1e8 + (−1e8) = 0 and the per-sample
                // sum is 3 + 0.7, so the total is 3.7. With mask 0 the float sum is ((1e8 + 3) −
                // 1e8) + 0.7 = 0.7, since 1e8 + 3 rounds back to 1e8.
                const float expected = (mask == 0 || mask == 15) ? sum : constantSum + sum;
                EXPECT_EQ (out[k], expected) << "sample " << k;
            }
        }
}

// Inputs 1 and 3 stay unconnected and add nothing. Blocks give a + b exactly, and ticks give a + b
// plus 1e-8.
TEST (UG4Add, OnlyInputsZeroAndTwoConnected)
{
    const auto a = makeSignal (6, [] (int k) { return static_cast<float> (k); });
    const auto b = makeSignal (6, [] (int k) { return 0.25f * static_cast<float> (k * k); });
    EngineHarness h;
    h.addSignal (10, a, Flags::changing);
    h.addSignal (12, b, Flags::changing);
    auto* add = addUG<UG4Add> (h, add4Type, 2);
    h.connect (10, 0, 2, 0);
    h.connect (12, 0, 2, 2);
    h.listenTo (2, 0);
    const auto out = h.render (6);
    EXPECT_EQ (flagsOf (add), changingFlags);
    for (size_t k = 0; k < 6; ++k)
        EXPECT_EQ (out[k], a[k] + b[k]);

    const auto ticked = tickSamples (add, 3);
    for (size_t k = 0; k < 3; ++k)
        EXPECT_FLOAT_EQ (ticked[k], a[k] + b[k] + 1e-8f);
}

TEST (UG4Add, AllUnconnectedIsZero)
{
    EngineHarness h;
    // With no input connected, the output is five zeros flagged zero.
    auto* add = addUG<UG4Add> (h, add4Type, 2);
    h.listenTo (2, 0);
    EXPECT_EQ (h.render (5), std::vector<float> (5, 0.0f));
    EXPECT_EQ (flagsOf (add), zeroFlags);
}

TEST (UG4Add, EverySimdLevelGivesTheScalarSums)
{
    // One input per sample and three constant ones (the kernel adds their sum then), and all four
    // per sample.
    for (const bool allChanging : { false, true })
    {
        SCOPED_TRACE (allChanging);
        expectEverySimdLevelGivesTheScalarBits ([allChanging] (EngineHarness& h) {
            addUG<UG4Add> (h, add4Type, 10);
            for (int i = 0; i < 4; ++i)
            {
                // Unless allChanging, only input 2 is per sample and the others are the constants
                // 0.375, 0.75 and 1.5. The adder sits at index 10 here, fed by sources 1 to 4.
                const bool changing = allChanging || i == 2;
                h.addSignal (1 + i,
                             changing ? edgyNoise (700, 5u + static_cast<unsigned> (i))
                                      : std::vector<float> { 0.375f * static_cast<float> (i + 1) },
                             changing ? Flags::perSample : Flags::constant);
                h.connect (1 + i, 0, 10, i);
            }
            h.listenTo (10, 0);
        });
    }
}
