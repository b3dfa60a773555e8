#include "storage/settings/SettingsStore.h"

#include "storage/ProductInfo.h"
#include "storage/log/LogFile.h"
#include "storage/settings/SettingsFileFormat.h"
#include "storage/xml/OutsideFile.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
/** How long a save waits for another process's save to end. Saves take milliseconds; a process
    that holds the lock for longer hangs, and the save then goes ahead rather than be lost. */
constexpr juce::uint32 lockWaitMs = 2000;
/** How often the file is read again when it was replaced while it was read. */
constexpr int maxReadAttempts = 20;

juce::PropertiesFile::Options baseOptions()
{
    juce::PropertiesFile::Options options;
    options.applicationName = product::name;
    options.filenameSuffix = "xml";
    options.storageFormat = juce::PropertiesFile::storeAsXML;
    options.ignoreCaseOfKeyNames = false;
    options.millisecondsBeforeSaving = -1;
    options.doNotSave = true;
    return options;
}

void log (const juce::String& text)
{
    if (auto* logFile = logging::getLog())
        logFile->write (text);
}

/** What names a file on disk: a save of any process replaces it with another inode. */
struct Identity
{
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    timespec modified {};
    timespec changed {};

    explicit Identity (const struct stat& info)
        : device (info.st_dev),
          inode (info.st_ino),
          size (info.st_size),
          modified (info.st_mtim),
          changed (info.st_ctim)
    {}
    Identity() = default;

    bool operator== (const Identity& other) const
    {
        return device == other.device && inode == other.inode && size == other.size &&
            modified.tv_sec == other.modified.tv_sec && modified.tv_nsec == other.modified.tv_nsec &&
            changed.tv_sec == other.changed.tv_sec && changed.tv_nsec == other.changed.tv_nsec;
    }
    bool operator!= (const Identity& other) const { return ! operator== (other); }
};

std::optional<Identity> identify (const juce::File& file, int* error = nullptr)
{
    struct stat info = {};

    if (::stat (file.getFullPathName().toRawUTF8(), &info) != 0)
    {
        if (error != nullptr)
            *error = errno;

        return std::nullopt;
    }

    return Identity (info);
}

/** An exclusive lock on the settings folder, which every process's save takes; closing the folder
    releases it, also when a process dies holding it. */
class FolderLock
{
public:
    explicit FolderLock (const juce::File& folder)
        : descriptor (::open (folder.getFullPathName().toRawUTF8(), O_RDONLY | O_DIRECTORY | O_CLOEXEC))
    {
        if (descriptor < 0)
            return;

        const auto deadline = juce::Time::getMillisecondCounter() + lockWaitMs;

        while (::flock (descriptor, LOCK_EX | LOCK_NB) != 0)
        {
            if (errno == EINTR)
                continue;

            if (errno != EWOULDBLOCK || juce::Time::getMillisecondCounter() >= deadline)
            {
                log ("Settings folder " + folder.getFullPathName() + " stayed locked; saving without the lock");
                return;
            }

            juce::Thread::sleep (2);
        }
    }

    ~FolderLock()
    {
        if (descriptor >= 0)
            ::close (descriptor);
    }

    FolderLock (const FolderLock&) = delete;
    FolderLock& operator= (const FolderLock&) = delete;

private:
    int descriptor;
};

bool writeAll (int descriptor, const juce::MemoryBlock& bytes)
{
    const auto* data = static_cast<const char*> (bytes.getData());
    std::size_t done = 0;

    while (done < bytes.getSize())
    {
        const auto written = ::write (descriptor, data + done, bytes.getSize() - done);

        if (written < 0 && errno == EINTR)
            continue;

        if (written <= 0)
            return false;

        done += static_cast<std::size_t> (written);
    }

    return ::fsync (descriptor) == 0;
}

/** Writes the bytes to a new file beside the settings file and renames it over that, so that no
    reader ever finds the file missing or half written. The temporary name carries the process id
    and is created exclusively: processes forked from one parent never share one. */
