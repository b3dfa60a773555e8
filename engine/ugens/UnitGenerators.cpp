/*
 * Registers each built-in unit generator class with the module factory under a fixed integer type
 * id, so the graph builder can ask for a module by number. The templated helper turns a class into
 * a factory entry that builds a fresh instance as a base-class Module on each call. The ids here
 * must match those the echo's graph uses in unitType (for example lfo 27, genFilter 34), so
 * renumbering one breaks the graph.
 */
#include "engine/graph/Module.h"
#include "engine/graph/ModuleFactory.h"
#include "engine/ugens/EchoModule.h"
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
#include "engine/ugens/UGDLFilter.h"
#include "engine/ugens/UGDbgDump.h"
#include "engine/ugens/UGDelay.h"
#include "engine/ugens/UGFadeIn.h"
#include "engine/ugens/UGFadeOut.h"
#include "engine/ugens/UGGenFilter.h"
#include "engine/ugens/UGInertiaV.h"
#include "engine/ugens/UGLFO.h"
#include "engine/ugens/UGLevelMeter.h"
#include "engine/ugens/UGLinearCrossfade.h"
#include "engine/ugens/UGMixer.h"
#include "engine/ugens/UGNoise.h"
#include "engine/ugens/UGPan.h"
#include "engine/ugens/UGPhasorHz.h"
#include "engine/ugens/UGPhasorTempo.h"
#include "engine/ugens/UGPhasorTuned.h"
#include "engine/ugens/UGSampleAndHold.h"
#include "engine/ugens/UGSelectIn.h"
#include "engine/ugens/UGSmoother.h"
#include "engine/ugens/UGState.h"
#include "engine/ugens/UGStatic.h"
#include "engine/ugens/UGSuperOsc.h"
#include "engine/ugens/UGWidenStereo.h"
#include "engine/ugens/UGWrap.h"

#include <memory>

namespace
{
// Each instantiation makes one registration; the lambda captures nothing, so each entry depends
// only on UG's default constructor.
template <typename UG>
void add (ModuleFactory& factory, int id)
{
    // The explicit conversion fixes the lambda's return type to a Module pointer, whichever
    // concrete class UG is.
    factory.registerType (id, [] { return std::unique_ptr<Module> (std::make_unique<UG>()); });
}
} // namespace

// Each id from 0 to 35 is registered once across the three groups, but not in id order: 19, 20,
// 22, 24, 28 and 34 are registered in the second group.
void registerUnitGenerators (ModuleFactory& factory)
{
    // Built-in unit generators, by type id.
    // Arithmetic, shaping, sources, meters, envelopes, smoothers, phasors and mixing.
    add<UGDbgDump> (factory, 0);
    // Ids 19 and 20 are skipped here; the delay and echo modules take them below.
    add<UGInertiaV> (factory, 1);
    add<UGADSR> (factory, 2);
    add<UGFadeIn> (factory, 3);
    add<UGFadeOut> (factory, 4);
    add<UGCopy> (factory, 5);
    add<UGBuffer> (factory, 6);
    add<UG2Multiply> (factory, 7);
    add<UGSmoother> (factory, 8);
    add<UGNoise> (factory, 9);
    add<UGStatic> (factory, 10);
    add<UG2Add> (factory, 11);
    add<UG4Add> (factory, 12);
    add<UG2Subtract> (factory, 13);
    add<UG2Divide> (factory, 14);
    add<UGLinearCrossfade> (factory, 15);
    add<UGPhasorHz> (factory, 16);
    add<UGPhasorTuned> (factory, 17);
    add<UGPhasorTempo> (factory, 18);
    add<UGMixer> (factory, 21);
    // Folds into one period of a modulus that a value event sets, 1 until then.
    add<UGWrap> (factory, 23);
    add<UGSampleAndHold> (factory, 25);
    add<UGBounds> (factory, 26);
    add<UGLFO> (factory, 27);
    add<UGState> (factory, 29);
    add<UGChainState> (factory, 30);
    add<UGCompare> (factory, 31);
    add<UGSelectIn> (factory, 32);
    add<UGLevelMeter> (factory, 33);

    // Delay lines, filters, pan and stereo width.
    add<UGDelay> (factory, 19);
    add<EchoModule> (factory, 20);
    add<UGPan> (factory, 22);
    add<UGDLFilter> (factory, 24);
    // Id 28 is the stereo pair type its own documentation names.
    add<UGWidenStereo> (factory, 28);
    add<UGGenFilter> (factory, 34);

    // Band-limited oscillator.
    add<UGSuperOsc> (factory, 35);
}
