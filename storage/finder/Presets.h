#pragma once

#include "core/util/Broadcaster.h"
#include "storage/finder/Batch.h"

#include <vector>

namespace presetfinder
{
/**
    The presets a search found, in arrival order, as the browser's views show them. Changed only
    on the message thread or while the message manager is locked, so views read it without locks.
*/
class Presets : public Broadcaster
{
public:
    int size() const noexcept { return static_cast<int> (presets.size()); }

    /** The entry at an index from 0 to size() - 1. */
    const PresetDescriptor& getPreset (int index) const { return presets[static_cast<std::size_t> (index)]; }

    /** Erases the entry at an index from 0 to size() - 1; the caller announces the change. */
    void remove (int index);

    /** Appends a batch; the caller announces the change. */
    void append (const std::vector<PresetDescriptor>& batch);

    /** Empties the list; the caller announces the change. */
    void clear() noexcept { presets.clear(); }

private:
    std::vector<PresetDescriptor> presets;
};

/** Appends each batch to a list while holding the message manager lock, then tells the list's
    listeners. A thread asked to stop gives up waiting for the lock and drops the batch, so a
    thread being stopped from the message thread never blocks it. */
class AddToPresetsCallback final : public Callback
{
public:
    explicit AddToPresetsCallback (Presets& target) : presets (target) {}

    void presetsFound (const std::vector<PresetDescriptor>& batch) override;

private:
    Presets& presets;
};
} // namespace presetfinder
