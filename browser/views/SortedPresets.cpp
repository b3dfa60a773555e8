#include "browser/views/SortedPresets.h"

#include "storage/finder/Presets.h"

#include <algorithm>
#include <numeric>

SortedPresets::SortedPresets (presetfinder::Presets& found) : source (found)
{
    rebuild();
    source.addListener (this);
}

SortedPresets::~SortedPresets() { source.removeListener (this); }

void SortedPresets::setSortOrder (int newColumn, bool newForwards)
{
    column = newColumn;
    forwards = newForwards;
    rebuild();
    sendChange();
}

void SortedPresets::rebuild()
{
    presets.clear();
    presets.reserve (static_cast<std::size_t> (source.size()));

    for (int i = 0; i < source.size(); ++i)
        presets.push_back (source.getPreset (i));

    if (column == byName || column == byAuthor)
        sortByLowerCaseKeys();
    else if (column != unsorted)
        std::sort (presets.begin(), presets.end(), [this] (const PresetDescriptor& a, const PresetDescriptor& b) {
            return comparePresets (*this, a, b);
        });
}

// Lower-casing both texts in every comparison made a sort of a few thousand presets by name take
// tens of milliseconds, each time a batch arrived. The keys are lower-cased once instead; the sort
// sees the same comparison results as comparePresets gives, so it yields the same order.
void SortedPresets::sortByLowerCaseKeys()
{
    const auto count = presets.size();
    std::vector<juce::String> keys;
    keys.reserve (count);

    for (const auto& preset : presets)
        keys.push_back ((column == byName ? preset.name : preset.author).toLowerCase());

    std::vector<std::size_t> order (count);
    std::iota (order.begin(), order.end(), std::size_t { 0 });
    std::sort (order.begin(), order.end(),
               [&] (std::size_t a, std::size_t b) { return forwards ? keys[a] < keys[b] : keys[b] < keys[a]; });

    std::vector<PresetDescriptor> sorted;
    sorted.reserve (count);

    for (const auto index : order)
        sorted.push_back (std::move (presets[index]));

    presets.swap (sorted);
}

void SortedPresets::changed (Broadcaster*)
{
    rebuild();
    sendChange();
}

bool comparePresets (const SortedPresets& sorted, const PresetDescriptor& a, const PresetDescriptor& b)
{
    const bool forwards = sorted.isForwards();
    const auto& first = forwards ? a : b;
    const auto& second = forwards ? b : a;

    switch (sorted.getColumn())
    {
        case SortedPresets::byName:
            return first.name.toLowerCase() < second.name.toLowerCase();

        case SortedPresets::byAuthor:
            return first.author.toLowerCase() < second.author.toLowerCase();

        case SortedPresets::byModificationTime:
            // Presets without a time (factory and restored-bank programs) go last forwards and
            // first backwards.
            if (first.hasTime && second.hasTime)
                return first.modificationTime < second.modificationTime;

            return first.hasTime && ! second.hasTime;

        default:
            return false;
    }
}
