#include "storage/settings/SettingsStore.h"

#include "storage/ProductInfo.h"
#include "storage/log/LogFile.h"
#include "storage/settings/SettingsDisk.h"
#include "storage/xml/OutsideFile.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <map>
#include <optional>
#include <unistd.h>
#include <unordered_map>
#include <unordered_set>

namespace
{
/** How long a save waits for another process's save to end. Saves take milliseconds; when the
    lock stays taken for longer, the save is tried again later rather than write without it. */
constexpr juce::uint32 lockWaitMs = 2000;
/** How long the last save of a closing store waits: there is no later one. */
constexpr juce::uint32 closingLockWaitMs = 30000;
/** How often a save follows links that were changed while it waited for the lock. */
constexpr int maxLinkChanges = 10;
/** How often the file is read again when it was replaced while it was read. */
constexpr int maxReadAttempts = 20;
/** How long a save kept out by the file waits before it reads the unchanged file again: what keeps
    it out may lie where no look at the file or its folder shows (a folder further up, a file system
    mounted anew). */
constexpr juce::uint32 obstacleRecheckMs = 5 * 60 * 1000;
/** Why nothing is saved over a damaged file that could not be moved aside. */
constexpr const char* stuckReason = "it is damaged and could not be moved aside";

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

enum class MoveAside
{
    moved,
    replacedMeanwhile,
    failed
};

/** Renames the file to "<name>.corrupt" (numbered when an earlier one is kept there), but only
    while it is still the file that was read: another process may have saved a good one since.
    The caller holds the folder lock, so no save of this product lands in between. */
MoveAside moveAsideIfUnchanged (const juce::File& file, const settings::FileIdentity& identity)
{
    if (settings::identify (file) != identity)
        return MoveAside::replacedMeanwhile;

    const auto aside = file.getSiblingFile (file.getFileName() + ".corrupt").getNonexistentSibling();
    const bool moved = std::rename (file.getFullPathName().toRawUTF8(), aside.getFullPathName().toRawUTF8()) == 0;

    log ("Settings file " + file.getFullPathName() + " is damaged; " +
         (moved ? "moved to " + aside.getFullPathName() : juce::String ("left in place, nothing is saved")));

    return moved ? MoveAside::moved : MoveAside::failed;
}

/** A file as the system shows it, following links: what names it and who may do what with it.
    A change of its permissions shows here even within one tick of the clock that stamps its
    times. */
struct FileState
{
    settings::FileIdentity identity;
    mode_t mode = 0;
    uid_t owner = 0;
    gid_t group = 0;

    bool operator== (const FileState& other) const
    {
        return identity == other.identity && mode == other.mode && owner == other.owner && group == other.group;
    }

    bool operator!= (const FileState& other) const { return ! operator== (other); }
};

std::optional<FileState> stateOf (const juce::File& file)
{
    struct stat info = {};

    if (::stat (file.getFullPathName().toRawUTF8(), &info) != 0)
        return std::nullopt;

    return FileState { settings::FileIdentity (info), info.st_mode, info.st_uid, info.st_gid };
}

/** Whether a file that could not be read refuses for what it is (no regular file, too large) or
    for who may read it, which reading it again before it changes cannot mend; unlike a lack of
    descriptors or memory, or a failing disk, which pass. */
bool refusesByItself (const juce::File& target)
{
    const auto path = target.getFullPathName();
    struct stat info = {};

    if (::stat (path.toRawUTF8(), &info) != 0)
        return errno == EACCES || errno == ELOOP || errno == ENAMETOOLONG;

    if (! S_ISREG (info.st_mode) || info.st_size < 0 ||
        static_cast<std::size_t> (info.st_size) > settings::maxSettingsFileBytes)
        return true;

    return ::faccessat (AT_FDCWD, path.toRawUTF8(), R_OK, AT_EACCESS) != 0 && errno == EACCES;
}

/** Whether two texts are the very same one. A copy of a juce::String shares its text, so a text
    that is not the one seen was set since, whatever it reads. */
bool sameText (const juce::String& a, const juce::String& b) noexcept
{
    return a.getCharPointer().getAddress() == b.getCharPointer().getAddress();
}

/** Whether the lock of the folder may be counted on; without one, saves go on unlocked. */
bool mayGoOn (const settings::FolderLock& lock, const juce::File& folder)
{
    if (lock.getState() != settings::FolderLock::State::unsupported)
        return lock.getState() == settings::FolderLock::State::held;

    static std::atomic<bool> said { false };

    if (! said.exchange (true))
        log ("Settings folder " + folder.getFullPathName() + " offers no lock (" + lock.getReason() +
             "); settings are saved without one");

    return true;
}
} // namespace