bool replaceFile (const juce::File& file, const juce::MemoryBlock& bytes)
{
    const auto prefix = file.getFullPathName() + "." + juce::String (static_cast<int> (::getpid())) + "-";

    for (int attempt = 0; attempt < 100; ++attempt)
    {
        const auto temporary = prefix + juce::String (attempt) + ".tmp";
        const int descriptor =
            ::open (temporary.toRawUTF8(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0644);

        if (descriptor < 0)
        {
            if (errno == EEXIST) // left by a process of the same id that ended mid-save
                continue;

            return false;
        }

        const bool written = writeAll (descriptor, bytes);
        const bool closed = ::close (descriptor) == 0;

        if (written && closed && ::rename (temporary.toRawUTF8(), file.getFullPathName().toRawUTF8()) == 0)
            return true;

        ::unlink (temporary.toRawUTF8());
        return false;
    }

    return false;
}

enum class MoveAside
{
    moved,
    replacedMeanwhile,
    failed
};

/** Renames the file to "<name>.corrupt" (numbered when an earlier one is kept there), but only
    while it is still the file that was read: another process may have saved a good one since.
    The caller holds the folder lock, so no save of this product lands in between. */
MoveAside moveAsideIfUnchanged (const juce::File& file, const Identity& identity)
{
    if (identify (file) != identity)
        return MoveAside::replacedMeanwhile;

    const auto aside = file.getSiblingFile (file.getFileName() + ".corrupt").getNonexistentSibling();
    const bool moved = ::rename (file.getFullPathName().toRawUTF8(), aside.getFullPathName().toRawUTF8()) == 0;

    log ("Settings file " + file.getFullPathName() + " could not be read; " +
         (moved ? "moved to " + aside.getFullPathName() : juce::String ("left in place, nothing is saved")));

    return moved ? MoveAside::moved : MoveAside::failed;
}
} // namespace

/** One read of the settings file and what the store made of it. */
struct SettingsStore::Snapshot
{
    enum class Kind
    {
        nothing,     // no file (or one just moved aside)
        values,      // a file the product wrote
        stuck,       // a file the product could not have written, that could not be moved aside
        unreachable, // a folder, a file that cannot be looked at, or one replaced on every read
    };

    Kind kind = Kind::unreachable;
    juce::StringPairArray values { false };
    bool binaryForm = false;
};

SettingsStore::SettingsStore (const juce::File& settingsFile, int millisecondsBeforeSaving)
    : juce::PropertiesFile (juce::File(), baseOptions()), file (settingsFile), saveDelayMs (millisecondsBeforeSaving)
{
    const juce::ScopedLock guard (getLock());
    const auto snapshot = readSettled (FolderLocked::no);

    if (snapshot.kind == Snapshot::Kind::values)
    {
        takeValues (snapshot.values);
        rewriteWanted = snapshot.binaryForm;
    }

    savingAllowed = snapshot.kind != Snapshot::Kind::stuck;
}

SettingsStore::~SettingsStore()
{
    timer.stopTimer();
    saveIfNeeded();
}

bool SettingsStore::needsToBeSaved() const
{
    const juce::ScopedLock guard (getLock());
    return rewriteWanted || ! changesSinceBase().empty();
}

bool SettingsStore::saveIfNeeded()
{
    const juce::ScopedLock guard (getLock());
    return ! needsToBeSaved() || save();
}

bool SettingsStore::save()
{
    const juce::ScopedLock guard (getLock());
    timer.stopTimer();

    const auto folder = file.getParentDirectory();

    if (! savingAllowed || ! folder.createDirectory())
        return false;

    const FolderLock folderLock (folder);
    const auto snapshot = readSettled (FolderLocked::yes);
    juce::StringPairArray merged (false);

    switch (snapshot.kind)
    {
        case Snapshot::Kind::values:
            merged = snapshot.values;

            for (const auto& change : changesSinceBase())
            {
                if (change.value.has_value())
                    merged.set (change.key, *change.value);
                else
                    merged.remove (juce::StringRef (change.key));
            }

            break;

        case Snapshot::Kind::nothing:
            // Nothing to keep on disk (the file is new, was deleted or was just moved aside):
            // everything this process holds is written.
            merged = getAllProperties();
            break;

        case Snapshot::Kind::stuck:
        case Snapshot::Kind::unreachable:
            return false;
    }

    if (! replaceFile (file, settings::formatSettingsFile (merged)))
        return false;

    takeValues (merged);
    rewriteWanted = false;
    return true;
}

