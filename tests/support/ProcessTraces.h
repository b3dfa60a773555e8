#pragma once

#include <dirent.h>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

/** What a process leaves behind as the system shows it: its threads, its open descriptors and its
    requests waiting in the queue of a file's lock. */
namespace traces
{
/** The entries of a folder below /proc, without "." and "..". */
inline int countEntries (const char* folder)
{
    auto* listing = ::opendir (folder);

    if (listing == nullptr)
        return -1;

    int count = 0;

    while (const auto* entry = ::readdir (listing))
        if (entry->d_name[0] != '.')
            ++count;

    ::closedir (listing);
    return count;
}

/** The threads of this process. */
inline int threadCount() { return countEntries ("/proc/self/task"); }

/** The open descriptors of this process (the listing's own one included). */
inline int descriptorCount() { return countEntries ("/proc/self/fd"); }

/** How many of the process's requests wait for the lock that flock takes on the file or folder
    (the lines of /proc/locks that start with "->"). The system hands a long list out in pieces,
    and while other processes' locks come and go one request may then be counted twice: none is
    always counted right, more only at least. */
inline int queuedLockRequests (pid_t pid, const std::string& path)
{
    struct stat info = {};

    if (::stat (path.c_str(), &info) != 0)
        return -1;

    std::ifstream locks ("/proc/locks");
    const auto inodeEnding = ":" + std::to_string (info.st_ino);
    int count = 0;

    for (std::string line; std::getline (locks, line);)
    {
        if (line.find ("->") == std::string::npos || line.find ("FLOCK") == std::string::npos)
            continue;

        // "1: -> FLOCK  ADVISORY  WRITE <pid> <major>:<minor>:<inode> 0 EOF"
        std::istringstream fields (line.substr (line.find ("->") + 2));
        std::string kind, advisory, access, owner, place;
        fields >> kind >> advisory >> access >> owner >> place;

        if (owner == std::to_string (pid) && place.size() > inodeEnding.size() &&
            place.compare (place.size() - inodeEnding.size(), inodeEnding.size(), inodeEnding) == 0)
            ++count;
    }

    return count;
}
} // namespace traces
