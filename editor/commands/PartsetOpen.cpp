/*
 * Builds PartsetOpen widgets for the registry; the behaviour comes from PartsetButton.
 */
#include "editor/commands/PartsetOpen.h"

PartsetOpen::PartsetOpen() = default;

PartsetOpen::~PartsetOpen() = default;

std::unique_ptr<Widget> PartsetOpen::create() { return std::make_unique<PartsetOpen>(); }
