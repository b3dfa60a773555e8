#pragma once

#include "storage/settings/SettingsFileFormat.h"

#include <juce_data_structures/juce_data_structures.h>
#include <juce_events/juce_events.h>

#include <memory>
#include <set>

/**
    The settings of one settings file as this process keeps them: a juce::PropertiesFile whose
    values every instance in the process shares, and which another process may change on disk at
    any time.

    JUCE's own properties file writes its whole copy from memory, which erases whatever another
    instance or process stored since it read the file. This one remembers which keys this process
    set or removed since it last read or wrote the file; a save reads the file again, writes those
    keys over what it found, whatever their values, and takes the result as its values. It reads and
    writes the file itself: JUCE's properties file is given no file at all, so that neither its
    reader nor its save (its timer, saveIfNeeded and its destructor) ever touches the settings
    file. Use this class's getFile, save, saveIfNeeded and needsToBeSaved, not those of the base.

    The file is read in one go and judged on those bytes. A file that could not be read (no free
    descriptor, no right to read it, too large) stays as it is, and nothing is written over it
    until it reads. A file read whole that the product could not have written is moved aside as
    "<name>.corrupt", and only while it is still the very file that was read; when it cannot be,
    saves wait until it reads, is gone or can be moved aside. A save kept out by the file itself
    (damaged, read-only, refusing to be read) is tried again without reading the file until the
    file, its permissions or its folder change, or a few minutes have passed. Saves are written to
    a temporary file of a name no other process picks, then renamed over the settings file (over
    the file its links lead to, when it is a link or lies in a linked folder) with the owner,
    permissions and extended attributes it had, or not at all when those cannot be kept; saves of
    all processes take turns on a lock of the folder of the file they replace, whatever name led
    them there, and no save writes while another holds it. A file the user made read-only, or one
    this process may not write, is not written. Opening and saving take time in step with the
    number of keys; a change made through juce::PropertySet is noted at a small part of the cost of
    JUCE's own search for the key.

    [message thread] for opening, saving and closing; juce::PropertySet's lock guards single reads
    and writes from other threads, and the whole of a save.
*/
class SettingsStore final : public juce::PropertiesFile
{
public:
    /** Reads the file (moving it aside when the product could not have written it). Changes are
        saved the given time after the last one, and when the store is deleted; a save that could
        not be made is tried again after the same time. */
    explicit SettingsStore (const juce::File& settingsFile, int millisecondsBeforeSaving = 3000);

    /** Saves what is pending, waiting longer for another process's save than a save otherwise
        does. */
    ~SettingsStore() override;

    SettingsStore (const SettingsStore&) = delete;
    SettingsStore& operator= (const SettingsStore&) = delete;

    const juce::File& getFile() const noexcept { return file; }

    /** Whether this process changed values that are not written yet. */
    bool needsToBeSaved() const;

    /** Saves when needsToBeSaved; true when written or nothing needed writing. */
    bool saveIfNeeded();

    /** Reads the file, writes this process's changes over what it holds, and takes the result as
        the values. False, with a line in the log, when the file was not written (another process
        held the lock for too long, the file could not be read or is read-only, the result would be
        larger than the reader takes, the disk refused it); the changes then stay pending. */
    bool save();

    /** Takes what other processes stored since the last read or write, for every key this process
        has not changed since. False when the file could not be read. A file that reads, or none,
        lets saves go on that a damaged one kept out. */
    bool reload();

private:
    struct Snapshot;
    struct Obstacle;
    class SaveTimer : public juce::Timer
    {
    public:
        explicit SaveTimer (SettingsStore& s) : store (s) {}
        void timerCallback() override;

    private:
        SettingsStore& store;
    };

    /** Whether the caller holds the lock of the settings folder (a save does). */
    enum class FolderLocked
    {
        no,
        yes
    };

    bool saveWaiting (juce::uint32 lockWaitMs);
    bool failToSave (const juce::String& reason);
    /** Keeps saves from reading the file again until it or its folder changed. */
    void noteObstacle (const Snapshot& snapshot, const juce::String& reason);
    bool obstacleMayHaveGone (const juce::File& target) const;
    void report (const juce::String& problem);
    void propertyChanged() override;
    /** How far noting changes looks: at every key, or, on a change notice, at the keys whose
        values changed. */
    enum class Look
    {
        everywhere,
        atChangedValues
    };

    void noteChanges (Look look = Look::everywhere) const;
    void noteEveryChange() const;
    settings::SettingsValues currentValues() const;
    settings::SettingsValues withChangesOver (settings::SettingsValues values) const;
    Snapshot readSettled (const juce::File& target, FolderLocked locked);
    void takeValues (const settings::SettingsValues& values);

    juce::File file;
    /** The keys and values as this store last looked at them, in the order of the properties and
        sharing their texts: what is not the very text seen is a change not noted yet. Brought up to
        date on every change and before every save. */
    mutable juce::StringArray seenKeys, seenValues;
    /** The keys this process set or removed since it last read or wrote the file. */
    mutable std::set<juce::String> changedKeys;
    /** What keeps saves from writing until the file changes; null when nothing does. */
    std::unique_ptr<Obstacle> obstacle;
    /** The file is in a form the product no longer writes; the next save writes it anyway. */
    bool rewriteWanted = false;
    /** The last problem logged, so that a save tried again does not log it again. */
    juce::String lastProblem;
    const int saveDelayMs;
    SaveTimer timer { *this };
};
