/*
 * Maps integer ids to creation functions and builds modules by calling them.
 */
#include "engine/graph/ModuleFactory.h"

#include "engine/graph/Module.h"

void ModuleFactory::registerType (int id, CreateFunction create) { functions.emplace (id, std::move (create)); }

std::unique_ptr<Module> ModuleFactory::create (int id) const
{
    const auto it = functions.find (id);
    // A registered but empty function also gives null.
    if (it == functions.end() || ! it->second)
        return nullptr;
    return it->second();
}
