#include "storage/xml/OutsideFile.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
bool isSmallRegularFile (const struct stat& info)
{
    return S_ISREG (info.st_mode) && info.st_size >= 0 && info.st_size <= maxOutsideFileBytes;
}

/** Reads to the end, or fails once more than maxOutsideFileBytes arrive. */
bool readAll (int fd, juce::MemoryBlock& contents, std::size_t expectedSize)
{
    juce::MemoryOutputStream out (contents, false);
    out.preallocate (expectedSize);
    char buffer[65536];
    std::size_t total = 0;

    for (;;)
    {
        const auto got = ::read (fd, buffer, sizeof (buffer));

        if (got < 0 && errno == EINTR)
            continue;

        if (got < 0)
            return false;

        if (got == 0)
            break;

        total += static_cast<std::size_t> (got);

        if (total > static_cast<std::size_t> (maxOutsideFileBytes))
            return false;

        out.write (buffer, static_cast<std::size_t> (got));
    }

    out.flush();
    return true;
}
} // namespace

bool readOutsideFile (const juce::File& file, juce::MemoryBlock& contents)
{
    contents.reset();
    const auto* path = file.getFullPathName().toRawUTF8();

    // Tested before opening, because opening a device may itself do something (a tape rewinds,
    // a terminal becomes the controlling one) and opening a pipe waits for a writer.
    struct stat info = {};

    if (::stat (path, &info) != 0 || ! isSmallRegularFile (info))
        return false;

    // Tested again on what was opened, as the name may have been replaced in between; O_NONBLOCK
    // keeps the open from waiting should it now name a pipe, and does nothing to a regular file.
    const int fd = ::open (path, O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);

    if (fd < 0)
        return false;

    const bool read = ::fstat (fd, &info) == 0 && isSmallRegularFile (info) &&
        readAll (fd, contents, static_cast<std::size_t> (info.st_size));
    ::close (fd);

    if (! read)
        contents.reset();

    return read;
}
