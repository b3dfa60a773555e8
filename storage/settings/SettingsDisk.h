#pragma once

#include <juce_core/juce_core.h>

#include <optional>
#include <sys/stat.h>
#include <sys/types.h>

/** The settings file on disk as several processes share it: what names it, the lock of its folder
    that saves take in turn, and replacing it in one rename. Safe on any thread; no state. */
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

/** The file the path names once links are followed, which may not exist yet. A settings file may
    be a link (dotfile managers keep them so); a save replaces the file the link names and keeps the
    link. The path itself when it is no link, or when its links go round in a circle. */
juce::File followLinks (const juce::File& file);

/** An exclusive lock of a folder that the saves of every process take in turn; closing the folder
    releases it, also when a process dies holding it. */
class FolderLock
{
public:
    enum class State
    {
        held,
        busy,        // another process held it for the whole wait
        unsupported, // the file system offers no lock (some network mounts)
        failed       // the folder could not be opened: the reason says why
    };

    FolderLock (const juce::File& folder, juce::uint32 waitMs);
    ~FolderLock();

    FolderLock (const FolderLock&) = delete;
    FolderLock& operator= (const FolderLock&) = delete;

    State getState() const noexcept { return state; }
    const juce::String& getReason() const noexcept { return reason; }

private:
    int descriptor = -1;
    State state = State::failed;
    juce::String reason;
};

/** Writes the bytes to a new file beside the target and renames it over the target, so that no
    reader ever finds it missing or half written. The new file gets the given permission bits,
    those of the file it replaces; a new settings file gets the usual ones. Empty when done, else
    why not. */
juce::String replaceFile (const juce::File& target, const juce::MemoryBlock& bytes, std::optional<mode_t> mode);

/** Removes what saves of processes that no longer run left beside the target: their temporary
    files. Call it holding the folder lock. */
void removeLeftoverFiles (const juce::File& target);

/** The text of an error number, for the log. */
juce::String describeError (int error);
} // namespace settings
