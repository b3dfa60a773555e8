#include "storage/xml/OutsideFile.h"

#include <cerrno>
#include <fcntl.h>
#include <new>
#include <system_error>
#include <unistd.h>

namespace
{
juce::String describeError (int error) { return std::generic_category().message (error); }

/** Why the file is not one to read: empty for a regular file of at most maxBytes. */
juce::String refusal (const struct stat& info, std::size_t maxBytes)
{
    if (! S_ISREG (info.st_mode))
        return "it is not a regular file";

    if (info.st_size < 0 || static_cast<std::size_t> (info.st_size) > maxBytes)
        return "it is larger than the " + juce::String (maxBytes) + " bytes the program reads";

    return {};
}

/** Reads to the end, or fails once more than maxBytes arrive; the reason is empty when done. */
juce::String readAll (int fd, juce::MemoryBlock& contents, std::size_t expectedSize, std::size_t maxBytes)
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
            return describeError (errno);

        if (got == 0)
            break;

        total += static_cast<std::size_t> (got);

        if (total > maxBytes)
            return "it grew past " + juce::String (maxBytes) + " bytes while it was read";

        if (! out.write (buffer, static_cast<std::size_t> (got)))
            return describeError (ENOMEM);
    }

    out.flush();
    return {};
}
} // namespace

OutsideFileRead readOutsideFile (const juce::File& file, std::size_t maxBytes)
{
    OutsideFileRead result;
    const auto* path = file.getFullPathName().toRawUTF8();

    // Tested before opening, because opening a device may itself do something (a tape rewinds,
    // a terminal becomes the controlling one) and opening a pipe waits for a writer.
    if (::stat (path, &result.info) != 0)
    {
        const auto error = errno;
        result.outcome =
            error == ENOENT || error == ENOTDIR ? OutsideFileRead::Outcome::missing : OutsideFileRead::Outcome::failed;
        result.reason = describeError (error);
        return result;
    }

    if (result.reason = refusal (result.info, maxBytes); result.reason.isNotEmpty())
        return result;

    // Tested again on what was opened, as the name may have been replaced in between; O_NONBLOCK
    // keeps the open from waiting should it now name a pipe, and does nothing to a regular file.
    const int fd = ::open (path, O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);

    if (fd < 0)
    {
        const auto error = errno;
        result.outcome = error == ENOENT ? OutsideFileRead::Outcome::missing : OutsideFileRead::Outcome::failed;
        result.reason = describeError (error);
        return result;
    }

    if (::fstat (fd, &result.info) != 0)
        result.reason = describeError (errno);
    else
        result.reason = refusal (result.info, maxBytes);

    if (result.reason.isEmpty())
    {
        try
        {
            result.reason = readAll (fd, result.bytes, static_cast<std::size_t> (result.info.st_size), maxBytes);
        }
        catch (const std::bad_alloc&)
        {
            result.reason = describeError (ENOMEM);
        }
    }

    ::close (fd);

    if (result.reason.isEmpty())
        result.outcome = OutsideFileRead::Outcome::read;
    else
        result.bytes.reset();

    return result;
}

bool readOutsideFile (const juce::File& file, juce::MemoryBlock& contents)
{
    auto read = readOutsideFile (file, static_cast<std::size_t> (maxOutsideFileBytes));
    contents = std::move (read.bytes);
    return read.outcome == OutsideFileRead::Outcome::read;
}