/** One read of the settings file and what the store made of it. */
struct SettingsStore::Snapshot
{
    enum class Kind
    {
        nothing,    // no file (or one just moved aside)
        values,     // a file the product wrote
        stuck,      // a file the product could not have written, that could not be moved aside
        unreadable, // a file that could not be read whole, or that was replaced on every read
    };

    Kind kind = Kind::unreadable;
    settings::SettingsValues values;
    bool binaryForm = false;
    /** The owner, group and permission bits of the file read. */
    std::optional<settings::Ownership> ownership;
    juce::String reason;
    /** The file and its folder as they were just before the read. */
    std::optional<FileState> fileState, folderState;
    /** For a file that could not be read: it refused by what it is or by its permissions. */
    bool refusedByTheFile = false;
};

/** What keeps saves from writing until the file changes: a damaged file that could not be moved
    aside, a read-only one, one that refuses to be read. */
struct SettingsStore::Obstacle
{
    juce::String reason;
    /** The file and its folder as they were when they were read. */
    std::optional<FileState> fileState, folderState;
    juce::uint32 foundMs = 0;
};

SettingsStore::SettingsStore (const juce::File& settingsFile, int millisecondsBeforeSaving)
    : juce::PropertiesFile (juce::File(), baseOptions()), file (settingsFile), saveDelayMs (millisecondsBeforeSaving)
{
    const juce::ScopedLock guard (getLock());
    const auto snapshot = readSettled (settings::followLinks (file), FolderLocked::no);

    switch (snapshot.kind)
    {
        case Snapshot::Kind::values:
            takeValues (snapshot.values);
            rewriteWanted = snapshot.binaryForm;
            break;

        case Snapshot::Kind::nothing:
            break;

        case Snapshot::Kind::stuck:
            noteObstacle (snapshot, stuckReason);
            break;

        case Snapshot::Kind::unreadable:
            report ("Settings file " + file.getFullPathName() + " could not be read (" + snapshot.reason +
                    "); it is left as it is and nothing is saved over it until it can be read");
            break;
    }
}

SettingsStore::~SettingsStore()
{
    timer.stopTimer();

    if (needsToBeSaved())
        saveWaiting (closingLockWaitMs);

    timer.stopTimer();
}

bool SettingsStore::needsToBeSaved() const
{
    const juce::ScopedLock guard (getLock());
    noteChanges();
    return rewriteWanted || ! changedKeys.empty();
}

bool SettingsStore::saveIfNeeded()
{
    const juce::ScopedLock guard (getLock());
    return ! needsToBeSaved() || save();
}

bool SettingsStore::save() { return saveWaiting (lockWaitMs); }

