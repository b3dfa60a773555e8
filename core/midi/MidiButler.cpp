/*
 * Turns a controller captured on the audio thread into an undoable mapping on the message thread,
 * passing it through one atomic int and the async tick.
 */
#include "core/midi/MidiButler.h"

#include "core/midi/MapMidiAction.h"
#include "core/midi/MidiMappings.h"
#include "core/undo/ActionHandler.h"

namespace
{
constexpr int timerIntervalMs = 30;
} // namespace

MidiButler::MidiButler (MidiMappings& mappingsToUse, ActionHandler& actionHandler)
    : AsyncCallback (timerIntervalMs), mappings (mappingsToUse), actions (actionHandler)
{}

void MidiButler::captureController (int controller, int channel) noexcept
{
    if (! mappings.isLearning())
        return;
    // Packed as controller times 256 plus channel: controller 7 on channel 3 becomes 1795, which
    // the tick unpacks as 1795 / 256 = 7 and 1795 & 0xff = 3.
    captured.store (controller * 256 + channel);
    trigger();
}

void MidiButler::handleAsyncCallback()
{
    const auto target = mappings.getLearnTarget();
    if (target == -1)
        return;

    const auto value = captured.load();
    const MidiMappings::Mapping mapping { static_cast<std::uint8_t> ((value / 256) & 0xff),
                                          static_cast<std::uint8_t> (mappings.isPerChannel() ? (value & 0xff) : 0) };
    actions.performAction (makeMapMidiAction (mappings, target, mapping, mappings.getMapping (target)), false);
    // With the target cleared, later ticks return early until a new target is set.
    mappings.setLearnTarget (-1);
}
