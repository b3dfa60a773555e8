#include "engine/ugens/UGSmoother.h"
#include "engine/graph/VoiceManager.h"
#include "engine/simd/SimdLevel.h"
#include "engine/ugens/UGLevelMeter.h"

#include "tests/engine/ugens/UGTestSupport.h"

#include <cmath>
#include <cstring>

using namespace ugtest;
using testing_modules::EngineHarness;
using testing_modules::TestSignal;

namespace
{
struct SmoothRig
{
    EngineHarness h;
    TestSignal* source = nullptr;
    UGSmoother* smoother = nullptr;

    SmoothRig (std::vector<float> signal, Flags flags)
    {
        source = h.addSignal (1, std::move (signal), flags);
        smoother = addUG<UGSmoother> (h, 8, 2);
        h.connect (1, 0, 2, 0);
        h.listenTo (2, 0);
    }
};
} // namespace

TEST (UGSmoother, FirstSampleOfAStepAndTheOnePoleRecursion)
{
    SmoothRig r ({ 1.0f }, Flags::constant);
    const auto out = r.h.render (64);
    EXPECT_EQ (out[0], 0.075f + 1e-8f);
    float s = 0.0f;
    for (size_t i = 0; i < out.size(); ++i)
    {
        s = s + (1.0f - s) * 0.075f + 1e-8f;
        ASSERT_EQ (out[i], s) << "sample " << i;
    }
    EXPECT_EQ (flagsOf (r.smoother), noFlags);
}

TEST (UGSmoother, DecaysIntoAZeroOutputAndResumesFromItsState)
{
    SmoothRig r ({ 1.0f }, Flags::constant);
    r.h.render (256);
    r.source->flags = Flags::zero;

    int blocks = 0;
    while (! flagsOf (r.smoother).zero && blocks < 100)
    {
        r.h.render (256);
        ++blocks;
    }
    ASSERT_TRUE (flagsOf (r.smoother).zero);
    EXPECT_GT (blocks, 1);

    // The state kept decaying towards 1e-8 / 0.075 and stays there while the output is silent.
    r.source->flags = Flags::constant;
    r.source->signal = { 1.0f };
    r.source->position = 0;
    const float out = r.h.render (1)[0];
    EXPECT_GT (out, 0.075f);
    EXPECT_LT (out, 0.075f + 1e-5f);
}

TEST (UGSmoother, CoefficientsOfOneAndZero)
{
    {
        SmoothRig r ({ 0.3f, -0.6f, 0.9f }, Flags::changing);
        r.h.send (makeSmoothingEvent (1.0f).toOutputChain (2));
        const auto out = r.h.render (3);
        EXPECT_EQ (out, (std::vector<float> { 0.3f + 1e-8f, -0.6f + 1e-8f, 0.9f + 1e-8f }));
        EXPECT_EQ (flagsOf (r.smoother), changingFlags);
    }
    {
        SmoothRig r ({ 0.5f }, Flags::constant);
        r.h.send (makeSmoothingEvent (0.0f).toOutputChain (2));
        const auto out = r.h.render (3);
        EXPECT_EQ (out[0], 1e-8f);
        EXPECT_EQ (out[2], 1e-8f + 1e-8f + 1e-8f);
    }
}

TEST (UGSmoother, ResetClearsTheStateAndTickSkipsTheSilenceTest)
{
    SmoothRig r ({ 1.0f }, Flags::constant);
    r.h.render (64);
    r.h.engine.requestReset();
    EXPECT_EQ (r.h.render (1)[0], 0.075f + 1e-8f);

    r.h.engine.requestReset();
    r.source->flags = Flags::zero;
    r.h.render (4);
    ASSERT_TRUE (flagsOf (r.smoother).zero);
    EXPECT_EQ (tickSamples (r.smoother, 1)[0], 1e-8f);
}

TEST (UGSmoother, AConstantInputFollowsTheRecursionUntilAndAfterItSettles)
{
    // The constant-input kernel stops computing once a step leaves the state unchanged; each
    // sample must still be the recursion's, through the settling and long after, whatever the
    // coefficient, the value and the block size.
    uint32_t seed = 99u;
    const auto next = [&seed] {
        seed = seed * 1664525u + 1013904223u;
        return static_cast<float> (seed >> 8) / 16777216.0f;
    };
    for (float coefficient : { 1.0f, 0.5f, 0.075f, 0.02f, 0.005f, 0.0002f, 0.0f })
    {
        for (int trial = 0; trial < 4; ++trial)
        {
            SCOPED_TRACE (testing::Message() << "coefficient " << coefficient << " trial " << trial);
            // Signed zeros as well: the state must keep its sign bit too.
            const float random = (next() - 0.5f) * 2000.0f * next();
            const float value = trial == 0 ? 0.0f : (trial == 1 ? -0.0f : random);
            SmoothRig r ({ value }, Flags::constant);
            r.h.send (makeSmoothingEvent (coefficient).toOutputChain (2));
            float s = 0.0f;
            for (int block = 0; block < 200; ++block)
            {
                const int n = 1 + static_cast<int> (next() * 255.0f);
                const auto out = r.h.render (n);
                for (int i = 0; i < n; ++i)
                {
                    s = s + (value - s) * coefficient + 1e-8f;
                    ASSERT_EQ (std::memcmp (&out[static_cast<size_t> (i)], &s, sizeof s), 0)
                        << "block " << block << " sample " << i << ": " << out[static_cast<size_t> (i)] << " " << s;
                }
            }
        }
    }
}

