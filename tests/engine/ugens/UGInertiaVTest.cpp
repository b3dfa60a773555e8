/*
 * Tests the glide unit, type id 1, which moves its output in a straight line from its current
 * value to the target set by value events. Rise time applies going up and fall time going down, in
 * milliseconds; at 48 kHz, 10 ms is 480 samples. The sample that carries an event still holds the
 * old value. The first block after construction jumps straight to the target, and the jump-first
 * event chooses whether a reset jumps too. The last two tests run two-voice engines with and
 * without voice batching and require identical output, checking that a glide holding its target is
 * marked steady only under batching.
 */
#include "engine/ugens/UGInertiaV.h"

#include "engine/graph/AudioEngine.h"
#include "engine/graph/VoiceManager.h"

#include "tests/engine/TestModules.h"
#include "tests/engine/ugens/UGTestSupport.h"

#include <utility>
#include <vector>

using namespace ugtest;
using testing_modules::EngineHarness;

namespace
{
struct GlideRig
{
    EngineHarness h { 48000.0f };
    UGInertiaV* glide = nullptr;

    GlideRig()
    {
        glide = addUG<UGInertiaV> (h, 1, 2);
        h.listenTo (2, 0);
        // The first block after construction always jumps; get past it.
        EXPECT_EQ (h.render (16), std::vector<float> (16, 0.0f));
        EXPECT_EQ (flagsOf (glide), zeroFlags);
    }

    // Every glide event in these tests goes to the output chain's index 2.
    void send (EngineEvent e) { h.send (e.toOutputChain (2)); }
};
} // namespace

TEST (UGInertiaV, RisesLinearlyOverTheRiseTimeAndLandsExactly)
{
    GlideRig r;
    r.send (makeRiseTimeEvent (10.0f));
    r.send (makeValueEvent (1.0f));
    // One 512-sample sub-block. out[i] = i/480 while rising, so out[240] = 0.5. Float accumulation
    // may land the target at sample 480 or 481, and no flags are set while gliding.
    const auto out = r.h.render (512, 512);
    EXPECT_EQ (flagsOf (r.glide), noFlags);
    EXPECT_EQ (out[0], 0.0f) << "the first sample after the event carries the old value";
    EXPECT_FLOAT_EQ (out[1], 1.0f / 480.0f);
    EXPECT_NEAR (out[240], 0.5f, 1e-5f);
    size_t landed = 0;
    while (landed < out.size() && out[landed] != 1.0f)
        ++landed;
    EXPECT_TRUE (landed == 480 || landed == 481) << "landed at " << landed;
    for (size_t i = landed; i < out.size(); ++i)
        ASSERT_EQ (out[i], 1.0f);

    EXPECT_EQ (r.h.render (8), std::vector<float> (8, 1.0f));
    // Once landed, a later block reports constant flags.
    EXPECT_EQ (flagsOf (r.glide), constantFlags);
}

TEST (UGInertiaV, ANewValueDuringAGlideTakesTheFullTimeAgain)
{
    GlideRig r;
    r.send (makeFallTimeEvent (10.0f));
    r.send (makeValueEvent (-1.0f));
    const auto first = r.h.render (240);
    // After 240 samples, out[239] = −239/480. One more step gives −240/480 = −0.5, the value held
    // on the sample that carries the new event.
    const float reached = first.back() - 1.0f / 480.0f;
    r.send (makeValueEvent (-2.0f));
    const auto second = r.h.render (4);
    EXPECT_FLOAT_EQ (second[0], reached);
    // The new step is (−2 − (−0.5))/480, so the remaining 1.5 is covered over the full 480 samples
    // again.
    EXPECT_NEAR (second[1] - second[0], (-2.0f - reached) / 480.0f, 1e-6f);
}

