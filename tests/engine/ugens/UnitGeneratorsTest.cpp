/*
 * Checks the factory registration of each basic unit generator. A table gives, for each type id,
 * the expected class, input and output counts and three flags, and one engine's factory creates
 * each id in turn for comparison. The class is checked through a dynamic_cast predicate stored in
 * each row, so a wrong class shows up as a failed expectation rather than a crash.
 */
#include "engine/graph/AudioEngine.h"
#include "engine/graph/Module.h"
#include "engine/ugens/UG2Add.h"
#include "engine/ugens/UG2Divide.h"
#include "engine/ugens/UG2Multiply.h"
#include "engine/ugens/UG2Subtract.h"
#include "engine/ugens/UG4Add.h"
#include "engine/ugens/UGADSR.h"
#include "engine/ugens/UGBounds.h"
#include "engine/ugens/UGBuffer.h"
#include "engine/ugens/UGChainState.h"
#include "engine/ugens/UGCompare.h"
#include "engine/ugens/UGCopy.h"
#include "engine/ugens/UGDbgDump.h"
#include "engine/ugens/UGFadeIn.h"
#include "engine/ugens/UGFadeOut.h"
#include "engine/ugens/UGInertiaV.h"
#include "engine/ugens/UGLFO.h"
#include "engine/ugens/UGLevelMeter.h"
#include "engine/ugens/UGLinearCrossfade.h"
#include "engine/ugens/UGMixer.h"
#include "engine/ugens/UGNoise.h"
#include "engine/ugens/UGPhasorHz.h"
#include "engine/ugens/UGPhasorTempo.h"
#include "engine/ugens/UGPhasorTuned.h"
#include "engine/ugens/UGSampleAndHold.h"
#include "engine/ugens/UGSelectIn.h"
#include "engine/ugens/UGSmoother.h"
#include "engine/ugens/UGState.h"
#include "engine/ugens/UGStatic.h"
#include "engine/ugens/UGWrap.h"

#include <gtest/gtest.h>

#include <functional>

namespace
{
// One expected factory entry; name serves only to label failures through SCOPED_TRACE.
struct Registration
{
    int id;
    const char* name;
    // Returns true when the created module is of the expected class; it is built by is().
    std::function<bool (Module*)> isClass;
    int inputs;
    int outputs;
    // The three flags are compared with wantsBlockHooksFlag, wantsSampleRateFlag and
    // isAlwaysActive, in that order.
    bool blockHooks;
    bool sampleRate;
    bool alwaysActive;
};

// Makes the class predicate for UG; the lambda captures nothing, so each row holds its own copy.
template <typename UG>
std::function<bool (Module*)> is()
{
    return [] (Module* m) { return dynamic_cast<UG*> (m) != nullptr; };
}
} // namespace

TEST (UnitGenerators, EachIsRegisteredUnderItsTypeIdWithItsPortsAndFlags)
{
    // Ids 19, 20, 22, 24 and 28 have no row. Only the dump and the level meter are always active,
    // and both have no outputs; the block-hook flag is set for the dump and the tuned and tempo
    // phasors, and the sample-rate flag for the three phasors.
    const Registration table[] = {
        { 0, "UGDbgDump", is<UGDbgDump>(), 1, 0, true, false, true },
        { 1, "UGInertiaV", is<UGInertiaV>(), 0, 1, false, false, false },
        { 2, "UGADSR", is<UGADSR>(), 0, 1, false, false, false },
        { 3, "UGFadeIn", is<UGFadeIn>(), 1, 1, false, false, false },
        { 4, "UGFadeOut", is<UGFadeOut>(), 1, 1, false, false, false },
        { 5, "UGCopy", is<UGCopy>(), 1, 1, false, false, false },
        { 6, "UGBuffer", is<UGBuffer>(), 0, 1, false, false, false },
        { 7, "UG2Multiply", is<UG2Multiply>(), 2, 1, false, false, false },
        { 8, "UGSmoother", is<UGSmoother>(), 1, 1, false, false, false },
        { 9, "UGNoise", is<UGNoise>(), 0, 1, false, false, false },
        { 10, "UGStatic", is<UGStatic>(), 0, 1, false, false, false },
        { 11, "UG2Add", is<UG2Add>(), 2, 1, false, false, false },
        { 12, "UG4Add", is<UG4Add>(), 4, 1, false, false, false },
        { 13, "UG2Subtract", is<UG2Subtract>(), 2, 1, false, false, false },
        { 14, "UG2Divide", is<UG2Divide>(), 2, 1, false, false, false },
        { 15, "UGLinearCrossfade", is<UGLinearCrossfade>(), 3, 1, false, false, false },
        { 16, "UGPhasorHz", is<UGPhasorHz>(), 1, 2, false, true, false },
        { 17, "UGPhasorTuned", is<UGPhasorTuned>(), 2, 2, true, true, false },
        { 18, "UGPhasorTempo", is<UGPhasorTempo>(), 0, 2, true, true, false },
        { 21, "UGMixer", is<UGMixer>(), 32, 1, false, false, false },
        { 23, "UGWrap", is<UGWrap>(), 1, 1, false, false, false },
        { 25, "UGSampleAndHold", is<UGSampleAndHold>(), 2, 1, false, false, false },
        { 26, "UGBounds", is<UGBounds>(), 1, 1, false, false, false },
        { 27, "UGLFO", is<UGLFO>(), 1, 1, false, false, false },
        { 29, "UGState", is<UGState>(), 0, 5, false, false, false },
        { 30, "UGChainState", is<UGChainState>(), 0, 2, false, false, false },
        { 31, "UGCompare", is<UGCompare>(), 2, 1, false, false, false },
        { 32, "UGSelectIn", is<UGSelectIn>(), 3, 1, false, false, false },
        { 33, "UGLevelMeter", is<UGLevelMeter>(), 1, 0, false, false, true },
    };

    AudioEngine engine;
    for (const auto& r : table)
    {
        SCOPED_TRACE (r.name);
        auto m = engine.getFactory().create (r.id);
        // The ASSERT ends the whole test at the first id the factory cannot create, since every
        // later check dereferences the module.
        ASSERT_NE (m, nullptr);
        // A null check alone would pass for any class; the cast predicate catches an id mapped to
        // the wrong unit generator.
        EXPECT_TRUE (r.isClass (m.get()));
        EXPECT_EQ (m->getNumInputs(), r.inputs);
        EXPECT_EQ (m->getNumOutputs(), r.outputs);
        EXPECT_EQ (m->wantsBlockHooksFlag(), r.blockHooks);
        EXPECT_EQ (m->wantsSampleRateFlag(), r.sampleRate);
        EXPECT_EQ (m->isAlwaysActive(), r.alwaysActive);
    }
}
