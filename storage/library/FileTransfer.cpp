#include "storage/library/FileTransfer.h"

#include <cerrno>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
bool sameFile (const juce::File& a, const juce::File& b)
{
    struct stat first = {}, second = {};

    return ::stat (a.getFullPathName().toRawUTF8(), &first) == 0 &&
        ::stat (b.getFullPathName().toRawUTF8(), &second) == 0 && first.st_dev == second.st_dev &&
        first.st_ino == second.st_ino;
}

bool writeAll (int fd, const char* data, ssize_t size)
{
    while (size > 0)
    {
        const auto written = ::write (fd, data, static_cast<size_t> (size));

        if (written < 0 && errno == EINTR)
            continue;

        if (written <= 0)
            return false;

        data += written;
        size -= written;
    }

    return true;
}

bool copyContent (int in, int out)
{
    char buffer[16384];

    for (;;)
    {
        const auto got = ::read (in, buffer, sizeof (buffer));

        if (got < 0 && errno == EINTR)
            continue;

        if (got < 0)
            return false;

        if (got == 0)
            return true;

        if (! writeAll (out, buffer, got))
            return false;
    }
}

/** A complete copy of the source as a new hidden file beside the target, or a non-existent file.
    The name is made by mkstemp, so no file of anyone else is ever opened or removed here. */
juce::File copyBesideTarget (const juce::File& source, const juce::File& target)
{
    // O_NONBLOCK: a named pipe is refused below instead of waiting here for a writer; regular
    // files read the same either way.
    const auto in = ::open (source.getFullPathName().toRawUTF8(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);

    if (in < 0)
        return {};

    struct stat info = {};
    auto pattern = (target.getParentDirectory().getFullPathName() + "/.pellin2-copy-XXXXXX").toStdString();
    const auto out = ::fstat (in, &info) == 0 && S_ISREG (info.st_mode) ? ::mkostemp (pattern.data(), O_CLOEXEC) : -1;

    if (out < 0)
    {
        ::close (in);
        return {};
    }

    // mkstemp makes the file readable by its owner alone; the copy keeps the source's permissions.
    const bool copied =
        copyContent (in, out) && ::fchmod (out, (info.st_mode & 0777) | S_IWUSR) == 0 && ::fsync (out) == 0;
    ::close (in);

    if (::close (out) != 0 || ! copied)
    {
        ::unlink (pattern.c_str());
        return {};
    }

    return juce::File (juce::String::fromUTF8 (pattern.c_str()));
}

bool renameOver (const juce::File& from, const juce::File& to)
{
    return ::rename (from.getFullPathName().toRawUTF8(), to.getFullPathName().toRawUTF8()) == 0;
}

bool copyOver (const juce::File& source, const juce::File& target)
{
    const auto copy = copyBesideTarget (source, target);

    if (copy == juce::File())
        return false;

    if (renameOver (copy, target))
        return true;

    ::unlink (copy.getFullPathName().toRawUTF8());
    return false;
}
} // namespace

bool transferFile (const juce::File& source, const juce::File& target, FileTransfer how)
{
    if (! source.existsAsFile() || target.isDirectory() || ! target.getParentDirectory().isDirectory())
        return false;

    if (sameFile (source, target))
        return true;

    if (how == FileTransfer::copy)
        return copyOver (source, target);

    if (renameOver (source, target))
        return true;

    // Across file systems a move is a copy and a removal; it is only started when the source's
    // folder lets the source go, so a move never ends up as a copy.
    if (errno != EXDEV || ::access (source.getParentDirectory().getFullPathName().toRawUTF8(), W_OK) != 0)
        return false;

    if (! copyOver (source, target))
        return false;

    return ::unlink (source.getFullPathName().toRawUTF8()) == 0;
}

//==============================================================================
PrivateTemporaryFolder::~PrivateTemporaryFolder()
{
    if (folder == juce::File())
        return;

    // Only what was put here goes, and never through a link: the folder is left when anything
    // else is in it.
    for (const auto& entry : juce::RangedDirectoryIterator (folder, false, "*", juce::File::findFiles))
        if (! entry.getFile().isSymbolicLink())
            entry.getFile().deleteFile();

    ::rmdir (folder.getFullPathName().toRawUTF8());
}

juce::File PrivateTemporaryFolder::get()
{
    if (folder == juce::File())
    {
        const auto base = juce::File::getSpecialLocation (juce::File::tempDirectory);
        auto pattern = (base.getFullPathName() + "/pellin2-presets-XXXXXX").toStdString();

        if (::mkdtemp (pattern.data()) != nullptr)
            folder = juce::File (juce::String::fromUTF8 (pattern.c_str()));
    }

    return folder;
}
