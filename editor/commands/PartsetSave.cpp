/*
 * Builds PartsetSave widgets for the registry; the behaviour comes from PartsetButton.
 */
#include "editor/commands/PartsetSave.h"

PartsetSave::PartsetSave() = default;

PartsetSave::~PartsetSave() = default;

std::unique_ptr<Widget> PartsetSave::create() { return std::make_unique<PartsetSave>(); }
