/*
 * Tests the two-input multiplier's shortcuts and its vector path. A value event sent to the output
 * chain gives the gain used when input 1 is unconnected. A gain within 1e-6 of 1 copies input 0
 * bit for bit, and a gain within 1e-6 of 0 gives silence flagged zero. Other tests compare the
 * block product with the plain float product for lengths around a four-sample step. They also
 * cover a constant on either input, zero and constant flags, and every SIMD level.
 */
#include "engine/ugens/UG2Multiply.h"

#include "tests/engine/ugens/UGTestSupport.h"

using namespace ugtest;
using testing_modules::EngineHarness;

namespace
{
constexpr int multiplyType = 7;

// A sine of amplitude 1.7 stepping 0.37 radians per sample. Different phases give two inputs that
// differ sample by sample.
std::vector<float> wobble (int n, float phase)
{
    return makeSignal (n, [phase] (int i) { return std::sin (0.37f * static_cast<float> (i) + phase) * 1.7f; });
}
} // namespace

TEST (UG2Multiply, GainWithinOneMillionthOfOneCopiesAndTinyGainIsZero)
{
    const auto signal = wobble (16, 0.0f);
    struct Case
    {
        float gain;
        bool exactCopy;
        PortFlags flags;
    };
    // 1.0000005 is within 1e-6 of 1 and copies the input exactly. 0.0000005 is within 1e-6 of 0
    // and silences it. 0.5 scales every sample.
    const Case cases[] = {
        { 1.0000005f, true, changingFlags },
        { 0.0000005f, false, zeroFlags },
        { 0.5f, false, changingFlags },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.gain);
        EngineHarness h;
        h.addSignal (1, signal, Flags::changing);
        auto* mul = addUG<UG2Multiply> (h, multiplyType, 2);
        h.connect (1, 0, 2, 0);
        h.listenTo (2, 0);
        h.send (makeValueEvent (c.gain).toOutputChain (2));
        const auto out = h.render (16);
        EXPECT_EQ (flagsOf (mul), c.flags);
        for (size_t i = 0; i < out.size(); ++i)
        {
            // A copy must equal the source exactly rather than signal times gain, and a
            // zero-flagged result must be exactly 0.
            const float expected = c.exactCopy ? signal[i] : (c.flags.zero ? 0.0f : signal[i] * c.gain);
            EXPECT_EQ (out[i], expected) << "sample " << i;
        }
    }
}

TEST (UG2Multiply, VectorProductMatchesTheScalarProductForEveryLength)
{
    // Lengths around the four-sample step, including the scalar tail.
    for (int n : { 1, 2, 3, 4, 5, 7, 8, 13, 64, 255, 256 })
    {
        SCOPED_TRACE (n);
        const auto a = wobble (n, 0.0f);
        const auto b = wobble (n, 1.3f);
        EngineHarness h;
        h.addSignal (1, a, Flags::changing);
        h.addSignal (3, b, Flags::changing);
        auto* mul = addUG<UG2Multiply> (h, multiplyType, 2);
        h.connect (1, 0, 2, 0);
        h.connect (3, 0, 2, 1);
        h.listenTo (2, 0);
        const auto out = h.render (n);
        EXPECT_EQ (flagsOf (mul), changingFlags);
        for (size_t i = 0; i < out.size(); ++i)
            EXPECT_EQ (out[i], a[i] * b[i]) << "sample " << i;
    }
}

TEST (UG2Multiply, ConstantOperandScalesOrCopiesTheOtherInput)
{
    const auto signal = wobble (9, 0.4f);
    // A gain of 1.0 checks that a constant 1 on either input still yields the other input
    // unchanged, and 0.75 checks real scaling. The constant sits on input 0 and on input 1 in
    // turn.
    for (const float g : { 1.0f, 0.75f })
    {
        for (const bool constantFirst : { true, false })
        {
            SCOPED_TRACE (testing::Message()
                          << "gain " << g << (constantFirst ? ", input 0 constant" : ", input 1 constant"));
            EngineHarness h;
            // The constant input gets one sample flagged constant; the other input gets the full
            // signal flagged per sample.
            h.addSignal (1, constantFirst ? std::vector<float> { g } : signal,
                         constantFirst ? Flags::constant : Flags::perSample);
            h.addSignal (3, constantFirst ? signal : std::vector<float> { g },
                         constantFirst ? Flags::perSample : Flags::constant);
            addUG<UG2Multiply> (h, multiplyType, 2);
            h.connect (1, 0, 2, 0);
            h.connect (3, 0, 2, 1);
            h.listenTo (2, 0);
            const auto out = h.render (9);
            for (size_t i = 0; i < out.size(); ++i)
                EXPECT_EQ (out[i], signal[i] * g);
        }
    }
}

TEST (UG2Multiply, StatesAndTicks)
{
    // A constant 3 times a zero-flagged input: the block is four zeros flagged zero.
    EngineHarness h;
    h.addSignal (1, { 3.0f }, Flags::constant);
    h.addSignal (3, {}, Flags::zero);
    auto* mul = addUG<UG2Multiply> (h, multiplyType, 2);
    h.connect (1, 0, 2, 0);
    h.connect (3, 0, 2, 1);
    h.listenTo (2, 0);
    EXPECT_EQ (h.render (4), std::vector<float> (4, 0.0f));
    EXPECT_EQ (flagsOf (mul), zeroFlags);
    // A zero product of two connected inputs still ticks through the product and its offset.
    EXPECT_FLOAT_EQ (tickSamples (mul, 1)[0], 1e-8f);

    // A second harness: 3 × -0.5 gives -1.5 in every sample, flagged constant, and a tick gives
    // -1.5 plus 1e-8.
    EngineHarness k;
    k.addSignal (1, { 3.0f }, Flags::constant);
    k.addSignal (3, { -0.5f }, Flags::constant);
    auto* constantProduct = addUG<UG2Multiply> (k, multiplyType, 2);
    k.connect (1, 0, 2, 0);
    k.connect (3, 0, 2, 1);
    k.listenTo (2, 0);
    EXPECT_EQ (k.render (4), std::vector<float> (4, -1.5f));
    EXPECT_EQ (flagsOf (constantProduct), constantFlags);
    EXPECT_FLOAT_EQ (tickSamples (constantProduct, 1)[0], -1.5f + 1e-8f);
}

TEST (UG2Multiply, EverySimdLevelGivesTheScalarProducts)
{
    // Both inputs per sample, and either one constant (the kernel scales by a constant then).
    for (const auto& flags :
         { std::pair { Flags::perSample, Flags::perSample }, std::pair { Flags::constant, Flags::perSample },
           std::pair { Flags::perSample, Flags::constant } })
    {
        SCOPED_TRACE (testing::Message() << static_cast<int> (flags.first) << " * " << static_cast<int> (flags.second));
        // Seeds 3 and 4 give the two inputs 700 samples of differing noise.
        expectEverySimdLevelGivesTheScalarBits ([flags] (EngineHarness& h) {
            h.addSignal (1, edgyNoise (700, 3), flags.first);
            h.addSignal (3, edgyNoise (700, 4), flags.second);
            addUG<UG2Multiply> (h, multiplyType, 2);
            h.connect (1, 0, 2, 0);
            h.connect (3, 0, 2, 1);
            h.listenTo (2, 0);
        });
    }
}
