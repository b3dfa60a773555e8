/*
 * Drives an EchoModule in the engine harness at 1 kHz, where a delay in milliseconds equals the
 * same number of samples, and checks its output against hand-computed echoes. The tests cover a
 * single delayed copy, repeats scaled by feedback, zero and negative delays, silence after a
 * reset, and the module's factory registration. EchoFixture wires the signal, the echo and a
 * constant feedback gain, then sets the delay with a value event before any rendering.
 */
#include "engine/ugens/EchoModule.h"

#include "tests/engine/EngineHarness.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

using namespace testing_modules;

namespace
{
constexpr int echoType = 20;

/** An echo at index 2 with a 200 ms ring at 1 kHz (one sample per millisecond), fed by a
    signal at 1 and a constant feedback gain at 3. */
struct EchoFixture
{
    EchoFixture (std::vector<float> signal, float feedback, float delayMs) : h (1000.0f)
    {
        input = h.addSignal (1, std::move (signal));
        echo = static_cast<EchoModule*> (h.add (echoType, 2));
        // The 200 ms maximum makes the ring 200 samples long at this rate, which is why a zero
        // delay brings the impulse back at sample 200.
        h.engine.applyModuleSetting (chain::output, 2, { settingMaxDelayMs, 200 });
        echo->setSampleRate (1000.0f);
        h.addSignal (3, { feedback }, TestSignal::Flags::constant);
        h.connect (1, 0, 2, 0);
        h.connect (3, 0, 2, 2);
        h.listenTo (2, 0);
        h.send (makeValueEvent (delayMs).toOutputChain (2));
    }

    EngineHarness h;
    TestSignal* input = nullptr;
    EchoModule* echo = nullptr;
};

std::vector<float> impulse (size_t n)
{
    std::vector<float> v (n, 0.0f);
    v[0] = 1.0f;
    return v;
}
} // namespace

TEST (EchoModule, WithoutFeedbackTheInputComesBackOnceAfterTheDelay)
{
    std::vector<float> input;
    for (int i = 0; i < 300; ++i)
        input.push_back (std::sin (0.1f * static_cast<float> (i)));
    EchoFixture f (input, 0.0f, 25.0f);
    const auto out = f.h.render (300, 64);
    for (size_t n = 0; n < out.size(); ++n)
        ASSERT_EQ (out[n], n < 25 ? 0.0f : input[n - 25]) << n;
}

TEST (EchoModule, FeedbackRepeatsTheEchoAtHalfTheLevel)
{
    EchoFixture f (impulse (400), 0.5f, 30.0f);
    const auto out = f.h.render (400);
    for (size_t n = 0; n < out.size(); ++n)
    {
        const bool repeat = n >= 30 && n % 30 == 0;
        // Each repeat is half the one before: sample 30 gives 0.5 to the power 0, which is 1,
        // sample 60 gives 0.5 and sample 90 gives 0.25.
        const float expected = repeat ? std::pow (0.5f, static_cast<float> (n / 30 - 1)) : 0.0f;
        ASSERT_FLOAT_EQ (out[n], expected) << n;
    }
}

TEST (EchoModule, ZeroDelayReturnsTheSampleWrittenOneTurnEarlier)
{
    EchoFixture f (impulse (500), 0.0f, 0.0f);
    const auto out = f.h.render (500);
    for (size_t n = 0; n < out.size(); ++n)
        ASSERT_EQ (out[n], n == 200 ? 1.0f : 0.0f) << n;
}

TEST (EchoModule, NegativeDelayActsAsZero)
{
    EchoFixture a (impulse (500), 0.0f, 0.0f), b (impulse (500), 0.0f, -80.0f);
    // The two renders must match exactly, so a delay of -80 behaves like a delay of 0.
    EXPECT_EQ (a.h.render (500), b.h.render (500));
}

TEST (EchoModule, SilentAfterResetUntilTheInputSounds)
{
    EchoFixture f (impulse (100), 0.5f, 10.0f);
    f.h.render (100);
    f.echo->reset();
    f.input->flags = TestSignal::Flags::zero;

    // With silent input after the reset, the output is flagged zero and the write position stays
    // at 0 over two blocks, so silence does not advance the ring.
    f.h.render (64);
    EXPECT_TRUE (f.echo->getOutput (0).zero);
    EXPECT_EQ (f.echo->getWritePosition(), 0);
    f.h.render (64);
    EXPECT_EQ (f.echo->getWritePosition(), 0);

    f.input->signal = impulse (64);
    f.input->position = 0;
    f.input->flags = TestSignal::Flags::perSample;
    // Once the impulse sounds, 64 writes move the position to 64, and the 10 ms echo appears at
    // out[10].
    const auto out = f.h.render (64);
    EXPECT_FALSE (f.echo->getOutput (0).zero);
    EXPECT_EQ (f.echo->getWritePosition(), 64);
    EXPECT_FLOAT_EQ (out[10], 1.0f);
}

TEST (EchoModule, RegisteredUnderItsTypeId)
{
    AudioEngine engine;
    const auto module = engine.getFactory().create (20);
    ASSERT_NE (dynamic_cast<EchoModule*> (module.get()), nullptr);
    // Type 20 is the id the fixture adds; the fixture feeds input 0 with the signal and input 2
    // with the feedback gain.
    EXPECT_EQ (module->getNumInputs(), 3);
    EXPECT_EQ (module->getNumOutputs(), 1);
    EXPECT_EQ (module->wantsBlockHooksFlag(), false);
    EXPECT_EQ (module->wantsSampleRateFlag(), true);
    EXPECT_FALSE (module->isAlwaysActive());
}
