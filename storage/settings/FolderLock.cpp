#include "storage/settings/FolderLock.h"

#include "storage/settings/SettingsDisk.h"

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <fcntl.h>
#include <mutex>
#include <pthread.h>
#include <set>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace settings
{
namespace
{
using Clock = std::chrono::steady_clock;

/** The folders whose lock an object of this process has or is waiting for in the system's queue. */
struct Turns
{
    std::mutex mutex;
    std::condition_variable changed;
    std::set<std::pair<dev_t, ino_t>> taken;
};

Turns& turns()
{
    // Every FolderLock ends before the library can be unloaded or the process exits, so the turns
    // are never used after they are destroyed.
    static Turns all;
    return all;
}

/** One wait in flock, in a thread that the waiting object ends and joins before it goes on. */
struct QueueWait
{
    int descriptor = -1;
    std::mutex mutex;
    std::condition_variable ended;
    bool finished = false;
    int error = 0;
};

void* waitForLock (void* argument)
{
    auto& wait = *static_cast<QueueWait*> (argument);
    int error = 0;

    // flock offers no wait with a deadline, and interrupting it with a signal of our own would
    // take one of the host's. Cancelling the thread ends the call and takes the request out of the
    // queue. Asynchronous cancellation is safe here: while it is on, only the call runs, and
    // nothing it did needs undoing (a lock it got just before the cancel is let go by the owner).
    ::pthread_setcanceltype (PTHREAD_CANCEL_ASYNCHRONOUS, nullptr);

    while (::flock (wait.descriptor, LOCK_EX) != 0)
    {
        if (errno != EINTR)
        {
            error = errno;
            break;
        }
    }

    ::pthread_setcancelstate (PTHREAD_CANCEL_DISABLE, nullptr);
    {
        const std::lock_guard<std::mutex> guard (wait.mutex);
        wait.finished = true;
        wait.error = error;
    }
    wait.ended.notify_all();
    return nullptr;
}

juce::uint32 millisecondsUntil (Clock::time_point end)
{
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds> (end - Clock::now()).count();
    return left > 0 ? static_cast<juce::uint32> (left) : 0;
}
} // namespace

FolderLock::FolderLock (const juce::File& folder, juce::uint32 waitMs)
    : descriptor (::open (folder.getFullPathName().toRawUTF8(), O_RDONLY | O_DIRECTORY | O_CLOEXEC))
{
    const auto end = Clock::now() + std::chrono::milliseconds (waitMs);
    struct stat info = {};

    if (descriptor < 0 || ::fstat (descriptor, &info) != 0)
    {
        reason = describeError (errno);
        return;
    }

    const FolderId id { info.st_dev, info.st_ino };
    {
        auto& all = turns();
        std::unique_lock<std::mutex> guard (all.mutex);

        if (! all.changed.wait_until (guard, end, [&] { return all.taken.count (id) == 0; }))
        {
            state = State::busy;
            reason =
                "other saves of this process held the lock of the settings folder for " + juce::String (waitMs) + " ms";
            return;
        }

        all.taken.insert (id);
        turn = id;
    }

    int error = 0;

    while (::flock (descriptor, LOCK_EX | LOCK_NB) != 0 && (error = errno) == EINTR)
        error = 0;

    if (error == EWOULDBLOCK)
        error = waitInQueue (millisecondsUntil (end));

    if (error == 0)
    {
        state = State::held;
        return;
    }

    if (error == EWOULDBLOCK)
    {
        state = State::busy;
        reason = "other processes' saves held the lock of the settings folder for " + juce::String (waitMs) + " ms";
        return;
    }

    if (error == ENOLCK || error == EOPNOTSUPP || error == ENOSYS)
        state = State::unsupported;

    reason = describeError (error);
}

int FolderLock::waitInQueue (juce::uint32 waitMs)
{
    // Waiting in the system's queue, unlike trying again and again, is woken the moment the lock
    // is let go.
    QueueWait wait;
    wait.descriptor = descriptor;
    pthread_t thread {};

    if (const auto error = ::pthread_create (&thread, nullptr, waitForLock, &wait); error != 0)
        return error;

    {
        std::unique_lock<std::mutex> guard (wait.mutex);
        wait.ended.wait_for (guard, std::chrono::milliseconds (waitMs), [&wait] { return wait.finished; });
    }

    // A wait that ended by itself is not cancelled any more; one still in flock leaves the queue.
    ::pthread_cancel (thread);
    ::pthread_join (thread, nullptr);

    // The lock may have come after the deadline, before the cancel: it is held all the same.
    return wait.finished ? wait.error : EWOULDBLOCK;
}

FolderLock::~FolderLock()
{
    if (descriptor >= 0)
    {
        // Closing alone keeps the folder locked while a child forked meanwhile holds a copy of the
        // descriptor. A cancelled wait may also have got the lock just before it ended.
        ::flock (descriptor, LOCK_UN);
        ::close (descriptor);
    }

    if (turn.has_value())
    {
        auto& all = turns();
        {
            const std::lock_guard<std::mutex> guard (all.mutex);
            all.taken.erase (*turn);
        }
        all.changed.notify_all();
    }
}
} // namespace settings
