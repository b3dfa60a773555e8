#include "storage/settings/SettingsStore.h"

#include "storage/ProductInfo.h"
#include "storage/log/LogFile.h"
#include "storage/settings/SettingsDisk.h"
#include "storage/xml/OutsideFile.h"

#include <atomic>
#include <cstdio>
#include <cstring>
#include <map>
#include <optional>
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
            savingAllowed = false;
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

    if (! savingAllowed)
        return failToSave ("it is damaged and could not be moved aside");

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
                return failToSave ("the file is read-only");

            if (! settings::mayWrite (target))
                return failToSave ("this process may not write " + target.getFullPathName());

            merged = withChangesOver (snapshot.values);
            break;

        case Snapshot::Kind::nothing:
            // Nothing to keep on disk (the file is new, was deleted or was just moved aside):
            // everything this process holds is written.
            merged = currentValues();
            break;

        case Snapshot::Kind::stuck:
            savingAllowed = false;
            return failToSave ("it is damaged and could not be moved aside");

        case Snapshot::Kind::unreadable:
            return failToSave ("it could not be read (" + snapshot.reason + ")");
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
            return true;

        case Snapshot::Kind::nothing:
            // Every value held here is then this process's to write.
            for (const auto& held : lastSeen)
                changedKeys.insert (held.first);

            return true;

        case Snapshot::Kind::stuck:
            savingAllowed = false;
            return false;

        case Snapshot::Kind::unreadable:
            report ("Settings file " + file.getFullPathName() + " could not be read again (" + snapshot.reason + ")");
            return false;
    }

    return false;
}

void SettingsStore::propertyChanged()
{
    noteChanges();
    sendChangeMessage();

    if (saveDelayMs > 0)
        timer.startTimer (saveDelayMs);
    else if (saveDelayMs == 0)
        saveIfNeeded();
}

void SettingsStore::SaveTimer::timerCallback() { store.saveIfNeeded(); }

void SettingsStore::noteChanges() const
{
    // juce::PropertySet offers its values to const callers only one at a time.
    const auto& now = const_cast<SettingsStore*> (this)->getAllProperties();
    const auto& keys = now.getAllKeys();
    const auto& values = now.getAllValues();
    std::size_t stillThere = 0;
    bool changed = false;

    for (int i = 0; i < keys.size(); ++i)
    {
        const auto seen = lastSeen.find (keys[i]);

        if (seen != lastSeen.end())
            ++stillThere;

        if (seen == lastSeen.end() || seen->second != values[i])
        {
            changedKeys.insert (keys[i]);
            changed = true;
        }
    }

    if (stillThere < lastSeen.size())
    {
        const std::unordered_set<juce::String> present (keys.begin(), keys.end());

        for (const auto& seen : lastSeen)
            if (present.count (seen.first) == 0)
                changedKeys.insert (seen.first);

        changed = true;
    }

    if (! changed)
        return;

    lastSeen.clear();
    lastSeen.reserve (static_cast<std::size_t> (keys.size()));

    for (int i = 0; i < keys.size(); ++i)
        lastSeen.emplace (keys[i], values[i]);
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

    for (const auto& key : changedKeys)
    {
        const auto held = lastSeen.find (key);
        const auto position = positions.find (key);

        if (held == lastSeen.end())
        {
            if (position != positions.end())
                removed[position->second] = true;
        }
        else if (position != positions.end())
        {
            values[position->second].second = held->second;
        }
        else
        {
            values.emplace_back (key, held->second);
            removed.push_back (false);
        }
    }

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
        auto read = readOutsideFile (target, settings::maxSettingsFileBytes);

        switch (read.outcome)
        {
            case OutsideFileRead::Outcome::missing:
                snapshot.kind = Snapshot::Kind::nothing;
                return snapshot;

            case OutsideFileRead::Outcome::failed:
                snapshot.reason = read.reason;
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

        if (locked == FolderLocked::no)
        {
            folderLock.emplace (target.getParentDirectory(), lockWaitMs);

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

    lastSeen.clear();
    lastSeen.reserve (values.size());

    for (const auto& [key, value] : values)
        lastSeen.emplace (key, value);
}
