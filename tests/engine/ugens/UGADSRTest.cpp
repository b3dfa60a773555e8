/*
 * Tests the ADSR envelope as a voice module. EnvelopeRig puts it at index 5 of voice chain 0 under
 * an unmanaged voice manager and copies its output to index 2 of the output chain for the harness
 * to record. It then activates the chain and sends the attack, decay, sustain and release
 * settings. Each test sends gate and option events to voice 0 and renders in 256-sample
 * sub-blocks, checking samples, the stage from getStage, flags, and whether the voice chain stays
 * active. Stage lengths come to the time times the sample rate, so at 48 kHz 10 ms is 480 samples.
 */
#include "engine/ugens/UGADSR.h"

#include "engine/graph/Chain.h"
#include "engine/graph/VoiceManager.h"
#include "tests/engine/ugens/UGTestSupport.h"

using namespace ugtest;
using testing_modules::EngineHarness;

namespace
{
constexpr float rate = 48000.0f;

/** An envelope at index 5 of voice chain 0, heard through a copy in the output chain. */
struct EnvelopeRig
{
    // The engine is pointed at this manager; the release test reads its slot 0 state.
    VoiceManager_Unmanaged voices { 2 };
    EngineHarness h;
    UGADSR* adsr = nullptr;

    EnvelopeRig (float attackMs, float decayMs, float sustain, float releaseMs, float sampleRate = rate)
        : h (sampleRate)
    {
        h.engine.setVoiceManager (&voices);
        h.engine.addModule (2, 0, 5);
        // dynamic_cast gives nullptr if the module at chain 0, index 5 is not a UGADSR.
        adsr = dynamic_cast<UGADSR*> (h.engine.getModule (0, 5));
        h.add (5, 2);
        h.engine.connect (0, 5, 0, chain::output, 2, 0);
        h.listenTo (2, 0);
        // The voice-finishing tests watch this active flag fall once the envelope ends.
        h.engine.getChain (0)->setActive (true);
        send (makeAttackTimeEvent (attackMs));
        send (makeDecayTimeEvent (decayMs));
        send (makeSustainLevelEvent (sustain));
        send (makeReleaseTimeEvent (releaseMs));
    }

    void send (EngineEvent e) { h.send (e.toVoice (0, 5)); }
    // Every render uses 256-sample sub-blocks, which the attack's end value depends on.
    std::vector<float> render (int n) { return h.render (n, 256); }
};
} // namespace

TEST (UGADSR, AttackLastsItsTimeAndEndsBelowOne)
{
    EnvelopeRig r (10.0f, 100.0f, 0.5f, 50.0f);
    r.send (makeGateEvent (true));
    const auto out = r.render (512);

    // For 10 ms at 48 kHz, c = 500/48000 ≈ 0.0104, so the first sample is c² ≈ 1.09e-4. The attack
    // then rises for 480 samples.
    const float c = 5000.0f / 10.0f / rate;
    EXPECT_FLOAT_EQ (out[0], c * c);
    for (size_t i = 1; i < 480; ++i)
        ASSERT_GT (out[i], out[i - 1]) << "sample " << i;
    // From 0 with sub-blocks of 256 samples the attack gets to about 0.987, never to 1.
    EXPECT_NEAR (out[479], 0.987f, 0.001f);
    EXPECT_LT (out[479], 1.0f);
    // The decay starts from where the attack got to.
    EXPECT_LT (out[480], out[479]);
    EXPECT_GT (out[480], 0.98f);
    EXPECT_EQ (r.adsr->getStage(), UGADSR::decay);
}

TEST (UGADSR, StageLengthRoundsTheWholeProductOnce)
{
    // 44100 Hz times 248.39 ms is just under 10954 samples, so 10953; rounding the rate times
    // the time first and then multiplying by a float 0.001 made it 10954.
    EnvelopeRig r (0.0f, 248.39f, 0.5f, 50.0f, 44100.0f);
    r.send (makeGateEvent (true));
    // 11008 is 43 sub-blocks of 256, enough to pass sample 10953.
    const auto out = r.render (11008);
    EXPECT_LT (out[10952], 0.5f) << "the decay is still under way";
    EXPECT_EQ (out[10953], 0.5f) << "the decay lasts 10953 samples";
}

TEST (UGADSR, ZeroAttackGoesStraightIntoTheDecay)
{
    EnvelopeRig r (0.0f, 100.0f, 0.5f, 50.0f);
    r.send (makeGateEvent (true));
    const auto out = r.render (256);
    // The first sample is 0.5 × 5000/100/48000, about 5.2e-4, and no sample exceeds the 0.5
    // sustain level.
    EXPECT_FLOAT_EQ (out[0], 0.5f * (5000.0f / 100.0f / rate));
    for (const float v : out)
        ASSERT_LE (v, 0.5f);
}

TEST (UGADSR, ZeroDecaySnapsToTheSustainLevelWhichIsThenConstant)
{
    EnvelopeRig r (10.0f, 0.0f, 0.5f, 50.0f);
    r.send (makeGateEvent (true));
    const auto out = r.render (512);
    // The 10 ms attack ends at sample 480, and from there on the output is exactly 0.5.
    for (size_t i = 480; i < 512; ++i)
        ASSERT_EQ (out[i], 0.5f) << "sample " << i;

    const auto next = r.render (64);
    EXPECT_EQ (next, std::vector<float> (64, 0.5f));
    // A whole block at the sustain level is flagged constant.
    EXPECT_EQ (flagsOf (r.adsr), constantFlags);
}

