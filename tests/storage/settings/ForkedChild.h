#pragma once

#include <juce_core/juce_core.h>

#include <cerrno>
#include <grp.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

/** What the settings tests need to drive the store from other processes and as another user:
    forked children, a pipe to wait on each other with, and folders opened to every user. */
namespace forked
{
/** One end of a pipe for each direction; a child and its parent wait on each other with it. */
class Signal
{
public:
    Signal()
    {
        if (::pipe (ends) != 0)
            ends[0] = ends[1] = -1;
    }
    ~Signal()
    {
        for (const auto end : ends)
            if (end >= 0)
                ::close (end);
    }

    Signal (const Signal&) = delete;
    Signal& operator= (const Signal&) = delete;

    bool isValid() const { return ends[0] >= 0; }

    /** For the side that only waits, once the child is forked: its wait then ends, giving false,
        when the child is gone without sending. */
    void closeSendingEnd()
    {
        if (ends[1] >= 0)
            ::close (ends[1]);

        ends[1] = -1;
    }

    void send()
    {
        const char byte = 1;
        [[maybe_unused]] const auto written = ::write (ends[1], &byte, 1);
    }

    /** Waits for one send; false when every sender is gone without sending. */
    bool wait()
    {
        char byte = 0;

        for (;;)
        {
            const auto got = ::read (ends[0], &byte, 1);

            if (got == 1)
                return true;

            if (got < 0 && errno == EINTR)
                continue;

            return false;
        }
    }

private:
    int ends[2] = { -1, -1 };
};

/** Runs the work in a forked child that ends with _exit, so that nothing of the test process (its
    other objects, JUCE's shut-down) runs twice. The child's status is 0 when the work gave true. */
template <typename Work>
pid_t child (Work&& work)
{
    const auto pid = ::fork();

    if (pid == 0)
        ::_exit (work() ? 0 : 1);

    return pid;
}

/** The same as an ordinary user: the administrator's child becomes the user nobody, another
    user's child stays that user. */
template <typename Work>
pid_t childAsOrdinaryUser (Work&& work)
{
    return child ([&] {
        if (::geteuid() == 0 && (::setgroups (0, nullptr) != 0 || ::setgid (65534) != 0 || ::setuid (65534) != 0))
            return false;

        return work();
    });
}

/** Whether the child ended by itself with status 0. */
inline bool endedWell (pid_t pid)
{
    int status = 0;

    while (::waitpid (pid, &status, 0) < 0)
        if (errno != EINTR)
            return false;

    return WIFEXITED (status) && WEXITSTATUS (status) == 0;
}

/** Hands a file the test made to the user childAsOrdinaryUser runs as (the test's own user needs
    no handing). */
inline bool giveToOrdinaryUser (const juce::File& file)
{
    return ::geteuid() != 0 || ::chown (file.getFullPathName().toRawUTF8(), 65534, 65534) == 0;
}

/** Lets every user reach the folder through the folders above it, up to the test's own temporary
    home, and gives the folder the mode. */
inline void openToEveryone (const juce::File& folder, mode_t mode = 0777)
{
    ::chmod (folder.getFullPathName().toRawUTF8(), mode);
    const auto testRoot = juce::File ("~").getParentDirectory();

    for (auto above = folder.getParentDirectory(); above.isAChildOf (testRoot) || above == testRoot;
         above = above.getParentDirectory())
    {
        struct stat info = {};

        if (::stat (above.getFullPathName().toRawUTF8(), &info) == 0)
            ::chmod (above.getFullPathName().toRawUTF8(), info.st_mode | 0711);
    }
}
} // namespace forked