bool SettingsStore::saveWaiting (juce::uint32 waitMs)
{
    const juce::ScopedLock guard (getLock());
    timer.stopTimer();
    noteChanges();

    // Reading the file again before what kept the last save out can have changed would only
    // find the same.
    if (obstacle != nullptr && ! obstacleMayHaveGone (settings::followLinks (file)))
        return failToSave (obstacle->reason);

    // The lock is that of the folder of the file a save replaces, whatever name led there, so that
    // every process writing that file takes turns. A dangling link names a file to be made, maybe in
    // a folder to be made.
    auto target = settings::followLinks (file);

    for (const auto& folder : { file.getParentDirectory(), target.getParentDirectory() })
        if (const auto made = folder.createDirectory(); made.failed())
            return failToSave ("its folder " + folder.getFullPathName() +
                               " could not be made: " + made.getErrorMessage());

    std::optional<settings::FolderLock> folderLock;

    for (int attempt = 0;; ++attempt)
    {
        const auto folder = target.getParentDirectory();
        folderLock.emplace (folder, waitMs);

        if (! mayGoOn (*folderLock, folder))
            return failToSave (folderLock->getReason());

        // A link changed while the lock was awaited leads to another folder and its lock.
        const auto now = settings::followLinks (file);

        if (now == target)
            break;

        target = now;

        if (attempt == maxLinkChanges)
            return failToSave ("its links kept changing while it was saved");
    }

    if (folderLock->getState() == settings::FolderLock::State::held)
        settings::removeLeftoverFiles (target);

    const auto snapshot = readSettled (target, FolderLocked::yes);
    settings::SettingsValues merged;

    switch (snapshot.kind)
    {
        case Snapshot::Kind::values:
            // A file no one may write is one the user made read-only, also to the administrator.
            if (snapshot.ownership.has_value() && (snapshot.ownership->mode & 0222) == 0)
            {
                noteObstacle (snapshot, "the file is read-only");
                return failToSave ("the file is read-only");
            }

            if (! settings::mayWrite (target))
            {
                const auto reason = "this process may not write " + target.getFullPathName();
                noteObstacle (snapshot, reason);
                return failToSave (reason);
            }

            merged = withChangesOver (snapshot.values);
            break;

        case Snapshot::Kind::nothing:
            // Nothing to keep on disk (the file is new, was deleted or was just moved aside):
            // everything this process holds is written.
            merged = currentValues();
            break;

        case Snapshot::Kind::stuck:
            noteObstacle (snapshot, stuckReason);
            return failToSave (stuckReason);

        case Snapshot::Kind::unreadable:
        {
            const auto reason = "it could not be read (" + snapshot.reason + ")";

            if (snapshot.refusedByTheFile)
                noteObstacle (snapshot, reason);

            return failToSave (reason);
        }
    }

    const auto bytes = settings::formatSettingsFile (merged);

    if (bytes.getSize() > settings::maxSettingsFileBytes)
        return failToSave ("it would grow to " + juce::String (bytes.getSize()) + " bytes, more than the " +
                           juce::String (settings::maxSettingsFileBytes) + " bytes the program reads back");

    if (const auto reason = settings::replaceFile (target, bytes, snapshot.ownership); reason.isNotEmpty())
        return failToSave (reason);

    takeValues (merged);
    changedKeys.clear();
    rewriteWanted = false;
    obstacle.reset();
    lastProblem.clear();
    return true;
}

bool SettingsStore::failToSave (const juce::String& reason)
{
    report ("Settings file " + file.getFullPathName() + " was not saved: " + reason +
            "; the changes are kept and saved once it can be");

    if (saveDelayMs > 0)
        timer.startTimer (saveDelayMs);

    return false;
}

void SettingsStore::noteObstacle (const Snapshot& snapshot, const juce::String& reason)
{
    obstacle = std::make_unique<Obstacle>();
    obstacle->reason = reason;
    obstacle->fileState = snapshot.fileState;
    obstacle->folderState = snapshot.folderState;
    obstacle->foundMs = juce::Time::getMillisecondCounter();
}

bool SettingsStore::obstacleMayHaveGone (const juce::File& target) const
{
    // A file mends by changing: its bytes, its permissions or owner, or by going. A damaged file
    // can be moved aside once its folder lets it, which shows in the folder's state.
    return stateOf (target) != obstacle->fileState || stateOf (target.getParentDirectory()) != obstacle->folderState ||
        juce::Time::getMillisecondCounter() - obstacle->foundMs >= obstacleRecheckMs;
}

void SettingsStore::report (const juce::String& problem)
{
    if (problem == lastProblem)
        return;

    lastProblem = problem;
    log (problem);
}

bool SettingsStore::reload()
{
    const juce::ScopedLock guard (getLock());
    noteChanges();
    const auto snapshot = readSettled (settings::followLinks (file), FolderLocked::no);

    switch (snapshot.kind)
    {
        case Snapshot::Kind::values:
            takeValues (withChangesOver (snapshot.values));
            rewriteWanted = snapshot.binaryForm;
            obstacle.reset();
            return true;

        case Snapshot::Kind::nothing:
            // Every value held here is then this process's to write.
            for (const auto& key : seenKeys)
                changedKeys.insert (key);

            obstacle.reset();
            return true;

        case Snapshot::Kind::stuck:
            noteObstacle (snapshot, stuckReason);
            return false;

        case Snapshot::Kind::unreadable:
            report ("Settings file " + file.getFullPathName() + " could not be read again (" + snapshot.reason + ")");
            return false;
    }

    return false;
}

