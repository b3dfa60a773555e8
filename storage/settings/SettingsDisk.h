#pragma once

#include "storage/settings/FolderLock.h"

#include <juce_core/juce_core.h>

#include <optional>
#include <sys/stat.h>
#include <sys/types.h>

/** The settings file on disk as several processes share it: what names it, the lock of its folder
    that saves take in turn (FolderLock.h), and replacing it in one rename. Safe on any thread; no
    state. */
namespace settings
{
/** What names a file on disk: a save of any process replaces it with another inode. */
struct FileIdentity
{
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    timespec modified {};
    timespec changed {};

    FileIdentity() = default;
    explicit FileIdentity (const struct stat& info);

    bool operator== (const FileIdentity& other) const;
    bool operator!= (const FileIdentity& other) const { return ! operator== (other); }
};

/** The identity of the file the path names now, following links; nothing when there is none. */
std::optional<FileIdentity> identify (const juce::File& file);

/** The file the path names once links are followed as the system follows them, which may not exist
    yet: every link on the way is read, a folder's link included, and a ".." after a linked folder
    goes up from where the link led. A settings file may be a link, or lie in a linked folder
    (dotfile managers keep them so); a save replaces the file the links name and keeps the links. A
    dangling link names the file a save creates. The path itself when its links go round in a
    circle. */
juce::File followLinks (const juce::File& file);

/** Whether this process may write the file, as the system decides it for the process's own user and
    groups (access control lists included), rather than what the permission bits say. */
bool mayWrite (const juce::File& file);

/** What a file that a save replaces keeps: its owner, group and permission bits. */
struct Ownership
{
    uid_t owner = 0;
    gid_t group = 0;
    mode_t mode = 0;

    Ownership() = default;
    explicit Ownership (const struct stat& info);
};

/** Writes the bytes to a new file beside the target and renames it over the target, so that no
    reader ever finds it missing or half written. The new file gets what the file it replaces had:
    its owner, group, permission bits and extended attributes (its access control list among
    them); a new settings file gets the usual ones. When any of that cannot be given to the new
    file, the target is left as it is. Empty when done, else why not. */
juce::String replaceFile (const juce::File& target, const juce::MemoryBlock& bytes,
                          const std::optional<Ownership>& replaced);

/** Removes the temporary files of saves beside the target: holding the folder lock, no save of any
    process is under way, so each one is left by a save that ended before it was done, whatever
    process id it carries (ids are reused, and another namespace's ids say nothing here). Call it
    holding the lock of the target's folder. */
void removeLeftoverFiles (const juce::File& target);

/** The text of an error number, for the log. */
juce::String describeError (int error);
} // namespace settings
