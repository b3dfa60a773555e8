#pragma once

#include <juce_data_structures/juce_data_structures.h>
#include <juce_events/juce_events.h>

#include <optional>
#include <vector>

/**
    The settings of one settings file as this process keeps them: a juce::PropertiesFile whose
    values every instance in the process shares, and which another process may change on disk at
    any time.

    JUCE's own properties file writes its whole copy from memory, which erases whatever another
    instance or process stored since it read the file. This one remembers the values as it last
    read or wrote them; a save reads the file again, writes only the keys whose value changed here
    since (set or removed) over what it found, and takes the result as its values. It reads and
    writes the file itself: JUCE's properties file is given no file at all, so that neither its
    reader nor its save (its timer, saveIfNeeded and its destructor) ever touches the settings
    file. Use this class's getFile, save, saveIfNeeded and needsToBeSaved, not those of the base.

    The file is read in one go and judged on those bytes. A file that the product could not have
    written is moved aside as "<name>.corrupt", and only when it is still the very file that was
    read. Saves are written to a temporary file of a name no other process picks, then renamed over
    the settings file; saves of all processes take turns on a lock of the settings folder.

    [message thread] for opening, saving and closing; juce::PropertySet's lock guards single reads
    and writes from other threads, and the whole of a save.
*/
class SettingsStore final : public juce::PropertiesFile
{
public:
    /** Reads the file (moving it aside when the product could not have written it). Changes are
        saved the given time after the last one, and when the store is deleted. */
    explicit SettingsStore (const juce::File& settingsFile, int millisecondsBeforeSaving = 3000);
    ~SettingsStore() override;

    SettingsStore (const SettingsStore&) = delete;
    SettingsStore& operator= (const SettingsStore&) = delete;

    const juce::File& getFile() const noexcept { return file; }

    /** Whether this process changed values that are not written yet. */
    bool needsToBeSaved() const;

    /** Saves when needsToBeSaved; true when written or nothing needed writing. */
    bool saveIfNeeded();

    /** Reads the file, writes this process's changes over what it holds, and takes the result as
        the values. False when the file could not be written; the changes then stay pending. */
    bool save();

    /** Takes what other processes stored since the last read or write, for every key this process
        has not changed since. False when the file could not be read. */
    bool reload();

private:
    struct Change
    {
        juce::String key;
        std::optional<juce::String> value; // none: removed
    };

    struct Snapshot;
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

    void propertyChanged() override;
    std::vector<Change> changesSinceBase() const;
    Snapshot readSettled (FolderLocked locked);
    void takeValues (const juce::StringPairArray& values);

    juce::File file;
    /** The values as last read from or written to the file; what differs from them in the
        properties is this process's change. */
    juce::StringPairArray base { false };
    /** False when the file could not be read and could not be moved aside: nothing is written
        over it then. */
    bool savingAllowed = true;
    /** The file is in a form the product no longer writes; the next save writes it anyway. */
    bool rewriteWanted = false;
    const int saveDelayMs;
    SaveTimer timer { *this };
};
