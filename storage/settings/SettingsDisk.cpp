#include "storage/settings/SettingsDisk.h"

#include <cerrno>
#include <climits>
#include <csignal>
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <system_error>
#include <unistd.h>

namespace settings
{
namespace
{
/** Links followed before a chain of them is taken for a circle, as the system itself counts. */
constexpr int maxLinksFollowed = 40;

bool sameTime (const timespec& a, const timespec& b) { return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec; }

const char* pathOf (const juce::File& file) { return file.getFullPathName().toRawUTF8(); }

/** "<process id>-<number>.tmp", as the temporary file of a save ends after the target's name and a
    full stop: the process id, or nothing when the name is not of that form. */
std::optional<pid_t> saverOf (const juce::String& ending)
{
    if (! ending.endsWith (".tmp"))
        return std::nullopt;

    const auto middle = ending.dropLastCharacters (4);
    const auto dash = middle.indexOfChar ('-');

    if (dash <= 0 || dash == middle.length() - 1 || ! middle.containsOnly ("0123456789-") ||
        middle.lastIndexOfChar ('-') != dash || dash > 9)
        return std::nullopt;

    return static_cast<pid_t> (middle.substring (0, dash).getLargeIntValue());
}
} // namespace

FileIdentity::FileIdentity (const struct stat& info)
    : device (info.st_dev), inode (info.st_ino), size (info.st_size), modified (info.st_mtim), changed (info.st_ctim)
{}

bool FileIdentity::operator== (const FileIdentity& other) const
{
    return device == other.device && inode == other.inode && size == other.size &&
        sameTime (modified, other.modified) && sameTime (changed, other.changed);
}

std::optional<FileIdentity> identify (const juce::File& file)
{
    struct stat info = {};

    if (::stat (pathOf (file), &info) != 0)
        return std::nullopt;

    return FileIdentity (info);
}

juce::File followLinks (const juce::File& file)
{
    auto path = file;

    for (int hop = 0; hop < maxLinksFollowed; ++hop)
    {
        struct stat info = {};

        if (::lstat (pathOf (path), &info) != 0 || ! S_ISLNK (info.st_mode))
            return path;

        char target[PATH_MAX];
        const auto length = ::readlink (pathOf (path), target, sizeof (target) - 1);

        if (length <= 0)
            return path;

        const auto text = juce::String::fromUTF8 (target, static_cast<int> (length));
        path = text.startsWithChar ('/') ? juce::File (text) : path.getParentDirectory().getChildFile (text);
    }

    return file;
}

FolderLock::FolderLock (const juce::File& folder, juce::uint32 waitMs)
    : descriptor (::open (pathOf (folder), O_RDONLY | O_DIRECTORY | O_CLOEXEC))
{
    if (descriptor < 0)
    {
        reason = describeError (errno);
        return;
    }

    const auto deadline = juce::Time::getMillisecondCounter() + waitMs;
    int pauseMs = 1;

    for (;;)
    {
        if (::flock (descriptor, LOCK_EX | LOCK_NB) == 0)
        {
            state = State::held;
            return;
        }

        const auto error = errno;

        if (error == EINTR)
            continue;

        if (error == ENOLCK || error == EOPNOTSUPP || error == ENOSYS)
        {
            state = State::unsupported;
            reason = describeError (error);
            return;
        }

        if (error != EWOULDBLOCK)
        {
            reason = describeError (error);
            return;
        }

        if (juce::Time::getMillisecondCounter() >= deadline)
        {
            state = State::busy;
            reason = "another process's save held the lock of the settings folder for " + juce::String (waitMs) + " ms";
            return;
        }

        juce::Thread::sleep (pauseMs);
        pauseMs = std::min (pauseMs * 2, 20);
    }
}

FolderLock::~FolderLock()
{
    if (descriptor >= 0)
        ::close (descriptor);
}

juce::String replaceFile (const juce::File& target, const juce::MemoryBlock& bytes, std::optional<mode_t> mode)
{
    const auto prefix = target.getFullPathName() + "." + juce::String (static_cast<int> (::getpid())) + "-";

    for (int attempt = 0; attempt < 100; ++attempt)
    {
        const auto temporary = prefix + juce::String (attempt) + ".tmp";
        // A file that replaces a private one is private from the start.
        const int descriptor = ::open (temporary.toRawUTF8(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW,
                                       mode.has_value() ? 0600 : 0644);

        if (descriptor < 0)
        {
            if (errno == EEXIST) // left by a process of the same id that ended mid-save
                continue;

            return "its temporary file " + temporary + " could not be made: " + describeError (errno);
        }

        juce::String reason;
        const auto* data = static_cast<const char*> (bytes.getData());
        std::size_t done = 0;

        while (reason.isEmpty() && done < bytes.getSize())
        {
            const auto written = ::write (descriptor, data + done, bytes.getSize() - done);

            if (written < 0 && errno == EINTR)
                continue;

            if (written <= 0)
                reason = describeError (written < 0 ? errno : ENOSPC);
            else
                done += static_cast<std::size_t> (written);
        }

        if (reason.isEmpty() && mode.has_value() && ::fchmod (descriptor, *mode) != 0)
            reason = describeError (errno);

        if (reason.isEmpty() && ::fsync (descriptor) != 0)
            reason = describeError (errno);

        if (::close (descriptor) != 0 && reason.isEmpty())
            reason = describeError (errno);

        if (reason.isEmpty() && ::rename (temporary.toRawUTF8(), pathOf (target)) != 0)
            reason = describeError (errno);

        if (reason.isNotEmpty())
            ::unlink (temporary.toRawUTF8());

        return reason;
    }

    return "no free name for its temporary file";
}

void removeLeftoverFiles (const juce::File& target)
{
    auto* folder = ::opendir (pathOf (target.getParentDirectory()));

    if (folder == nullptr)
        return;

    const auto start = target.getFileName() + ".";
    const auto self = ::getpid();

    while (const auto* entry = ::readdir (folder))
    {
        const auto name = juce::String::fromUTF8 (entry->d_name);

        if (! name.startsWith (start))
            continue;

        const auto saver = saverOf (name.substring (start.length()));

        // A process that no longer runs is mid-save no more, and under the lock neither is this one:
        // its own id on a file means an ended process had the id before.
        if (saver.has_value() && *saver > 0 && (*saver == self || (::kill (*saver, 0) != 0 && errno == ESRCH)))
            ::unlink (pathOf (target.getSiblingFile (name)));
    }

    ::closedir (folder);
}

juce::String describeError (int error) { return std::generic_category().message (error); }
} // namespace settings
