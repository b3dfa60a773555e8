// How long one delivery of the preset finder holds the message thread once a large library has
// been found: the finder appends a batch of ten under the message manager lock and announces it,
// and the views follow inside that announcement (the sorted copy is rebuilt, the table or the
// tiles refreshed). Tests hold how much one delivery brings; this measures what it costs, and
// what a click on a column of the list costs, which sorts the whole list again.
#include "bench/support/GuiBenchMain.h"
#include "browser/views/PresetView.h"
#include "browser/views/SortedPresets.h"
#include "storage/finder/Batch.h"
#include "storage/finder/Presets.h"
#include "storage/library/URLs.h"
#include "toolkit/keyboard/Shortcuts.h"

#include <benchmark/benchmark.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <chrono>
#include <random>
#include <vector>

namespace
{
/** Presets as a large user library gives them: mixed-case names and a few shared authors. */
std::vector<PresetDescriptor> makePresets (int count, int seed)
{
    std::mt19937 random (static_cast<std::mt19937::result_type> (seed));
    const char* const authors[] = { "Anna", "bert", "Chris", "", "dora" };
    std::vector<PresetDescriptor> presets;

    for (int i = 0; i < count; ++i)
    {
        PresetDescriptor p;
        p.name = juce::String (i % 3 == 0 ? "pad " : (i % 3 == 1 ? "Lead " : "Echo ")) +
            juce::String (static_cast<int> (random() % 100000u));
        p.url = "[User]/Big/" + p.name + " " + juce::String (seed) + "-" + juce::String (i) + ".xml";
        p.folderUrl = "[User]/Big";
        p.author = authors[random() % 5u];
        p.kind = PresetDescriptor::userPresetFile;
        p.hasTime = true;
        p.modificationTime = 1500000000000 + static_cast<juce::int64> (random() % 100000000u);
        presets.push_back (p);
    }

    return presets;
}

enum ViewKind
{
    grid = 0,
    listUnsorted = 1,
    listByName = 2
};

/** range(0): presets already found; range(1): the view that follows the list. */
void BM_DeliveryIntoFoundList (benchmark::State& state)
{
    const auto found = static_cast<int> (state.range (0));
    const auto kind = static_cast<int> (state.range (1));

    presetfinder::Presets presets;
    presets.append (makePresets (found, 1));
    URLs favourites;
    keyboard::Shortcuts shortcuts;
    auto view = makePresetView (kind != grid, presets, favourites, shortcuts, nullptr, nullptr);
    view->setBounds (0, 0, 800, 600);

    if (kind == listByName)
    {
        if (auto* table = dynamic_cast<juce::TableListBox*> (view->getChildComponent (0)))
            table->getHeader().setSortColumnId (SortedPresets::byName, true);

        juce::MessageManager::getInstance()->runDispatchLoopUntil (30);
    }

    const auto batch = makePresets (static_cast<int> (presetfinder::Batch::defaultCapacity), 2);

    for (auto _ : state)
    {
        const auto start = std::chrono::steady_clock::now();
        presets.append (batch);
        presets.sendChange();
        const std::chrono::duration<double> spent = std::chrono::steady_clock::now() - start;
        state.SetIterationTime (spent.count());

        // Back to the same size for the next delivery, untimed.
        for (std::size_t i = 0; i < batch.size(); ++i)
            presets.remove (presets.size() - 1);

        presets.sendChange();
    }

    state.counters["found"] = found;
}

/** A click on a column of the list's header: the whole found list is sorted again.
    range(0): presets found. */
void BM_ResortFoundList (benchmark::State& state)
{
    const auto found = static_cast<int> (state.range (0));
    presetfinder::Presets presets;
    presets.append (makePresets (found, 1));
    URLs favourites;
    keyboard::Shortcuts shortcuts;
    auto view = makePresetView (true, presets, favourites, shortcuts, nullptr, nullptr);
    view->setBounds (0, 0, 800, 600);
    auto& model = dynamic_cast<juce::TableListBoxModel&> (*view);
    int round = 0;

    for (auto _ : state)
    {
        // By name and by author in turn, each direction, so no sort starts from its own order.
        const int column = round % 2 == 0 ? SortedPresets::byName : SortedPresets::byAuthor;
        const bool forwards = (round / 2) % 2 == 0;
        ++round;
        const auto start = std::chrono::steady_clock::now();
        model.sortOrderChanged (column, forwards);
        const std::chrono::duration<double> spent = std::chrono::steady_clock::now() - start;
        state.SetIterationTime (spent.count());
    }

    state.counters["found"] = found;
}
} // namespace

BENCHMARK (BM_DeliveryIntoFoundList)
    ->ArgNames ({ "found", "view" })
    ->ArgsProduct ({ { 1000, 5000 }, { grid, listUnsorted, listByName } })
    ->UseManualTime()
    ->Unit (benchmark::kMillisecond);

BENCHMARK (BM_ResortFoundList)->ArgName ("found")->Arg (5000)->UseManualTime()->Unit (benchmark::kMillisecond);

int main (int argc, char** argv) { return runGuiBenchmarks (argc, argv, "pellin-browser-bench"); }