namespace
{
/** Voice v: a signal at 2 into a smoother at 3 (its own coefficient), read by a level meter in
    the output chain that keeps it active; the smoother's output has a buffer of its own so that
    it can be read after the engine ran. */
struct SmootherVoices
{
    static constexpr int meterType = 1011;

    SmootherVoices (int numVoices, bool batching) : voices (numVoices)
    {
        engine.setVoiceManager (&voices);
        engine.registerModuleType (testing_modules::signalType,
                                   [] { return std::unique_ptr<Module> (new TestSignal()); });
        engine.registerModuleType (8, [] { return std::unique_ptr<Module> (new UGSmoother()); });
        engine.registerModuleType (meterType, [] { return std::unique_ptr<Module> (new UGLevelMeter()); });
        engine.setVoiceBatching (batching);
        engine.addUnsharedOutput (3, 0);
        engine.setSampleRate (44100.0f);

        for (int v = 0; v < numVoices; ++v)
        {
            // Per-sample noise for most, a held value for voice 1 and silence for voice 2 (whose
            // output decays into a zero output).
            std::vector<float> signal (3000);
            for (size_t i = 0; i < signal.size(); ++i)
                signal[i] = std::sin (0.01f * static_cast<float> (i) * static_cast<float> (v + 1)) +
                    0.1f * static_cast<float> ((i * 7919u + static_cast<size_t> (v) * 104729u) % 101u) / 101.0f;
            engine.addModule (testing_modules::signalType, v, 2);
            auto* s = static_cast<TestSignal*> (engine.getModule (v, 2));
            s->signal = v == 1 ? std::vector<float> { 0.7f } : signal;
            s->flags = v == 1 ? Flags::constant : (v == 2 ? Flags::zero : Flags::perSample);
            engine.addModule (8, v, 3);
            engine.addModule (meterType, chain::output, 100 + v);
            engine.connect (v, 2, 0, v, 3, 0);
            engine.connect (v, 3, 0, chain::output, 100 + v, 0);
            events.push_back (makeChainActiveEvent (true).toVoice (v, 0));
            events.push_back (EngineEvent (EngineEvent::smoothing)
                                  .toVoice (v, 3)
                                  .withFloat (0.002f + 0.01f * static_cast<float> (v)));
        }
        engine.start();
    }

    /** Every voice's smoother output over blocks of the given lengths, in turn. */
    std::vector<std::vector<float>> render (int blocks, std::vector<int> lengths = { 100 })
    {
        std::vector<std::vector<float>> out (static_cast<size_t> (voices.getNumVoices()));
        for (int b = 0; b < blocks; ++b)
        {
            const int n = lengths[static_cast<size_t> (b) % lengths.size()];
            engine.process (nullptr, nullptr, n, events.data(), static_cast<int> (events.size()), false);
            events.clear();
            for (int v = 0; v < voices.getNumVoices(); ++v)
            {
                const auto& port = engine.getModule (v, 3)->getOutput (0);
                for (int i = 0; i < n; ++i)
                    out[static_cast<size_t> (v)].push_back (port.zero ? 0.0f : port.buffer[port.constant ? 0 : i]);
            }
        }
        return out;
    }

    VoiceManager_Unmanaged voices;
    AudioEngine engine;
    std::vector<EngineEvent> events;
};
} // namespace

TEST (UGSmoother, SmoothersRunTogetherGiveWhatEachGivesAlone)
{
    // Up to forty voices: lanes of four, up to thirty-two side by side, then the rest; held and
    // silent inputs among them.
    for (int numVoices : { 2, 4, 10, 23, 40 })
    {
        SCOPED_TRACE (numVoices);
        SmootherVoices alone (numVoices, false), together (numVoices, true);
        const auto expected = alone.render (30);
        const auto result = together.render (30);
        for (size_t v = 0; v < expected.size(); ++v)
        {
            SCOPED_TRACE (v);
            ASSERT_EQ (std::memcmp (result[v].data(), expected[v].data(), expected[v].size() * sizeof (float)), 0);
            if (v == 2)
                EXPECT_EQ (expected[v][2999], 0.0f);
            else
                EXPECT_NE (expected[v][2999], 0.0f);
        }
    }
}

TEST (UGSmoother, EveryLaneKernelGivesWhatEachSmootherGivesAlone)
{
    // Groups of one to thirty-two per-sample smoothers (the held and the silent voice run
    // alone), in blocks whose lengths leave every remainder of a tile.
    for (const auto level : allSimdLevels)
    {
        ScopedSimdLevel scope (level);
        if (! scope.isExact())
            continue;
        for (int numVoices : { 3, 5, 6, 9, 10, 14, 18, 21, 22, 26, 30, 33, 34 })
        {
            SCOPED_TRACE (testing::Message() << simdLevelName (level) << " voices " << numVoices);
            const std::vector<int> lengths { 1, 7, 128, 3, 64, 13, 2, 100, 5, 31 };
            SmootherVoices alone (numVoices, false), together (numVoices, true);
            const auto expected = alone.render (25, lengths);
            const auto result = together.render (25, lengths);
            for (size_t v = 0; v < expected.size(); ++v)
            {
                SCOPED_TRACE (v);
                ASSERT_EQ (std::memcmp (result[v].data(), expected[v].data(), expected[v].size() * sizeof (float)), 0);
            }
        }
    }
}
