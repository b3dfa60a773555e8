// The lock of the settings folder as a plug-in's host process meets it: another process holding it
// for long, many saves giving up meanwhile, and children forked while the lock is held or awaited.

#include "storage/settings/SettingsDisk.h"
#include "tests/storage/TestSupport.h"
#include "tests/storage/settings/ForkedChild.h"
#include "tests/support/ProcessTraces.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <sys/file.h>
#include <thread>
#include <vector>

namespace
{
constexpr auto deadline = std::chrono::seconds (60);

/** Another process holding the folder's lock until it is told to let go. */
class LockHolder
{
public:
    explicit LockHolder (const juce::File& folder)
    {
        const auto path = folder.getFullPathName().toStdString();
        pid = forked::child ([&] {
            const int lock = ::open (path.c_str(), O_RDONLY | O_DIRECTORY);

            if (lock < 0 || ::flock (lock, LOCK_EX) != 0)
                return false;

            // Lets go also when the test ends without telling it to.
            letGo.closeSendingEnd();
            locked.send();
            letGo.wait();
            return true;
        });
        locked.closeSendingEnd();
        holding = pid > 0 && locked.wait();
    }

    ~LockHolder() { release(); }

    bool isHolding() const { return holding; }

    /** Tells the holder to let go; true once it has ended well. */
    bool release()
    {
        if (pid <= 0)
            return false;

        letGo.send();
        const auto ended = forked::endedWell (pid);
        pid = -1;
        return ended;
    }

private:
    forked::Signal locked, letGo;
    pid_t pid = -1;
    bool holding = false;
};

/** Waits until the condition holds or the deadline passes. */
template <typename Condition>
bool waitFor (Condition&& condition)
{
    const auto end = std::chrono::steady_clock::now() + deadline;

    while (! condition())
    {
        if (std::chrono::steady_clock::now() > end)
            return false;

        std::this_thread::sleep_for (std::chrono::milliseconds (2));
    }

    return true;
}

class FolderLockTest : public testing::Test
{
protected:
    ScopedFolder scratch;

    const juce::File& folder() const { return scratch.get(); }
    std::string path() const { return folder().getFullPathName().toStdString(); }
};
} // namespace

TEST_F (FolderLockTest, WaitsThatGiveUpLeaveNothingBehindAndOneWaitsAtATime)
{
    LockHolder holder (folder());
    ASSERT_TRUE (holder.isHolding());

    const auto threadsBefore = traces::threadCount();
    const auto descriptorsBefore = traces::descriptorCount();

    // Savers of several stores in one process, each trying again as soon as its wait runs out.
    constexpr int savers = 4, triesEach = 6;
    std::atomic<int> busy { 0 }, other { 0 }, running { savers };
    std::vector<std::thread> threads;

    for (int n = 0; n < savers; ++n)
        threads.emplace_back ([&] {
            for (int i = 0; i < triesEach; ++i)
            {
                const settings::FolderLock lock (folder(), 100);
                (lock.getState() == settings::FolderLock::State::busy ? busy : other)++;
            }

            --running;
        });

    // Each wait in the system's queue is a thread of its own while it lasts: the threads show how
    // many wait at once. (The system's list of locks cannot show it: when the list is long it is
    // read in pieces, and other processes' locks coming and going meanwhile list one request twice.)
    int mostThreads = 0;

    while (running > 0)
        mostThreads = std::max (mostThreads, traces::threadCount());

    for (auto& thread : threads)
        thread.join();

    EXPECT_EQ (busy, savers * triesEach);
    EXPECT_EQ (other, 0);
    EXPECT_LE (mostThreads, threadsBefore + savers + 1) << "waits in the lock's queue at once";
    EXPECT_EQ (traces::threadCount(), threadsBefore) << "threads left behind by waits that gave up";
    EXPECT_EQ (traces::descriptorCount(), descriptorsBefore) << "descriptors left behind by waits that gave up";
    EXPECT_EQ (traces::queuedLockRequests (::getpid(), path()), 0);

    // Once the holder lets go, the lock is there to be had at once.
    ASSERT_TRUE (holder.release());
    const settings::FolderLock lock (folder(), 2000);
    EXPECT_EQ (lock.getState(), settings::FolderLock::State::held) << lock.getReason();
}

TEST_F (FolderLockTest, ALockIsLetGoWhenItEndsThoughAForkedChildKeepsItsDescriptor)
{
    enum class Taken
    {
        atOnce,
        afterAWait
    };

    for (const auto taken : { Taken::atOnce, Taken::afterAWait })
    {
        SCOPED_TRACE (taken == Taken::atOnce ? "taken at once" : "taken after a wait");

        // A child that the host forks while the lock is held or awaited, and that does not exec.
        forked::Signal childMayEnd;
        pid_t child = -1;
        const auto forkChild = [&] {
            child = forked::child ([&] {
                childMayEnd.closeSendingEnd();
                return childMayEnd.wait();
            });
            return child > 0;
        };

        if (taken == Taken::atOnce)
        {
            const settings::FolderLock lock (folder(), 2000);
            ASSERT_EQ (lock.getState(), settings::FolderLock::State::held);
            ASSERT_TRUE (forkChild());
        }
        else
        {
            auto holder = std::make_unique<LockHolder> (folder());
            ASSERT_TRUE (holder->isHolding());
            std::atomic<int> state { -1 };
            std::thread waiter ([&] {
                const settings::FolderLock lock (folder(), 60000);
                state = static_cast<int> (lock.getState());
            });

            const bool queued = waitFor ([&] { return traces::queuedLockRequests (::getpid(), path()) == 1; });
            const bool forked = queued && forkChild();
            EXPECT_TRUE (holder->release());
            waiter.join();
            ASSERT_TRUE (queued) << "the wait never showed in the lock's queue";
            ASSERT_TRUE (forked);
            ASSERT_EQ (state, static_cast<int> (settings::FolderLock::State::held));
        }

        // The child still runs, holding copies of every descriptor the lock had.
        const settings::FolderLock next (folder(), 2000);
        EXPECT_EQ (next.getState(), settings::FolderLock::State::held) << next.getReason();

        childMayEnd.send();
        EXPECT_TRUE (forked::endedWell (child));
    }
}
