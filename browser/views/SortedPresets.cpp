#include "browser/views/SortedPresets.h"

#include "storage/finder/Presets.h"

#include <algorithm>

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

    if (column != unsorted)
        std::sort (presets.begin(), presets.end(), [this] (const PresetDescriptor& a, const PresetDescriptor& b) {
            return comparePresets (*this, a, b);
        });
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
