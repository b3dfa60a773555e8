#pragma once

#include "tests/engine/EngineHarness.h"

#include <memory>

namespace testing_modules
{
/** Registers module type M under id in the harness's engine. */
template <typename M>
void registerModule (EngineHarness& harness, int id)
{
    harness.engine.registerModuleType (id, [] { return std::unique_ptr<Module> (new M()); });
}

/** A constant input for a module under test, flagged constant as a unit generator would. */
inline TestSignal* addConstant (EngineHarness& harness, int index, float value)
{
    return harness.addSignal (index, { value }, value == 0.0f ? TestSignal::Flags::zero : TestSignal::Flags::constant);
}
} // namespace testing_modules