bool SettingsStore::reload()
{
    const juce::ScopedLock guard (getLock());
    const auto changes = changesSinceBase();
    const auto snapshot = readSettled (FolderLocked::no);

    switch (snapshot.kind)
    {
        case Snapshot::Kind::values:
            takeValues (snapshot.values);
            rewriteWanted = snapshot.binaryForm;

            for (const auto& change : changes)
            {
                if (change.value.has_value())
                    getAllProperties().set (change.key, *change.value);
                else
                    getAllProperties().remove (juce::StringRef (change.key));
            }

            return true;

        case Snapshot::Kind::nothing:
            // Every value held here is then this process's to write.
            base.clear();
            return true;

        case Snapshot::Kind::stuck:
            savingAllowed = false;
            return false;

        case Snapshot::Kind::unreachable:
            return false;
    }

    return false;
}

void SettingsStore::propertyChanged()
{
    sendChangeMessage();

    if (saveDelayMs > 0)
        timer.startTimer (saveDelayMs);
    else if (saveDelayMs == 0)
        saveIfNeeded();
}

void SettingsStore::SaveTimer::timerCallback() { store.saveIfNeeded(); }

std::vector<SettingsStore::Change> SettingsStore::changesSinceBase() const
{
    std::vector<Change> changes;
    // juce::PropertySet offers its values to const callers only one at a time.
    const auto& now = const_cast<SettingsStore*> (this)->getAllProperties();
    const auto& keys = now.getAllKeys();
    const auto& values = now.getAllValues();
    const auto& baseKeys = base.getAllKeys();

    for (int i = 0; i < keys.size(); ++i)
    {
        const auto index = baseKeys.indexOf (keys[i], false);

        if (index < 0 || base.getAllValues()[index] != values[i])
            changes.push_back ({ keys[i], values[i] });
    }

    for (const auto& key : baseKeys)
        if (! keys.contains (key, false))
            changes.push_back ({ key, std::nullopt });

    return changes;
}

SettingsStore::Snapshot SettingsStore::readSettled (FolderLocked locked)
{
    // Every decision is made on the bytes of one read. A file the product wrote reads whole
    // whatever happens meanwhile, because every save replaces the file with a new one; only a
    // file that does not read needs to be still the same one when it is moved aside.
    for (int attempt = 0; attempt < maxReadAttempts; ++attempt)
    {
        Snapshot snapshot;
        int error = 0;
        const auto before = identify (file, &error);

        if (! before.has_value())
        {
            if (error == ENOENT || error == ENOTDIR)
                snapshot.kind = Snapshot::Kind::nothing;

            return snapshot;
        }

        if (file.isDirectory())
            return snapshot;

        juce::MemoryBlock bytes;

        if (readOutsideFile (file, bytes))
        {
            if (auto values = settings::parseSettingsFile (bytes))
            {
                snapshot.kind = Snapshot::Kind::values;
                snapshot.values = std::move (*values);
                snapshot.binaryForm = bytes.getSize() >= 4 && std::memcmp (bytes.getData(), "PROP", 4) == 0;
                return snapshot;
            }
        }

        // Bytes that do not read may be those of a file replaced while it was read.
        if (identify (file) != before)
            continue;

        std::optional<FolderLock> folderLock;

        if (locked == FolderLocked::no)
            folderLock.emplace (file.getParentDirectory());

        switch (moveAsideIfUnchanged (file, *before))
        {
            case MoveAside::moved:
                snapshot.kind = Snapshot::Kind::nothing;
                return snapshot;

            case MoveAside::failed:
                snapshot.kind = Snapshot::Kind::stuck;
                return snapshot;

            case MoveAside::replacedMeanwhile:
                break;
        }
    }

    return {};
}

void SettingsStore::takeValues (const juce::StringPairArray& values)
{
    auto& held = getAllProperties();
    held.clear();
    held.addArray (values);
    base = values;
}
