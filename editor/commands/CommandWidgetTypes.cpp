/*
 * Hands the widget type registry one maker per command or panel type, keyed by each class's own
 * typeId constant. Four types register a wrapped static create function that takes no arguments.
 * UndoRedoButton supplies its own maker, because every button it builds must reach the shared
 * frame list and undo handler.
 */
#include "editor/commands/CommandWidgetTypes.h"

#include "editor/commands/PartsetOpen.h"
#include "editor/commands/PartsetSave.h"
#include "editor/commands/ScaledImagePanel.h"
#include "editor/commands/SvgCommandButton.h"
#include "editor/commands/UndoRedoButton.h"
#include "editor/widgets/WidgetTypeRegistry.h"

void registerCommandWidgetTypes (WidgetTypeRegistry& registry, PerFrame& frames, UndoHandler& undoHandler)
{
    registry.registerType (SvgCommandButton::typeId, WidgetTypeRegistry::PlainMaker { &SvgCommandButton::create });
    registry.registerType (PartsetOpen::typeId, WidgetTypeRegistry::PlainMaker { &PartsetOpen::create });
    registry.registerType (PartsetSave::typeId, WidgetTypeRegistry::PlainMaker { &PartsetSave::create });
    registry.registerType (UndoRedoButton::typeId, UndoRedoButton::makeMaker (frames, undoHandler));
    registry.registerType (ScaledImagePanel::typeId, WidgetTypeRegistry::PlainMaker { &ScaledImagePanel::create });
}