TEST (UGADSR, SustainOfZeroEndsTheVoiceAfterTheDecay)
{
    // A 1 ms attack and a 2 ms decay are 48 and 96 samples, so by sample 200 the output is at the
    // zero sustain level and the stage is idle.
    EnvelopeRig r (1.0f, 2.0f, 0.0f, 50.0f);
    r.send (makeOwnsVoiceEvent (true));
    r.send (makeGateEvent (true));
    const auto out = r.render (256);
    EXPECT_EQ (out[200], 0.0f);
    EXPECT_EQ (r.adsr->getStage(), UGADSR::idle);

    // The voice is reported finished at the next configure.
    EXPECT_TRUE (r.h.engine.getChain (0)->isActive());
    r.render (16);
    EXPECT_TRUE (r.adsr->isVoiceFinished());
    EXPECT_FALSE (r.h.engine.getChain (0)->isActive());
}

TEST (UGADSR, ReleaseFromWhereverTheEnvelopeIs)
{
    {
        SCOPED_TRACE ("gate off while idle");
        EnvelopeRig r (10.0f, 10.0f, 0.5f, 20.0f);
        r.send (makeGateEvent (false));
        EXPECT_EQ (r.render (32), std::vector<float> (32, 0.0f));
        EXPECT_EQ (flagsOf (r.adsr), zeroFlags);
    }
    {
        SCOPED_TRACE ("gate off during the attack");
        EnvelopeRig r (10.0f, 10.0f, 0.5f, 20.0f);
        r.send (makeOwnsVoiceEvent (true));
        r.send (makeGateEvent (true));
        const auto attack = r.render (200);
        r.send (makeGateEvent (false));
        // A 20 ms release at 48 kHz gives 960 samples of strictly falling output, starting below
        // the last attack sample.
        const auto release = r.render (1024);
        EXPECT_LT (release[0], attack.back());
        for (size_t i = 1; i < 960; ++i)
            ASSERT_LT (release[i], release[i - 1]) << "sample " << i;
        EXPECT_EQ (r.voices.getSlot (0).state, 2) << "the voice was marked releasing";
        // A 20 ms release lasts 960 samples and then snaps to 0.
        EXPECT_EQ (release[960], 0.0f);
        // After one more render the voice chain is inactive.
        r.render (8);
        EXPECT_FALSE (r.h.engine.getChain (0)->isActive());
    }
}

TEST (UGADSR, SustainChangesGlideOverTwentyFiveMilliseconds)
{
    EnvelopeRig r (1.0f, 0.0f, 0.5f, 20.0f);
    r.send (makeGateEvent (true));
    r.render (256);
    ASSERT_EQ (r.adsr->getStage(), UGADSR::sustain);

    // The 25 ms glide is 1200 samples: sample 1198 is still above 0.25, and sample 1200 is exactly
    // 0.25 with the stage still sustain.
    r.send (makeSustainLevelEvent (0.25f));
    const auto out = r.render (1280);
    EXPECT_LT (out[0], 0.5f);
    EXPECT_GT (out[1198], 0.25f);
    EXPECT_EQ (out[1200], 0.25f);
    EXPECT_EQ (r.adsr->getStage(), UGADSR::sustain);

    // A sustain of 0 gives silence flagged zero from the first sample of the next block.
    r.send (makeSustainLevelEvent (0.0f));
    EXPECT_EQ (r.render (16), std::vector<float> (16, 0.0f));
    EXPECT_EQ (flagsOf (r.adsr), zeroFlags);
}

TEST (UGADSR, GateOptions)
{
    {
        SCOPED_TRACE ("option B: a second gate-on without a gate-off is legato");
        // With option B, a second gate-on continues from the level reached: the stage stays decay
        // and the first new sample is below the last old one.
        EnvelopeRig r (5.0f, 100.0f, 0.2f, 20.0f);
        r.send (makeGateOptionBEvent (true));
        r.send (makeGateEvent (true));
        const auto first = r.render (512);
        r.send (makeGateEvent (true));
        const auto second = r.render (64);
        EXPECT_EQ (r.adsr->getStage(), UGADSR::decay);
        EXPECT_LT (second[0], first.back());
    }
    {
        SCOPED_TRACE ("option A as well: that gate-on still starts from 0");
        EnvelopeRig r (5.0f, 100.0f, 0.2f, 20.0f);
        r.send (makeGateOptionBEvent (true));
        // Option A together with B still leaves the stage at decay, but restarts from 0, so the
        // first new sample is below 0.01.
        r.send (makeGateOptionAEvent (true));
        r.send (makeGateEvent (true));
        r.render (512);
        r.send (makeGateEvent (true));
        const auto second = r.render (64);
        EXPECT_EQ (r.adsr->getStage(), UGADSR::decay);
        EXPECT_LT (second[0], 0.01f);
    }
    {
        SCOPED_TRACE ("without option B every gate-on restarts the attack");
        EnvelopeRig r (5.0f, 100.0f, 0.2f, 20.0f);
        r.send (makeGateEvent (true));
        r.render (512);
        // Without option B, a second gate-on puts the stage back to attack.
        r.send (makeGateEvent (true));
        r.render (16);
        EXPECT_EQ (r.adsr->getStage(), UGADSR::attack);
    }
}

TEST (UGADSR, ResetSilencesButKeepsTheSettings)
{
    EnvelopeRig r (1.0f, 0.0f, 0.5f, 20.0f);
    r.send (makeGateEvent (true));
    r.render (256);
    // The reset silences the next block, but the settings survive. A new gate reaches the 0.5
    // sustain by sample 100, after a 48-sample attack and zero decay.
    r.h.engine.requestReset();
    EXPECT_EQ (r.render (16), std::vector<float> (16, 0.0f));
    r.send (makeGateEvent (true));
    EXPECT_EQ (r.render (256)[100], 0.5f);
}