TEST (UGInertiaV, AZeroTimeReachesTheTargetOnTheSecondSample)
{
    // Zero, a tiny positive and a tiny negative time all act as no glide: the old value on the
    // event's sample, the target from the next.
    for (const float t : { 0.0f, 1e-6f, -1e-7f })
    {
        SCOPED_TRACE (t);
        GlideRig r;
        r.send (makeRiseTimeEvent (t));
        r.send (makeValueEvent (0.7f));
        const auto out = r.h.render (4);
        EXPECT_EQ (out, (std::vector<float> { 0.0f, 0.7f, 0.7f, 0.7f }));
    }
}

TEST (UGInertiaV, AtTargetTheOutputIsConstantOrZero)
{
    GlideRig r;
    // A zero target gives zero flags.
    r.send (makeValueEvent (0.0f));
    r.h.render (4);
    EXPECT_EQ (flagsOf (r.glide), zeroFlags);

    r.send (makeRiseTimeEvent (0.0f));
    r.send (makeValueEvent (0.5f));
    r.h.render (4);
    r.send (makeValueEvent (0.5f));
    // Sending the same 0.5 again with a rise time of 0 keeps the output at 0.5 and gives constant
    // flags.
    EXPECT_EQ (r.h.render (4), std::vector<float> (4, 0.5f));
    EXPECT_EQ (flagsOf (r.glide), constantFlags);

    r.send (makeFallTimeEvent (0.0f));
    // Falling from 0.5 to 5e-7 with no fall time still ends with zero flags.
    r.send (makeValueEvent (5e-7f));
    r.h.render (4);
    r.h.render (4);
    EXPECT_EQ (flagsOf (r.glide), zeroFlags);
}

TEST (UGInertiaV, ResetJumpsToTheTargetOnlyWithJumpFirst)
{
    for (const bool jump : { true, false })
    {
        SCOPED_TRACE (jump);
        GlideRig r;
        r.send (makeJumpFirstEvent (jump));
        // 100 ms is 4800 samples, so 100 samples cover only about 2% of the glide.
        r.send (makeRiseTimeEvent (100.0f));
        r.send (makeValueEvent (1.0f));
        const auto before = r.h.render (100);
        r.h.engine.requestReset();
        const auto after = r.h.render (4);
        if (jump)
        {
            EXPECT_EQ (after, std::vector<float> (4, 1.0f));
        }
        else
        {
            // Without jump-first, the reset leaves the glide running one step of 1/4800 on from
            // where it stopped, still far below the target.
            EXPECT_NEAR (after[0], before.back() + 1.0f / 4800.0f, 1e-6f);
            EXPECT_LT (after[3], 0.1f);
        }
    }
}

TEST (UGInertiaV, TheFirstBlockJumpsWhateverJumpFirstSays)
{
    EngineHarness h (48000.0f);
    auto* glide = addUG<UGInertiaV> (h, 1, 2);
    h.listenTo (2, 0);
    h.send (makeJumpFirstEvent (false).toOutputChain (2));
    h.send (makeRiseTimeEvent (100.0f).toOutputChain (2));
    h.send (makeValueEvent (0.3f).toOutputChain (2));
    // Even with jump-first off and a 100 ms rise, the first block outputs the target 0.3 and
    // reports constant flags.
    EXPECT_EQ (h.render (4), std::vector<float> (4, 0.3f));
    EXPECT_EQ (flagsOf (glide), constantFlags);
}

