/*
 * Keeps found presets for the views; the finder's thread appends each batch under the message
 * manager lock, then listeners are told.
 */
#include "storage/finder/Presets.h"

#include <juce_events/juce_events.h>

namespace presetfinder
{
void Presets::remove (int index) { presets.erase (presets.begin() + index); }

void Presets::append (const std::vector<PresetDescriptor>& batch)
{
    presets.insert (presets.end(), batch.begin(), batch.end());
}

void AddToPresetsCallback::presetsFound (const std::vector<PresetDescriptor>& batch)
{
    const juce::MessageManagerLock lock (juce::Thread::getCurrentThread());

    // Without the lock nothing is appended or announced.
    if (! lock.lockWasGained())
        return;

    presets.append (batch);
    presets.sendChange();
}
} // namespace presetfinder
