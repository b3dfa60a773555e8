#include "core/state/StateChangeQueue.h"

#include <stdexcept>
#include <utility>

PluginCore::StateChangeQueue::StateChangeQueue (PluginCore& core) : owner (core) {}

PluginCore::StateChangeQueue::~StateChangeQueue() { cancelPendingUpdate(); }

void PluginCore::StateChangeQueue::post (const void* data, int size)
{
    std::optional<HostProgram> state;
    try
    {
        // Read before taking the mutex: a large block must not hold up other host threads.
        state = owner.readHostState (data, size);
    }
    catch (const std::runtime_error& e)
    {
        // Refused here rather than on the message thread, so that it never takes the place of a
        // block still waiting: what was set before it stands in full.
        owner.logRefusedHostState (e.what());
        {
            const std::lock_guard<std::mutex> lock (mutex);
            refusal = e.what();
        }
        triggerAsyncUpdate();
        return;
    }

    {
        const std::lock_guard<std::mutex> lock (mutex);

        // Under the mutex, so that the values set here and the block left waiting are the same
        // one, whichever of several host threads comes last.
        pendingValuesSetAtLoad = owner.applyHostValues (*state);
        pending = std::move (state);
    }

    triggerAsyncUpdate();
}

bool PluginCore::StateChangeQueue::hasPendingBlock()
{
    const std::lock_guard<std::mutex> lock (mutex);
    return pending.has_value();
}

void PluginCore::StateChangeQueue::discardPending()
{
    const std::lock_guard<std::mutex> lock (mutex);
    pending.reset();
    pendingValuesSetAtLoad = 0;
}

void PluginCore::StateChangeQueue::handleAsyncUpdate()
{
    juce::String refused;
    {
        const std::lock_guard<std::mutex> lock (mutex);
        refused = std::exchange (refusal, {});

        if (pending.has_value())
        {
            owner.completeHostState (*pending, pendingValuesSetAtLoad);
            pending.reset();
            pendingValuesSetAtLoad = 0;
        }
    }

    if (refused.isNotEmpty())
        owner.showErrorAlert (refused);
}
