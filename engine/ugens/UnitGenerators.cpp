#include "engine/graph/ModuleFactory.h"
#include "engine/graph/Module.h"
#include "engine/ugens/UGSuperOsc.h"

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
    add<UGSuperOsc> (factory, 35);
}
