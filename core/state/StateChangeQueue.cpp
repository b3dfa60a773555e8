#include "core/state/StateChangeQueue.h"

#include <cstdlib>
#include <cstring>

void PluginCore::StateChangeQueue::AlignedFree::operator() (void* p) const noexcept { std::free (p); }

PluginCore::StateChangeQueue::StateChangeQueue (PluginCore& core) : owner (core) {}

PluginCore::StateChangeQueue::~StateChangeQueue() { cancelPendingUpdate(); }

void PluginCore::StateChangeQueue::post (const void* data, int size)
{
    if (size < 0 || (data == nullptr && size > 0))
        return;

    {
        const std::lock_guard<std::mutex> lock (mutex);

        // aligned_alloc wants a size that is a multiple of the alignment.
        const auto bytes = static_cast<size_t> (size);
        const auto rounded = (bytes + 15u) / 16u * 16u;
        std::unique_ptr<void, AlignedFree> copy (std::aligned_alloc (16, rounded == 0 ? 16 : rounded));

        if (copy == nullptr)
            return;

        if (bytes > 0)
            std::memcpy (copy.get(), data, bytes);

        // Under the mutex, so that the values set here and the block left waiting are the same
        // one, whichever of several host threads comes last.
        pendingValuesSetAtLoad = owner.applyHostValues (copy.get(), size);
        pending = std::move (copy);
        pendingSize = size;
    }

    triggerAsyncUpdate();
}

bool PluginCore::StateChangeQueue::hasPendingBlock()
{
    const std::lock_guard<std::mutex> lock (mutex);
    return pending != nullptr;
}

void PluginCore::StateChangeQueue::discardPending()
{
    const std::lock_guard<std::mutex> lock (mutex);
    pending.reset();
    pendingSize = 0;
    pendingValuesSetAtLoad.reset();
}

void PluginCore::StateChangeQueue::handleAsyncUpdate()
{
    const std::lock_guard<std::mutex> lock (mutex);

    if (pending == nullptr)
        return;

    owner.completeHostState (pending.get(), pendingSize, pendingValuesSetAtLoad);
    pending.reset();
    pendingSize = 0;
    pendingValuesSetAtLoad.reset();
}
