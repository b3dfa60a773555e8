#pragma once

#include <juce_core/juce_core.h>

#include <optional>
#include <sys/types.h>
#include <utility>

namespace settings
{
/** An exclusive lock of a folder that the saves of every process take in turn; closing the folder
    releases it, also when a process dies holding it. A save that finds it taken waits in the
    system's queue for it, so that it gets its turn as soon as the saves before it are done, however
    often others save.

    A plug-in is a guest in its host's process, so the lock keeps nothing running or open beyond
    the object: a wait that runs out takes its request out of the system's queue before the
    constructor returns, and the lock is let go explicitly before the folder is closed, so that a
    child the host forked, holding a copy of the descriptor, keeps nothing locked. The locks of one
    folder within a process take turns before they reach the system, so the process has at most one
    request in the system's queue, however many saves want the lock. Safe on any thread. */
class FolderLock
{
public:
    enum class State
    {
        held,
        busy,        // other saves held it for the whole wait
        unsupported, // the file system offers no lock (some network mounts)
        failed       // the folder could not be opened: the reason says why
    };

    /** Waits at most the given time for the lock, first for this process's own saves of the same
        folder, then in the system's queue. */
    FolderLock (const juce::File& folder, juce::uint32 waitMs);
    ~FolderLock();

    FolderLock (const FolderLock&) = delete;
    FolderLock& operator= (const FolderLock&) = delete;

    State getState() const noexcept { return state; }
    const juce::String& getReason() const noexcept { return reason; }

private:
    /** The folder as the system names it, whatever path led there. */
    using FolderId = std::pair<dev_t, ino_t>;

    /** Waits in the system's queue for the lock; the error number that ended the wait, 0 when the
        lock is held, EWOULDBLOCK when the wait ran out. */
    int waitInQueue (juce::uint32 waitMs);

    int descriptor = -1;
    /** This process's turn at the folder, while this object has it. */
    std::optional<FolderId> turn;
    State state = State::failed;
    juce::String reason;
};
} // namespace settings
