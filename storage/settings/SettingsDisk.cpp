#include "storage/settings/SettingsDisk.h"

#include <cerrno>
#include <chrono>
#include <climits>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <functional>
#include <memory>
#include <sys/xattr.h>
#include <system_error>
#include <unistd.h>
#include <vector>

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

/** The names of a file's extended attributes, or nothing (with the error number) when they cannot
    be listed. A file system without them has none. */
std::optional<juce::StringArray> attributeNames (const std::function<ssize_t (char*, size_t)>& list, int& error)
{
    for (;;)
    {
        const auto size = list (nullptr, 0);

        if (size < 0)
        {
            error = errno;

            if (error == ENOTSUP)
                return juce::StringArray();

            return std::nullopt;
        }

        std::vector<char> names (static_cast<std::size_t> (size) + 1, 0);
        const auto got = list (names.data(), static_cast<std::size_t> (size));

        if (got < 0 && errno == ERANGE) // attributes were added meanwhile
            continue;

        if (got < 0)
        {
            error = errno;
            return std::nullopt;
        }

        juce::StringArray result;

        for (std::size_t at = 0; at < static_cast<std::size_t> (got); at += std::strlen (names.data() + at) + 1)
            result.add (juce::String::fromUTF8 (names.data() + at));

        return result;
    }
}

/** The value of one extended attribute, or nothing (with the error number) when it has none. */
std::optional<juce::MemoryBlock> attributeValue (const std::function<ssize_t (void*, size_t)>& get, int& error)
{
    for (;;)
    {
        const auto size = get (nullptr, 0);

        if (size < 0)
        {
            error = errno;
            return std::nullopt;
        }

        juce::MemoryBlock value (static_cast<std::size_t> (size));
        const auto got = get (value.getData(), value.getSize());

        if (got < 0 && errno == ERANGE)
            continue;

        if (got < 0)
        {
            error = errno;
            return std::nullopt;
        }

        value.setSize (static_cast<std::size_t> (got));
        return value;
    }
}

/** Why the owner of the file cannot be given to the one that is to replace it. */
juce::String whoseFile (const Ownership& replaced)
{
    return "it belongs to user " + juce::String (static_cast<juce::int64> (replaced.owner)) + " and group " +
        juce::String (static_cast<juce::int64> (replaced.group));
}

/** Gives the new file, open as the descriptor, what the target it is to replace had: the owner and
    group first (a change of owner clears some permission bits), then the extended attributes, the
    access control list among them, then the permission bits, which with a list are its mask. The
    new file never lets in anyone the old one kept out: a list the folder handed down to the new
    file that the old one did not have is taken off. Empty when done, else why not. */
