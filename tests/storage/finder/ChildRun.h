#pragma once

#include <cerrno>
#include <chrono>
#include <csignal>
#include <fstream>
#include <functional>
#include <optional>
#include <poll.h>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace finder_testing
{
/** What a child run gave back: its text, and how far its memory use grew above the parent's. */
struct ChildResult
{
    std::string output;
    long memoryGrowthKiB = 0;
};

/** The resident size of this process in KiB, from /proc; 0 when it cannot be read. */
inline long residentKiB()
{
    std::ifstream status ("/proc/self/status");
    std::string key;

    while (status >> key)
    {
        if (key == "VmRSS:")
        {
            long kiB = 0;
            status >> kiB;
            return kiB;
        }

        status.ignore (4096, '\n');
    }

    return 0;
}

/**
    Runs the work in a forked child and gives back the text it returned, or nothing when the child
    did not end cleanly within the deadline. A child still running at the deadline is killed, so
    work that hangs for ever (waiting on a pipe, reading a device without end) fails the test
    instead of blocking the run. The child's address space is capped at 1 GiB above what it
    started with, so such work cannot take the machine's memory either.
*/
inline std::optional<ChildResult> runInChild (const std::function<std::string()>& work,
                                              std::chrono::milliseconds deadline)
{
    int channel[2];

    if (::pipe (channel) != 0)
        return std::nullopt;

    const long parentResidentKiB = residentKiB();
    const pid_t child = ::fork();

    if (child < 0)
    {
        ::close (channel[0]);
        ::close (channel[1]);
        return std::nullopt;
    }

    if (child == 0)
    {
        ::close (channel[0]);

        rlimit limit {};
        if (::getrlimit (RLIMIT_AS, &limit) == 0)
        {
            std::ifstream status ("/proc/self/status");
            std::string key;
            long sizeKiB = 0;
            while (status >> key && key != "VmSize:")
                status.ignore (4096, '\n');
            status >> sizeKiB;
            limit.rlim_cur = static_cast<rlim_t> (sizeKiB + 1024L * 1024L) * 1024u;
            ::setrlimit (RLIMIT_AS, &limit);
        }

        const auto text = work();

        for (std::size_t done = 0; done < text.size();)
        {
            const auto written = ::write (channel[1], text.data() + done, text.size() - done);
            if (written <= 0)
                ::_exit (2);
            done += static_cast<std::size_t> (written);
        }

        ::_exit (0);
    }

    ::close (channel[1]);
    ChildResult result;
    bool ended = false;
    const auto end = std::chrono::steady_clock::now() + deadline;

    while (! ended)
    {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds> (end - std::chrono::steady_clock::now()).count();

        if (left <= 0)
            break;

        pollfd readable { channel[0], POLLIN, 0 };
        const int ready = ::poll (&readable, 1, static_cast<int> (left));

        if (ready < 0 && errno == EINTR)
            continue;

        if (ready <= 0)
            break;

        char buffer[4096];
        const auto got = ::read (channel[0], buffer, sizeof (buffer));

        if (got > 0)
            result.output.append (buffer, static_cast<std::size_t> (got));
        else if (got == 0)
            ended = true;
        else if (errno != EINTR)
            break;
    }

    ::close (channel[0]);

    if (! ended)
        ::kill (child, SIGKILL);

    int status = 0;
    rusage usage {};

    while (::wait4 (child, &status, 0, &usage) < 0 && errno == EINTR)
    {}

    if (! ended || ! WIFEXITED (status) || WEXITSTATUS (status) != 0)
        return std::nullopt;

    // The child started with the parent's pages, so its peak above the parent's size is what the
    // work itself took.
    result.memoryGrowthKiB = usage.ru_maxrss - parentResidentKiB;
    return result;
}
} // namespace finder_testing