namespace
{
/** One output's samples of n samples of processing with the given events. */
std::vector<float> renderOutput (AudioEngine& engine, std::vector<EngineEvent> events, int n)
{
    // Renders n samples through one output channel with no input buffers, applying the given
    // events.
    std::vector<float> result (static_cast<size_t> (n));
    float* outs[1] = { result.data() };
    engine.process (nullptr, outs, n, events.data(), static_cast<int> (events.size()), false);
    return result;
}

/** Two voices, each a glide (3) through a gain (8); the output chain adds voice 0's gain and
    voice 1's glide itself (1). With voice batching the glides' buffers are their own, so a glide
    at its target holds still and is skipped; without, it runs every sub-block. */
struct TwoVoiceGlides
{
    // Each voice has a glide at 3 feeding a gain at 8. The output chain's adder at 1 sums voice
    // 0's gain and voice 1's glide. With targets 0.5 and −0.25 the output is 0.25, so the gain
    // passes its input as it is.
    explicit TwoVoiceGlides (bool batching)
    {
        engine.setVoiceManager (&voices);
        testing_modules::registerTestModules (engine);
        engine.setVoiceBatching (batching);
        engine.setSampleRate (48000.0f);
        for (int v = 0; v < 2; ++v)
        {
            engine.addModule (1, v, 3); // the glide's type id
            engine.addModule (testing_modules::gainType, v, 8);
            engine.connect (v, 3, 0, v, 8, 0);
        }
        engine.addModule (testing_modules::adderType, chain::output, 1);
        engine.connect (0, 8, 0, chain::output, 1, 0);
        engine.connect (1, 3, 0, chain::output, 1, 1);
        engine.setNumOutputs (1);
        engine.routeOutput (0, 1, 0);
        engine.setOutputEnabled (0, true);
        engine.start();
    }

    std::vector<float> render (std::vector<EngineEvent> events, int n)
    {
        return renderOutput (engine, std::move (events), n);
    }

    // Whether voice v's glide reports itself steady, which with batching means it is skipped.
    bool steady (int v) const { return engine.getModule (v, 3)->isSteady(); }

    VoiceManager_Unmanaged voices { 2 };
    AudioEngine engine;
};
} // namespace

TEST (UGInertiaV, AGlideHeldAtItsTargetIsSkippedAndGivesWhatRunningItGives)
{
    TwoVoiceGlides skipping (true), running (false);
    // Sends the same events to both engines and requires equal samples. It returns the
    // non-batching engine's output as the reference.
    const auto both = [&] (std::vector<EngineEvent> events, int n, const char* step) {
        SCOPED_TRACE (step);
        const auto expected = running.render (events, n);
        EXPECT_EQ (skipping.render (events, n), expected);
        return expected;
    };
    const auto glide = [] (int v, EngineEvent e) { return e.toVoice (v, 3); };

    // Both voice chains are switched on, and voice 0 gets a rise of 1 ms (48 samples) and a fall
    // of 2 ms. This first block jumps to both targets.
    both ({ makeChainActiveEvent (true).toVoice (0, 0), makeChainActiveEvent (true).toVoice (1, 0),
            glide (0, makeRiseTimeEvent (1.0f)), glide (0, makeFallTimeEvent (2.0f)), glide (0, makeValueEvent (0.5f)),
            glide (1, makeValueEvent (-0.25f)) },
          64, "first targets");
    auto out = both ({}, 64, "held");
    EXPECT_EQ (out, std::vector<float> (64, 0.25f));
    EXPECT_TRUE (skipping.steady (0) && skipping.steady (1));
    EXPECT_FALSE (running.steady (0) || running.steady (1)) << "shared buffers never hold still";

    // A new target glides (over 48 samples) from the sample after the event, then holds again.
    out = both ({ glide (0, makeValueEvent (1.5f)).atTime (10) }, 64, "rising");
    EXPECT_FALSE (skipping.steady (0));
    EXPECT_TRUE (skipping.steady (1));
    // out[10] carries the event and still holds 0.25. The 48-sample rise then ends within the
    // following blocks, giving 1.5 − 0.25 = 1.25.
    EXPECT_EQ (out[10], 0.25f);
    EXPECT_GT (out[30], 0.25f);
    for (int b = 0; b < 3; ++b)
        both ({}, 64, "landing");
    EXPECT_EQ (both ({}, 64, "landed"), std::vector<float> (64, 1.25f));
    EXPECT_TRUE (skipping.steady (0));

    // A reset jumps to the target again; cleared outputs are written again; a zero target holds
    // still as silence; a voice switched off and on starts over.
    skipping.engine.requestReset();
    running.engine.requestReset();
    both ({}, 64, "reset");
    both ({ glide (1, makeClearOutputsEvent()) }, 64, "cleared");
    EXPECT_EQ (both ({}, 64, "after clearing"), std::vector<float> (64, 1.25f));
    both ({ glide (1, makeJumpFirstEvent (false)), glide (1, makeValueEvent (0.0f)) }, 64, "to zero");
    // Voice 0 at 1.5 plus voice 1 at 0 gives 1.5, and a zero target still counts as steady.
    EXPECT_EQ (both ({}, 64, "zero held"), std::vector<float> (64, 1.5f));
    EXPECT_TRUE (skipping.steady (1));
    both ({ makeChainActiveEvent (false).toVoice (1, 0) }, 64, "voice 1 off");
    EXPECT_FALSE (skipping.steady (1));
    both ({ makeChainActiveEvent (true).toVoice (1, 0), glide (1, makeValueEvent (2.0f)) }, 64, "voice 1 on");
    // After voice 1 is switched back on, its new target of 2.0 is reached within the block, so the
    // held sum is 1.5 + 2.0 = 3.5.
    EXPECT_EQ (both ({}, 64, "voice 1 held"), std::vector<float> (64, 3.5f));
    EXPECT_TRUE (skipping.steady (1));
}

