#pragma once

#include <atomic>

class AsyncBroadcaster;

/**
    The document's modified flag. Changing it raises the status broadcaster given at construction,
    so the editor refreshes within one tick. Any thread; takes no lock.
*/
class ModifiedFlag
{
public:
    explicit ModifiedFlag (AsyncBroadcaster& statusBroadcaster) noexcept;

    bool isModified() const noexcept { return modified.load(); }
    /** Nothing happens when the value is unchanged. */
    void setModified (bool isNowModified) noexcept;

private:
    AsyncBroadcaster& broadcaster;
    std::atomic<bool> modified { false };
};
