/*
 * Each factory builds one product module behind the engine's Module interface.
 * registerProductModules files each factory under its productModule type id, so the engine can
 * create these modules by id while it builds a graph. The renderer overload just forwards to the
 * renderer's engine.
 */
#include "processor/modules/ProductModules.h"

#include "engine/graph/AudioRenderer.h"
#include "processor/modules/BalanceModule.h"
#include "processor/modules/NoteRatio.h"
#include "processor/modules/PitchGuess.h"
#include "processor/modules/ShiftModule.h"
#include "processor/modules/StereoSatFilter.h"
#include "processor/modules/SyncTimeQuantizer.h"

std::unique_ptr<Module> createShiftModule() { return std::make_unique<ShiftModule>(); }
std::unique_ptr<Module> createBalanceModule() { return std::make_unique<BalanceModule>(); }
std::unique_ptr<Module> createStereoSatFilter() { return std::make_unique<StereoSatFilter>(); }
std::unique_ptr<Module> createPitchGuess() { return std::make_unique<PitchGuess>(); }
std::unique_ptr<Module> createNoteRatio() { return std::make_unique<NoteRatio>(); }
std::unique_ptr<Module> createSyncTimeQuantizer() { return std::make_unique<SyncTimeQuantizer>(); }

void registerProductModules (AudioEngine& engine)
{
    engine.registerModuleType (productModule::shift, &createShiftModule);
    engine.registerModuleType (productModule::balance, &createBalanceModule);
    engine.registerModuleType (productModule::stereoSatFilter, &createStereoSatFilter);
    engine.registerModuleType (productModule::pitchGuess, &createPitchGuess);
    engine.registerModuleType (productModule::noteRatio, &createNoteRatio);
    engine.registerModuleType (productModule::syncTimeQuantizer, &createSyncTimeQuantizer);
}

// Forwards to the engine overload, so both entry points register the same six types.
void registerProductModules (AudioRenderer& renderer) { registerProductModules (renderer.getEngine()); }