TEST (UGInertiaV, AGlideInAVoiceThatAFadeEndsRunsAsIfNeverSkipped)
{
    // Voice 0: a glide (2) through a fade-out (3) that owns the voice, to the host. The fade's
    // end switches the voice off while it is prepared, after the glide: the glide was prepared
    // and is processed with its state from before the reset, skipped or not.
    struct Rig
    {
        // Each voice has a glide at 2 feeding a fade-out, type 4, at 3. Only voice 0's fade
        // reaches the adder.
        explicit Rig (bool batching)
        {
            engine.setVoiceManager (&voices);
            testing_modules::registerTestModules (engine);
            engine.setVoiceBatching (batching);
            engine.setSampleRate (48000.0f);
            for (int v = 0; v < 2; ++v)
            {
                engine.addModule (1, v, 2); // the glide's type id
                engine.addModule (4, v, 3); // the fade-out's
                engine.connect (v, 2, 0, v, 3, 0);
            }
            engine.addModule (testing_modules::adderType, chain::output, 1);
            engine.connect (0, 3, 0, chain::output, 1, 0);
            engine.setNumOutputs (1);
            engine.routeOutput (0, 1, 0);
            engine.setOutputEnabled (0, true);
            engine.start();
        }
        std::vector<float> render (std::vector<EngineEvent> events, int n)
        {
            return renderOutput (engine, std::move (events), n);
        }
        VoiceManager_Unmanaged voices { 2 };
        AudioEngine engine;
    };

    Rig skipping (true), running (false);
    const auto both = [&] (std::vector<EngineEvent> events, int n, const char* step) {
        SCOPED_TRACE (step);
        const auto expected = running.render (events, n);
        EXPECT_EQ (skipping.render (events, n), expected);
        return expected;
    };
    // A 1 ms release is 48 samples, so the fade ends within the next 64-sample block after the
    // gate closes.
    both ({ makeChainActiveEvent (true).toVoice (0, 0), makeValueEvent (0.5f).toVoice (0, 2),
            makeOwnsVoiceEvent (true).toVoice (0, 3), makeReleaseTimeEvent (1.0f).toVoice (0, 3),
            makeGateEvent (true).toVoice (0, 3) },
          64, "on");
    EXPECT_EQ (both ({}, 64, "held"), std::vector<float> (64, 0.5f));
    both ({ makeGateEvent (false).toVoice (0, 3) }, 64, "fading");
    both ({}, 64, "voice finished");
    // The owning fade's end has switched voice chain 0 off.
    EXPECT_FALSE (skipping.engine.getChain (0)->isActive());
    const auto out = both ({ makeChainActiveEvent (true).toVoice (0, 0), makeValueEvent (1.0f).toVoice (0, 2),
                             makeGateEvent (true).toVoice (0, 3) },
                           64, "on again");
    // Restarting the voice with a target of 1.0 must give the same samples with and without
    // skipping, and the last sample rises above the earlier 0.5.
    EXPECT_GT (out[63], 0.5f);
}
