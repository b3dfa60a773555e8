/*
 * Wraps one MIDI-learn result as an undoable action: perform stores the new mapping under the
 * parameter index, and undo restores the previous mapping or, when there was none, removes the
 * entry.
 */
#include "core/midi/MapMidiAction.h"

namespace
{
class MapMidiAction final : public AbstractAction
{
public:
    MapMidiAction (MidiMappings& mappingsToUse, int parameterIndex, MidiMappings::Mapping newMapping,
                   std::optional<MidiMappings::Mapping> previousMapping)
        : mappings (mappingsToUse), index (parameterIndex), mapping (newMapping), previous (previousMapping)
    {}

    bool perform() override
    {
        mappings.setMapping (index, mapping);
        return true;
    }

    bool undo() override
    {
        if (previous.has_value())
            mappings.setMapping (index, *previous);
        else
            mappings.removeMapping (index);
        return true;
    }

    // Returning false keeps performing and undoing this action from marking the document modified.
    bool changesDocument() const override { return false; }

private:
    MidiMappings& mappings;
    const int index;
    const MidiMappings::Mapping mapping;
    // Empty when the parameter had no mapping before the learn, which is what makes undo remove
    // the entry rather than restore one.
    const std::optional<MidiMappings::Mapping> previous;
};
} // namespace

std::unique_ptr<AbstractAction> makeMapMidiAction (MidiMappings& mappings, int index, MidiMappings::Mapping mapping,
                                                   std::optional<MidiMappings::Mapping> previous)
{
    return std::make_unique<MapMidiAction> (mappings, index, mapping, previous);
}