void SettingsStore::propertyChanged()
{
    // juce::PropertySet calls this holding its lock, but for its assignment.
    const juce::ScopedLock guard (getLock());
    noteChanges (Look::atChangedValues);
    sendChangeMessage();

    if (saveDelayMs > 0)
        timer.startTimer (saveDelayMs);
    else if (saveDelayMs == 0)
        saveIfNeeded();
}

void SettingsStore::SaveTimer::timerCallback() { store.saveIfNeeded(); }

void SettingsStore::noteChanges (Look look) const
{
    // Called on every change, for juce::PropertySet names no key: the change is found by walking
    // the properties beside what was seen, in the same order, comparing texts by address, which
    // costs less than JUCE's own search for the key. A held key set changes its value in place, a
    // new key comes at the end, a removed one leaves a gap; anything else (a change made on the
    // properties' own arrays, which sends no notice) is compared key by key. A change notice
    // looks at the keys of the values that changed only; a key replaced in place without a notice
    // stays unseen until a look everywhere, before every save, finds it.
    auto& now = const_cast<SettingsStore*> (this)->getAllProperties();
    const auto* keys = now.getAllKeys().begin();
    const auto* values = now.getAllValues().begin();
    const int size = now.size();
    const int seen = seenKeys.size();
    const auto* seenKey = seenKeys.begin();
    auto* seenValue = seenValues.begin();

    const auto noteValue = [&] (int held, int was) {
        if (values[held] != seenValue[was])
            changedKeys.insert (keys[held]);

        seenValue[was] = values[held];
    };

    if (size >= seen)
    {
        if (look == Look::everywhere)
            for (int i = 0; i < seen; ++i)
                if (! sameText (keys[i], seenKey[i]))
                    return noteEveryChange();

        for (int i = 0; i < seen; ++i)
        {
            if (sameText (values[i], seenValue[i]))
                continue;

            if (! sameText (keys[i], seenKey[i]))
                return noteEveryChange();

            noteValue (i, i);
        }

        for (int i = seen; i < size; ++i)
        {
            changedKeys.insert (keys[i]);
            seenKeys.add (keys[i]);
            seenValues.add (values[i]);
        }

        return;
    }

    // Keys removed: the keys held must be those seen, in order, with gaps.
    int held = 0;

    for (int was = 0; was < seen && held < size; ++was)
        if (sameText (keys[held], seenKey[was]))
            ++held;

    if (held < size)
        return noteEveryChange();

    held = 0;
    int lastGone = -1;

    for (int was = 0; was < seen; ++was)
    {
        if (held < size && sameText (keys[held], seenKey[was]))
        {
            if (! sameText (values[held], seenValue[was]))
                noteValue (held, was);

            ++held;
        }
        else
        {
            changedKeys.insert (seenKey[was]);
            lastGone = was;
        }
    }

    if (seen - size == 1)
    {
        seenKeys.remove (lastGone);
        seenValues.remove (lastGone);
    }
    else
    {
        seenKeys = now.getAllKeys();
        seenValues = now.getAllValues();
    }
}

void SettingsStore::noteEveryChange() const
{
    const auto& now = const_cast<SettingsStore*> (this)->getAllProperties();
    const auto& keys = now.getAllKeys();
    const auto& values = now.getAllValues();
    std::unordered_map<juce::String, juce::String> before;
    before.reserve (static_cast<std::size_t> (seenKeys.size()));

    for (int i = 0; i < seenKeys.size(); ++i)
        before.emplace (seenKeys[i], seenValues[i]);

    for (int i = 0; i < keys.size(); ++i)
    {
        const auto was = before.find (keys[i]);

        if (was == before.end() || was->second != values[i])
            changedKeys.insert (keys[i]);

        if (was != before.end())
            before.erase (was);
    }

    for (const auto& gone : before)
        changedKeys.insert (gone.first);

    seenKeys = keys;
    seenValues = values;
}

settings::SettingsValues SettingsStore::currentValues() const
{
    const auto& now = const_cast<SettingsStore*> (this)->getAllProperties();
    settings::SettingsValues values;
    values.reserve (static_cast<std::size_t> (now.size()));

    for (int i = 0; i < now.size(); ++i)
        values.emplace_back (now.getAllKeys()[i], now.getAllValues()[i]);

    return values;
}

