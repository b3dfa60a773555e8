#pragma once

#include "core/util/Broadcaster.h"
#include "storage/finder/PresetDescriptor.h"

#include <vector>

namespace presetfinder
{
class Presets;
}

/**
    A copy of the found presets in the order a table shows them, rebuilt and re-sorted whenever
    the found list changes or the sort order is set. Announces every rebuild. [message thread, or
    the finder's thread while it holds the message manager lock]
*/
class SortedPresets : public Broadcaster, private Broadcaster::Listener
{
public:
    enum Column
    {
        unsorted = 0,
        byName = 1,
        byAuthor = 2,
        byModificationTime = 3
    };

    /** Copies the source in its own order and follows it until destroyed. */
    explicit SortedPresets (presetfinder::Presets& source);
    ~SortedPresets() override;

    SortedPresets (const SortedPresets&) = delete;
    SortedPresets& operator= (const SortedPresets&) = delete;

    int size() const noexcept { return static_cast<int> (presets.size()); }
    const PresetDescriptor& get (int index) const { return presets[static_cast<std::size_t> (index)]; }
    bool isValid (int index) const noexcept { return index >= 0 && index < size(); }

    int getColumn() const noexcept { return column; }
    bool isForwards() const noexcept { return forwards; }

    /** Stores the order, rebuilds the copy and announces it. */
    void setSortOrder (int newColumn, bool newForwards);

    /** Copies the source again, sorts the copy when a column is chosen and announces it. */
    void rebuild();

private:
    void changed (Broadcaster* sender) override;
    void sortByLowerCaseKeys();

    presetfinder::Presets& source;
    int column = unsorted;
    bool forwards = false;
    std::vector<PresetDescriptor> presets;
};

/** Whether a is shown before b in the sorted presets' column and direction. Names and authors are
    compared lower-cased character by character, then by code point; presets without a time come
    after those with one forwards and before them backwards. Any other column orders nothing. */
bool comparePresets (const SortedPresets& sorted, const PresetDescriptor& a, const PresetDescriptor& b);
