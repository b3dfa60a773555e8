#pragma once

class PerFrame;
class UndoHandler;
class WidgetTypeRegistry;

/** Registers the editor frame's command and panel types: 3 SvgCommandButton, 11 PartsetOpen,
    12 PartsetSave and 23 ScaledImagePanel with plain makers, 13 UndoRedoButton with a maker bound
    to the frame list and the undo handler (both must outlive the registry's widgets). */
void registerCommandWidgetTypes (WidgetTypeRegistry& registry, PerFrame& frames, UndoHandler& undoHandler);
