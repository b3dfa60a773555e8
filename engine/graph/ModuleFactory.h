#pragma once

#include <functional>
#include <map>
#include <memory>

class Module;

/** Makes modules by integer type id. */
class ModuleFactory
{
public:
    using CreateFunction = std::function<std::unique_ptr<Module>()>;

    /** An id that is already registered keeps its first function. */
    void registerType (int id, CreateFunction create);

    /** A new module built with its constructor only, or null for an unregistered id. */
    std::unique_ptr<Module> create (int id) const;

    bool isRegistered (int id) const { return functions.count (id) != 0; }

private:
    std::map<int, CreateFunction> functions;
};

/** Registers the engine's built-in unit generators under their type ids. */
void registerUnitGenerators (ModuleFactory& factory);
