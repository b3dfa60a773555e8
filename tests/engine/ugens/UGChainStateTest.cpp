/*
 * Checks that module type 30 reports chain state. Placed in chain 3, its output 0 carries the
 * chain id 3 and its output 1 carries the voice value 61, and both are flagged constant. Placed in
 * the input chain, its output 0 reads -2. Hosts 2, 3 and 4 each listen to one of the three routed
 * outputs.
 */
#include "engine/ugens/UGChainState.h"

#include "engine/graph/Chain.h"
#include "engine/graph/VoiceManager.h"
#include "tests/engine/ugens/UGTestSupport.h"

using namespace ugtest;
using testing_modules::EngineHarness;

TEST (UGChainState, OutputsTheChainIdAndItsVoiceValue)
{
    VoiceManager_Unmanaged voices (5);
    EngineHarness h;
    h.engine.setVoiceManager (&voices);
    // Puts the module at index 5 of chain 3, and a second copy at index 6 of the input chain.
    h.engine.addModule (30, 3, 5);
    h.engine.addModule (30, chain::input, 6);
    h.add (5, 2);
    h.add (5, 3);
    h.add (5, 4);
    h.engine.connect (3, 5, 0, chain::output, 2, 0);
    h.engine.connect (3, 5, 1, chain::output, 3, 0);
    h.engine.connect (chain::input, 6, 0, chain::output, 4, 0);
    h.listenTo (2, 0);
    h.listenTo (3, 0);
    h.listenTo (4, 0);
    h.engine.getChain (3)->setActive (true);
    h.engine.getChain (3)->setVoiceValue (61);

    const auto out = h.renderAll (4);
    EXPECT_EQ (out[0], std::vector<float> (4, 3.0f));
    EXPECT_EQ (out[1], std::vector<float> (4, 61.0f));
    EXPECT_EQ (out[2], std::vector<float> (4, -2.0f));
    EXPECT_EQ (flagsOf (h.engine.getModule (3, 5), 0), constantFlags);
    EXPECT_EQ (flagsOf (h.engine.getModule (3, 5), 1), constantFlags);
}
