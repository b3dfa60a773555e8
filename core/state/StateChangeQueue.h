#pragma once

#include "core/plugin/PluginCore.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>

/**
    Hands a host state block that arrives off the message thread over to the message thread. Its
    parameter values are set at once, on the host's thread, so that a host reading them back right
    away finds them restored; the message thread restores the rest. At most one block waits: a
    newer one replaces it, so only the newest is applied.
*/
class PluginCore::StateChangeQueue final : public juce::AsyncUpdater
{
public:
    explicit StateChangeQueue (PluginCore& owner);
    ~StateChangeQueue() override;

    /** Any thread: sets the block's parameter values, keeps a copy of the block and asks for an
        update on the message thread. A block that cannot be copied for lack of memory is dropped
        and sets nothing. */
    void post (const void* data, int size);
    bool hasPendingBlock();
    /** Any thread: drops a block still waiting, so that a newer state restored directly on the
        message thread is not overwritten by it later. */
    void discardPending();

    /** [message thread] Restores the pending block, if any, while holding the queue's mutex. */
    void handleAsyncUpdate() override;

private:
    struct AlignedFree
    {
        void operator() (void* p) const noexcept;
    };

    PluginCore& owner;
    std::mutex mutex;
    std::unique_ptr<void, AlignedFree> pending;
    int pendingSize = 0;
    /** The document's load count after the pending block's values were set; none when they
        could not be. */
    std::optional<std::uint32_t> pendingValuesSetAtLoad;
};
