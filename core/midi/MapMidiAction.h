#pragma once

#include "core/midi/MidiMappings.h"
#include "core/undo/AbstractAction.h"

#include <memory>
#include <optional>

/**
    An undoable MIDI-learn result: maps a controller to a parameter; undo restores the parameter's
    previous mapping or removes it when there was none. Never fails, does not mark the document
    modified and does not meld. The mappings are not owned and must outlive the action.
*/
std::unique_ptr<AbstractAction> makeMapMidiAction (MidiMappings& mappings, int index, MidiMappings::Mapping mapping,
                                                   std::optional<MidiMappings::Mapping> previous);
