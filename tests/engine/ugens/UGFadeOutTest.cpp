/*
 * Tests the fade-out unit, type id 4, at index 2, which is fed a constant 0.5. It passes its input
 * while the gate is open. After the gate closes it falls to silence over 720 samples (15 ms at 48
 * kHz). Inside a voice it owns, closing also ends that voice and deactivates its chain.
 */
#include "engine/ugens/UGFadeOut.h"

#include "engine/graph/Chain.h"
#include "engine/graph/VoiceManager.h"
#include "tests/engine/ugens/UGTestSupport.h"

using namespace ugtest;
using testing_modules::EngineHarness;

namespace
{
struct FadeRig
{
    EngineHarness h { 48000.0f };
    UGFadeOut* fade = nullptr;

    FadeRig()
    {
        h.addSignal (1, { 0.5f }, Flags::constant);
        fade = addUG<UGFadeOut> (h, 4, 2);
        h.connect (1, 0, 2, 0);
        h.listenTo (2, 0);
    }

    void gate (bool on) { h.send (makeGateEvent (on).toOutputChain (2)); }
};

// The first sample after the gate closes is already one step down, 0.5·719/720. The output falls
// strictly through sample 718, is still positive there, and is exactly zero from sample 720 on.
void expectFadeOverFifteenMs (const std::vector<float>& out)
{
    EXPECT_FLOAT_EQ (out[0], 0.5f * (1.0f - 1.0f / 720.0f));
    for (size_t i = 1; i < 719; ++i)
        ASSERT_LT (out[i], out[i - 1]) << "sample " << i;
    EXPECT_GT (out[718], 0.0f);
    for (size_t i = 720; i < out.size(); ++i)
        ASSERT_EQ (out[i], 0.0f) << "sample " << i;
}
} // namespace

TEST (UGFadeOut, PassesWhileOpenAndClosesOverTheFadeTime)
{
    FadeRig r;
    // With no gate yet, the fade passes nothing.
    EXPECT_EQ (r.h.render (16), std::vector<float> (16, 0.0f));
    r.gate (true);
    EXPECT_EQ (r.h.render (16), std::vector<float> (16, 0.5f));
    r.gate (false);
    expectFadeOverFifteenMs (r.h.render (1024));
    // One more block after the fade ends lets the unit report zero flags.
    r.h.render (8);
    EXPECT_EQ (flagsOf (r.fade), zeroFlags);
}

TEST (UGFadeOut, EveryNoteFadesNotJustTheFirst)
{
    FadeRig r;
    // Repeating the open/close cycle checks that each later close fades again, over the same 720
    // samples.
    for (int note = 0; note < 3; ++note)
    {
        SCOPED_TRACE (note);
        r.gate (true);
        EXPECT_EQ (r.h.render (64), std::vector<float> (64, 0.5f));
        r.gate (false);
        expectFadeOverFifteenMs (r.h.render (1024));
    }
}

TEST (UGFadeOut, ZeroFadeTimeClosesAtTheFirstSample)
{
    FadeRig r;
    // With a release time of 0, the first sample after the gate closes is already silent.
    r.h.send (makeReleaseTimeEvent (0.0f).toOutputChain (2));
    r.gate (true);
    r.h.render (8);
    r.gate (false);
    EXPECT_EQ (r.h.render (8), std::vector<float> (8, 0.0f));
}

TEST (UGFadeOut, AVoiceOwningFadeReleasesItsVoiceWhenClosed)
{
    // A single voice slot. Module 5, type 4, sits in voice chain 0, takes the output chain's
    // signal 1, and feeds output chain module 2. The chain must be made active by hand. After 64
    // samples of fading (fewer than 720) the chain is still active and the slot reports state 2.
    // After 1024 more samples the chain is inactive and the module reports its voice finished.
    VoiceManager_Unmanaged voices (1);
    EngineHarness h (48000.0f);
    h.engine.setVoiceManager (&voices);
    h.addSignal (1, { 0.5f }, Flags::constant);
    h.engine.addModule (4, 0, 5);
    h.engine.connect (chain::output, 1, 0, 0, 5, 0);
    h.add (5, 2);
    h.engine.connect (0, 5, 0, chain::output, 2, 0);
    h.listenTo (2, 0);
    h.engine.getChain (0)->setActive (true);
    h.send (makeOwnsVoiceEvent (true).toVoice (0, 5));
    h.send (makeGateEvent (true).toVoice (0, 5));
    h.render (64);
    h.send (makeGateEvent (false).toVoice (0, 5));
    h.render (64);
    EXPECT_EQ (voices.getSlot (0).state, 2);
    EXPECT_TRUE (h.engine.getChain (0)->isActive());
    h.render (1024);
    EXPECT_FALSE (h.engine.getChain (0)->isActive());
    EXPECT_TRUE (h.engine.getModule (0, 5)->isVoiceFinished());
}
