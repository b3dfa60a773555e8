/*
 * Buffers descriptors and hands them to the Callback in groups of the capacity, with a last
 * partial group on flush or destruction; CollectingCallback appends every group and records its
 * size.
 */
#include "storage/finder/Batch.h"

namespace presetfinder
{
// A capacity of zero becomes one, so add then delivers after every preset instead of never.
Batch::Batch (Callback& target, std::size_t batchCapacity)
    : callback (target), capacity (batchCapacity > 0 ? batchCapacity : 1)
{}

Batch::~Batch()
{
    try
    {
        flush();
    }
    catch (...)
    {
        // A receiver that fails while the batch is being destroyed loses only this batch.
    }
}

void Batch::add (const PresetDescriptor& descriptor)
{
    if (presets.empty())
        presets.reserve (capacity);

    presets.push_back (descriptor);

    if (presets.size() >= capacity)
    {
        callback.presetsFound (presets);
        presets.clear();
    }
}

void Batch::flush()
{
    if (! presets.empty())
        callback.presetsFound (presets);

    // Swapping with an empty vector releases the storage, which clear alone would keep.
    std::vector<PresetDescriptor>().swap (presets);
}

void CollectingCallback::presetsFound (const std::vector<PresetDescriptor>& batch)
{
    presets.insert (presets.end(), batch.begin(), batch.end());
    batchSizes.push_back (batch.size());
}
} // namespace presetfinder
