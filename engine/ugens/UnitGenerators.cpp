#include "engine/graph/ModuleFactory.h"
#include "engine/graph/Module.h"
#include "engine/ugens/EchoModule.h"
#include "engine/ugens/UGDLFilter.h"
#include "engine/ugens/UGDelay.h"
#include "engine/ugens/UGGenFilter.h"
#include "engine/ugens/UGPan.h"
#include "engine/ugens/UGSuperOsc.h"
#include "engine/ugens/UGWidenStereo.h"

#include <memory>

namespace
{
template <typename UG>
void add (ModuleFactory& factory, int id)
{
    factory.registerType (id, [] { return std::unique_ptr<Module> (std::make_unique<UG>()); });
}
} // namespace

void registerUnitGenerators (ModuleFactory& factory)
{
    // Built-in unit generators, by type id.
    (void) factory;

    // Delay lines, filters, pan and stereo width.
    add<UGDelay> (factory, 19);
    add<EchoModule> (factory, 20);
    add<UGPan> (factory, 22);
    add<UGDLFilter> (factory, 24);
    add<UGWidenStereo> (factory, 28);
    add<UGGenFilter> (factory, 34);

    // Band-limited oscillator.
    add<UGSuperOsc> (factory, 35);
}
