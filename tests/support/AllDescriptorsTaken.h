#pragma once

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>
#include <vector>

/** Whether this build can run with every descriptor taken. The undefined-behaviour sanitizer
    checks each polymorphic call it has not met before through a pipe of its own, and reports the
    call as one on an invalid object when it cannot make the pipe. */
#if defined(__SANITIZE_ADDRESS__)
inline constexpr bool everyDescriptorMayBeTaken = false;
#else
inline constexpr bool everyDescriptorMayBeTaken = true;
#endif

/** Takes every free descriptor of the process for as long as it lives, as a host with a large
    session near its limit does. */
class AllDescriptorsTaken
{
public:
    AllDescriptorsTaken()
    {
        taken.reserve (4096);
        ::getrlimit (RLIMIT_NOFILE, &previous);
        auto lower = previous;
        lower.rlim_cur = std::min<rlim_t> (previous.rlim_cur, 1024);
        limited = ::setrlimit (RLIMIT_NOFILE, &lower) == 0;

        while (taken.size() < taken.capacity())
        {
            const int descriptor = ::open ("/dev/null", O_RDONLY | O_CLOEXEC);

            if (descriptor < 0)
                break;

            taken.push_back (descriptor);
        }
    }

    ~AllDescriptorsTaken()
    {
        for (const auto descriptor : taken)
            ::close (descriptor);

        if (limited)
            ::setrlimit (RLIMIT_NOFILE, &previous);
    }

    AllDescriptorsTaken (const AllDescriptorsTaken&) = delete;
    AllDescriptorsTaken& operator= (const AllDescriptorsTaken&) = delete;

    /** Whether opening a file now fails for want of a descriptor. */
    static bool noneFree()
    {
        const int descriptor = ::open ("/dev/null", O_RDONLY | O_CLOEXEC);

        if (descriptor >= 0)
            ::close (descriptor);

        return descriptor < 0 && errno == EMFILE;
    }

private:
    std::vector<int> taken;
    rlimit previous {};
    bool limited = false;
};