juce::String giveWhatItHad (int descriptor, const juce::File& target, const Ownership& replaced)
{
    struct stat mine = {};

    if (::fstat (descriptor, &mine) != 0)
        return describeError (errno);

    if (mine.st_uid != replaced.owner || mine.st_gid != replaced.group)
    {
        const auto owner = mine.st_uid != replaced.owner ? replaced.owner : static_cast<uid_t> (-1);
        const auto group = mine.st_gid != replaced.group ? replaced.group : static_cast<gid_t> (-1);

        if (::fchown (descriptor, owner, group) != 0)
            return whoseFile (replaced) + ", which this process cannot give the file that would replace it (" +
                describeError (errno) + ")";
    }

    const auto path = target.getFullPathName().toStdString();
    int error = 0;
    const auto theirs =
        attributeNames ([&path] (char* names, size_t size) { return ::listxattr (path.c_str(), names, size); }, error);

    if (! theirs.has_value())
        return "its extended attributes could not be read: " + describeError (error);

    const auto ours = attributeNames (
        [descriptor] (char* names, size_t size) { return ::flistxattr (descriptor, names, size); }, error);

    if (! ours.has_value())
        return "the extended attributes of its temporary file could not be read: " + describeError (error);

    for (const auto& name : *theirs)
    {
        const auto key = name.toStdString();
        const auto value = attributeValue (
            [&] (void* bytes, size_t size) { return ::getxattr (path.c_str(), key.c_str(), bytes, size); }, error);

        if (! value.has_value())
        {
            if (error == ENODATA) // taken off meanwhile
                continue;

            return "its extended attribute " + name + " could not be read: " + describeError (error);
        }

        // Attributes the system gave the new file already (its security label) are left alone.
        const auto given = attributeValue (
            [&] (void* bytes, size_t size) { return ::fgetxattr (descriptor, key.c_str(), bytes, size); }, error);

        if (given == value)
            continue;

        if (::fsetxattr (descriptor, key.c_str(), value->getData(), value->getSize(), 0) != 0)
            return "its extended attribute " + name + " could not be kept: " + describeError (errno);
    }

    const char* const accessList = "system.posix_acl_access";

    if (ours->contains (accessList) && ! theirs->contains (accessList) && ::fremovexattr (descriptor, accessList) != 0)
        return "the access control list the folder hands down could not be taken off: " + describeError (errno);

    if (::fchmod (descriptor, replaced.mode) != 0)
        return "its permissions could not be kept: " + describeError (errno);

    return {};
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
    // The parts of the path still to walk, the next one last; "resolved" never holds a link.
    std::vector<juce::String> pending;
    const auto addParts = [&pending] (const juce::String& path) {
        juce::StringArray parts;
        parts.addTokens (path, "/", {});
        parts.removeEmptyStrings();

        for (int i = parts.size(); --i >= 0;)
            pending.push_back (parts[i]);
    };

    addParts (file.getFullPathName());
    juce::String resolved;
    int linksFollowed = 0;

    while (! pending.empty())
    {
        const auto part = pending.back();
        pending.pop_back();

        if (part == ".")
            continue;

        // What was resolved is a real folder, so its parent is the one ".." reaches.
        if (part == "..")
        {
            resolved = resolved.upToLastOccurrenceOf ("/", false, false);
            continue;
        }

        const auto next = resolved + "/" + part;
        struct stat info = {};

        // A part that does not exist (the file a save is to create, or its folders) is no link.
        if (::lstat (next.toRawUTF8(), &info) != 0 || ! S_ISLNK (info.st_mode))
        {
            resolved = next;
            continue;
        }

        if (++linksFollowed > maxLinksFollowed)
            return file;

        char target[PATH_MAX];
        const auto length = ::readlink (next.toRawUTF8(), target, sizeof (target) - 1);

        if (length <= 0)
            return file;

        const auto text = juce::String::fromUTF8 (target, static_cast<int> (length));

        if (text.startsWithChar ('/'))
            resolved.clear();

        addParts (text);
    }

    return juce::File (resolved.isEmpty() ? juce::String ("/") : resolved);
}

bool mayWrite (const juce::File& file) { return ::faccessat (AT_FDCWD, pathOf (file), W_OK, AT_EACCESS) == 0; }

Ownership::Ownership (const struct stat& info) : owner (info.st_uid), group (info.st_gid), mode (info.st_mode & 07777)
{}

juce::String replaceFile (const juce::File& target, const juce::MemoryBlock& bytes,
                          const std::optional<Ownership>& replaced)
{
    const auto prefix = target.getFullPathName() + "." + juce::String (static_cast<int> (::getpid())) + "-";

    for (int attempt = 0; attempt < 100; ++attempt)
    {
        const auto temporary = prefix + juce::String (attempt) + ".tmp";
        // A file that replaces another is private until it has been given what that one had.
        const int descriptor = ::open (temporary.toRawUTF8(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW,
                                       replaced.has_value() ? 0600 : 0644);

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

        if (reason.isEmpty() && replaced.has_value())
            reason = giveWhatItHad (descriptor, target, *replaced);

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

    while (const auto* entry = ::readdir (folder))
    {
        const auto name = juce::String::fromUTF8 (entry->d_name);

        if (name.startsWith (start) && saverOf (name.substring (start.length())).has_value())
            ::unlink (pathOf (target.getSiblingFile (name)));
    }

    ::closedir (folder);
}

juce::String describeError (int error) { return std::generic_category().message (error); }
} // namespace settings
