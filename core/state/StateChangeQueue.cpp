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
        pending.reset();
        pendingSize = 0;

        // aligned_alloc wants a size that is a multiple of the alignment.
        const auto bytes = static_cast<size_t> (size);
        const auto rounded = (bytes + 15u) / 16u * 16u;
        void* copy = std::aligned_alloc (16, rounded == 0 ? 16 : rounded);

        if (copy == nullptr)
            return;

        if (bytes > 0)
            std::memcpy (copy, data, bytes);

        pending.reset (copy);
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
}

void PluginCore::StateChangeQueue::handleAsyncUpdate()
{
    const std::lock_guard<std::mutex> lock (mutex);

    if (pending == nullptr)
        return;

    owner.restoreState (pending.get(), pendingSize);
    pending.reset();
    pendingSize = 0;
}