settings::SettingsValues SettingsStore::withChangesOver (settings::SettingsValues values) const
{
    std::unordered_map<juce::String, std::size_t> positions;
    positions.reserve (values.size());

    for (std::size_t i = 0; i < values.size(); ++i)
        positions.emplace (values[i].first, i);

    std::vector<bool> removed (values.size(), false);
    std::unordered_set<juce::String> stillHeld;
    const auto& now = const_cast<SettingsStore*> (this)->getAllProperties();

    for (int i = 0; i < now.size(); ++i)
    {
        const auto& key = now.getAllKeys()[i];

        if (changedKeys.count (key) == 0)
            continue;

        stillHeld.insert (key);

        if (const auto position = positions.find (key); position != positions.end())
        {
            values[position->second].second = now.getAllValues()[i];
        }
        else
        {
            values.emplace_back (key, now.getAllValues()[i]);
            removed.push_back (false);
        }
    }

    for (const auto& key : changedKeys)
        if (stillHeld.count (key) == 0)
            if (const auto position = positions.find (key); position != positions.end())
                removed[position->second] = true;

    settings::SettingsValues result;
    result.reserve (values.size());

    for (std::size_t i = 0; i < values.size(); ++i)
        if (! removed[i])
            result.push_back (std::move (values[i]));

    return result;
}

SettingsStore::Snapshot SettingsStore::readSettled (const juce::File& target, FolderLocked locked)
{
    // Every decision is made on the bytes of one read. A file the product wrote reads whole
    // whatever happens meanwhile, because every save replaces the file with a new one. A file
    // that could not be read is left alone: nothing says it is damaged. Only one that was read
    // whole and does not parse is moved aside, and only while it is still that same file.
    for (int attempt = 0; attempt < maxReadAttempts; ++attempt)
    {
        Snapshot snapshot;
        snapshot.fileState = stateOf (target);
        snapshot.folderState = stateOf (target.getParentDirectory());
        auto read = readOutsideFile (target, settings::maxSettingsFileBytes);

        switch (read.outcome)
        {
            case OutsideFileRead::Outcome::missing:
                snapshot.kind = Snapshot::Kind::nothing;
                return snapshot;

            case OutsideFileRead::Outcome::failed:
                snapshot.reason = read.reason;
                snapshot.refusedByTheFile = refusesByItself (target);
                return snapshot;

            case OutsideFileRead::Outcome::read:
                break;
        }

        const settings::FileIdentity identity (read.info);

        if (auto values = settings::parseSettingsFile (read.bytes))
        {
            snapshot.kind = Snapshot::Kind::values;
            snapshot.values = std::move (*values);
            snapshot.binaryForm = read.bytes.getSize() >= 4 && std::memcmp (read.bytes.getData(), "PROP", 4) == 0;
            snapshot.ownership = settings::Ownership (read.info);
            return snapshot;
        }

        // Bytes that do not read may be those of a file replaced while it was read.
        if (settings::identify (target) != identity)
            continue;

        std::optional<settings::FolderLock> folderLock;

        // Outside a save the file is read as an instance opens, on a thread of the host's, which
        // must not wait for another process's save: a damaged file found while the lock is taken
        // is moved aside by the next save, which holds the lock.
        if (locked == FolderLocked::no)
        {
            folderLock.emplace (target.getParentDirectory(), 0);

            if (! mayGoOn (*folderLock, target.getParentDirectory()))
            {
                snapshot.reason = "it does not read, and " + folderLock->getReason();
                return snapshot;
            }
        }

        switch (moveAsideIfUnchanged (target, identity))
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

    Snapshot replaced;
    replaced.reason = "it was replaced on every read";
    return replaced;
}

void SettingsStore::takeValues (const settings::SettingsValues& values)
{
    // juce::StringPairArray searches its whole list for every key it is given one at a time; a
    // map is added in one pass.
    const std::map<juce::String, juce::String> sorted (values.begin(), values.end());
    auto& held = getAllProperties();
    held.clear();
    held.addMap (sorted);

    seenKeys = held.getAllKeys();
    seenValues = held.getAllValues();
}
