#pragma once

#include "core/plugin/PluginCore.h"

#include <cstdint>
#include <mutex>
#include <optional>

/**
    Hands a host state block that arrives off the message thread over to the message thread. The
    block is read and checked where it arrives and its parameter values are set at once, on the
    host's thread, so that a host reading them back right away finds them restored; the message
    thread restores the rest. At most one block waits: a newer one replaces it, so only the newest
    is applied. A block that cannot be restored is refused on arrival and leaves the waiting one
    in place.
*/
class PluginCore::StateChangeQueue final : public juce::AsyncUpdater
{
public:
    explicit StateChangeQueue (PluginCore& owner);
    ~StateChangeQueue() override;

    /** Any thread: reads the block; when it can be restored, sets its parameter values, keeps it
        and asks for an update on the message thread. A refused block is logged at once and
        shown on the message thread; it changes nothing. */
    void post (const void* data, int size);
    bool hasPendingBlock();
    /** Any thread: drops a block still waiting, so that a newer state restored directly on the
        message thread is not overwritten by it later. */
    void discardPending();

    /** [message thread] Restores the pending block, if any, while holding the queue's mutex, then
        shows why a block was refused meanwhile, if one was. */
    void handleAsyncUpdate() override;

private:
    PluginCore& owner;
    std::mutex mutex;
    std::optional<HostProgram> pending;
    /** The document's load count after the pending block's values were set. */
    std::uint32_t pendingValuesSetAtLoad = 0;
    /** Why the last block refused off the message thread was refused, until it is shown. */
    juce::String refusal;
};
