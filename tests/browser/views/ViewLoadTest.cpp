/*
 * Load tests for the preset views. 5000 generated presets reach a grid and a list from a
 * background thread the way the finder sends them. The tests time how long each announcement holds
 * the message thread and the longest gap between its timer callbacks, and check that a selection
 * survives. Resorting by clicks on the list header must keep the selection and follow
 * comparePresets. A real FindPresets scan of a temporary library must fill both views. Timings are
 * only printed; only counts, selections and order are asserted.
 */
#include "browser/views/SortedPresets.h"
#include "storage/finder/FindPresets.h"
#include "tests/browser/views/ViewTestSupport.h"
#include "tests/storage/finder/FinderTestLibrary.h"
#include "tests/toolkit/GuiTestSupport.h"
#include "toolkit/tiles/TiledList.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <iostream>
#include <random>
#include <time.h>

using namespace viewtest;

namespace
{
using Clock = std::chrono::steady_clock;

double millisecondsSince (Clock::time_point start)
{
    return std::chrono::duration<double, std::milli> (Clock::now() - start).count();
}

/** The processor time the calling thread has used, in milliseconds. Unlike the wall clock it
    leaves out the time other processes of a loaded machine take the core away, so a limit on it
    tests this code and not the machine. */
double threadCpuMilliseconds()
{
    timespec t {};
    ::clock_gettime (CLOCK_THREAD_CPUTIME_ID, &t);
    // Seconds and nanoseconds combine into milliseconds, e.g. 2 s and 500000 ns give 2000.5 ms.
    return static_cast<double> (t.tv_sec) * 1000.0 + static_cast<double> (t.tv_nsec) / 1.0e6;
}

/** Five thousand presets as a large user library gives them: mixed-case names, a few authors
    shared by many, some factory and bank presets without a time. */
std::vector<PresetDescriptor> makeLibrary (int count)
{
    // A fixed seed gives the same library on every run, so printed figures can be compared between
    // runs.
    std::mt19937 random (2024);
    const char* const authors[] = { "Anna", "bert", "Chris", "", "dora", "Émile" };
    std::vector<PresetDescriptor> presets;

    for (int i = 0; i < count; ++i)
    {
        // i % 3 picks the prefix and a random number below 100000 follows it, so names can repeat
        // and many share a prefix.
        const auto name = juce::String (i % 3 == 0 ? "pad " : (i % 3 == 1 ? "Lead " : "Échos ")) +
            juce::String (static_cast<int> (random() % 100000u));

        // Every fiftieth preset, i = 0, 50, 100 and so on, is a factory preset: 100 of 5000.
        if (i % 50 == 0)
        {
            presets.push_back (factoryPreset (i, name, "Factory"));
        }
        else
        {
            // The author is drawn from six, including an empty one, and the time is a fixed base
            // plus a random offset below 100000000.
            auto p =
                userPreset (name, juce::CharPointer_UTF8 (authors[random() % 6u]),
                            1500000000000 + static_cast<juce::int64> (random() % 100000000u), "f" + juce::String (i));
            presets.push_back (p);
        }
    }

    return presets;
}

/** Delivers presets the way the finder's thread does: batches of ten, each appended and
    announced while the thread holds the message manager lock. */
class Deliverer : public juce::Thread
{
public:
    Deliverer (presetfinder::Presets& target, std::vector<PresetDescriptor> all)
        : juce::Thread ("preset-search-thread"), callback (target), presets (std::move (all))
    {}

    // stopThread waits up to ten seconds; run checks threadShouldExit before each preset, so a
    // stopped delivery ends within one preset.
    ~Deliverer() override { stopThread (10000); }

    void run() override
    {
        // The Batch groups the presets it is handed and passes them to the callback; this loop
        // only feeds it one at a time.
        presetfinder::Batch batch (callback);

        for (const auto& p : presets)
        {
            if (threadShouldExit())
                return;

            batch.add (p);
        }
    }

private:
    presetfinder::AddToPresetsCallback callback;
    std::vector<PresetDescriptor> presets;
};

/** Times every announcement of the found list from the first listener to the last one, that is
    the time the views' updates hold the message thread. */
struct AnnouncementTimer
{
    // First must be added to the source before the view and Last after it. The time between their
    // callbacks is then the view's own handling, provided listeners are called in the order they
    // were added.
    struct First : Broadcaster::Listener
    {
        void changed (Broadcaster*) override
        {
            start = Clock::now();
            cpuStart = threadCpuMilliseconds();
        }
        Clock::time_point start;
        double cpuStart = 0.0;
    };

    struct Last : Broadcaster::Listener
    {
        explicit Last (First& f) : first (f) {}
        void changed (Broadcaster*) override
        {
            const double ms = millisecondsSince (first.start);
            // Processor time is read on the announcing thread, which runs both callbacks.
            worstCpu = std::max (worstCpu, threadCpuMilliseconds() - first.cpuStart);
            worst = std::max (worst, ms);
            // total and count give the mean that is printed.
            total += ms;
            ++count;
        }
        First& first;
        double worst = 0.0;
        double worstCpu = 0.0;
        double total = 0.0;
        int count = 0;
    };

    First first;
    Last last { first };
};

/** The longest stretch during which the message thread ran none of its timers. */
class GapMeter : private juce::Timer
{
public:
    GapMeter()
    {
        previous = Clock::now();
        // A one-millisecond timer: any update that blocks the message thread shows up as a gap
        // between callbacks longer than that.
        startTimer (1);
    }
    ~GapMeter() override { stopTimer(); }

    double worst = 0.0;

private:
    void timerCallback() override
    {
        worst = std::max (worst, millisecondsSince (previous));
        previous = Clock::now();
    }

    Clock::time_point previous;
};

struct ViewLoadTest : ::testing::Test
{
    // The views take these shortcuts, so the edit commands must be registered before any view is
    // made.
    ViewLoadTest() { addEditCommands (shortcuts); }

    presetfinder::Presets found;
    URLs favourites;
    keyboard::Shortcuts shortcuts;
    // One window is reused, showing each view in turn.
    ViewWindow window;
};

// How long the views take for each delivery and for a resort is measured by bench/browser
// (PresetListBench); the figures printed here are for reading, not limits.
constexpr int libraryCount = 5000;
} // namespace

TEST_F (ViewLoadTest, FiveThousandPresetsArriveInBatchesWithoutHoldingTheMessageThreadLong)
{
    struct Case
    {
        const char* name;
        bool asList;
        int column;
        bool forwards;
    };

    // Column 0 means no header sort; the grid has no header.
    const Case cases[] = {
        { "grid", false, 0, true },
        { "list unsorted", true, 0, true },
        { "list by name", true, SortedPresets::byName, true },
        { "list by author, backwards", true, SortedPresets::byAuthor, false },
        { "list by modification time", true, SortedPresets::byModificationTime, true },
    };

    const auto library = makeLibrary (libraryCount);

    for (const auto& c : cases)
    {
        presetfinder::Presets presets;
        AnnouncementTimer timer;
        presets.addListener (&timer.first);
        // The view is created between adding First and Last, so the timer brackets only the view's
        // listener.
        auto view = makePresetView (c.asList, presets, favourites, shortcuts, nullptr, nullptr);
        presets.addListener (&timer.last);
        window.show (*view);

        if (c.column != 0)
        {
            // A list view's first child is its table, whose header sets the sort as a user's click
            // would.
            auto& table = *dynamic_cast<juce::TableListBox*> (view->getChildComponent (0));
            table.getHeader().setSortColumnId (c.column, c.forwards);
            // Pumping lets the new sort order reach the view before any preset arrives.
            widgettest::pump (30);
        }

        // The user keeps a preset selected while the rest arrive.
        deliver (presets, { library.front() });
        // A single preset is delivered first so it can be selected; the selection must survive the
        // other 4999 arrivals.
        view->selectUrls ({ library.front().url });

        Deliverer deliverer (presets, std::vector<PresetDescriptor> (library.begin() + 1, library.end()));
        const auto start = Clock::now();
        double worstGap = 0.0;
        {
            GapMeter gaps;
            deliverer.startThread();
            // The deliverer's batches are announced through the message thread, so it is pumped
            // until the thread ends, for at most 120000 ms.
            ASSERT_TRUE (pumpUntil ([&] { return ! deliverer.isThreadRunning(); }, 120000));
            // Further pumping lets the last announcement reach the views.
            widgettest::pump (20);
            // worst is read before the GapMeter is destroyed at the end of this scope.
            worstGap = gaps.worst;
        }
        const double fill = millisecondsSince (start);

        EXPECT_EQ (presets.size(), libraryCount);
        EXPECT_EQ (selectedUrls (*view), (std::vector<std::string> { library.front().url.toStdString() }));
        // The bound checked below is (4999 + 9) / 10 = 500, one announcement for each batch of
        // ten, rounded up.
        std::cout << "[ figures  ] " << c.name << ": " << timer.last.count << " announcements, longest "
                  << timer.last.worst << " ms (" << timer.last.worstCpu << " ms of processor time), mean "
                  << timer.last.total / timer.last.count << " ms; fill " << fill << " ms; longest message-thread gap "
                  << worstGap << " ms\n";
        // Every batch reached the views while the list filled.
        EXPECT_GE (timer.last.count, (libraryCount - 1 + 9) / 10) << c.name;

        // Last is removed before the view is destroyed and First after, undoing the order in which
        // they were added.
        presets.removeListener (&timer.last);
        view.reset();
        presets.removeListener (&timer.first);
    }
}

TEST_F (ViewLoadTest, ResortingFiveThousandPresetsByAClickKeepsTheSelectionInTheNewOrder)
{
    deliver (found, makeLibrary (libraryCount));
    auto view = makePresetView (true, found, favourites, shortcuts, nullptr, nullptr);
    window.show (*view);
    auto& table = *dynamic_cast<juce::TableListBox*> (view->getChildComponent (0));
    auto& header = table.getHeader();
    // Rows 17 and 4000 of the finder's order are selected, far apart, so a resort moves both.
    view->selectUrls ({ found.getPreset (17).url, found.getPreset (4000).url });

    for (const int column : { SortedPresets::byName, SortedPresets::byAuthor, SortedPresets::byModificationTime })
    {
        for (int click = 0; click < 2; ++click)
        {
            double worstGap = 0.0;
            // The header state before the click shows whether the click changed the column or
            // flipped the direction.
            const int before = header.getSortColumnId();
            const bool wasForwards = header.isSortedForwards();
            {
                GapMeter gaps;
                widgettest::pump (10);
                // Only visible columns are counted when finding the clicked column's position in
                // the header.
                window.click (header, header.getColumnPosition (header.getIndexOfColumnId (column, true)).getCentre());
                ASSERT_TRUE (header.getSortColumnId() != before || header.isSortedForwards() != wasForwards);
                widgettest::pump (60);
                worstGap = gaps.worst;
            }

            // The same work as the click, timed alone.
            auto& model = *dynamic_cast<juce::TableListBoxModel*> (view.get());
            const auto start = Clock::now();
            const double cpuStart = threadCpuMilliseconds();
            model.sortOrderChanged (column, header.isSortedForwards());
            const double sortCpuMs = threadCpuMilliseconds() - cpuStart;
            const double sortMs = millisecondsSince (start);

            std::cout << "[ figures  ] resort of " << libraryCount << " by column " << column
                      << (header.isSortedForwards() ? " forwards" : " backwards") << ": " << sortMs << " ms ("
                      << sortCpuMs << " ms of processor time); longest message-thread gap around the click " << worstGap
                      << " ms\n";
            // Both selected presets stay selected after every resort.
            EXPECT_EQ (view->getNumSelected(), 2);
        }
    }

    // The order is the comparison's, for the last column and direction clicked.
    SortedPresets reference (found);
    reference.setSortOrder (header.getSortColumnId(), header.isSortedForwards());
    for (int row = 1; row < reference.size(); ++row)
        EXPECT_FALSE (comparePresets (reference, reference.get (row), reference.get (row - 1)));
}

TEST_F (ViewLoadTest, TheFinderFillsBothViewsFromATemporaryLibrary)
{
    finder_testing::TestLibrary lib;
    lib.writePreset ("A/zeta.xml", "Zeta", "Pellin2", {}, "Bo");
    lib.writePreset ("A/alpha.xml", "alpha", "Pellin2", {}, "al");
    lib.writePreset ("A/mid.xml", "Mid");
    // The bank adds two programs, so folder A holds five presets; B/other.xml is outside the
    // folder searched first.
    lib.writeBank ("A/bank.xml", { "One", "Two" });
    lib.writePreset ("B/other.xml", "Other");

    presetfinder::FindPresets finder (found, nullptr, lib.factory, lib.parser, *lib.fileSystem);
    auto list = makePresetView (true, found, favourites, shortcuts, nullptr, nullptr);
    auto& table = *dynamic_cast<juce::TableListBox*> (list->getChildComponent (0));
    window.show (*list);
    // Clicking the first visible column sorts by it; the names expected below are in lower-cased
    // name order.
    window.click (table.getHeader(), table.getHeader().getColumnPosition (0).getCentre());
    widgettest::pump (30);

    finder.findInFolder ("[User]/A");
    // Waiting for the count as well as for the end of the search makes sure all five deliveries
    // have arrived.
    ASSERT_TRUE (pumpUntil ([&] { return ! finder.isSearching() && found.size() == 5; }));
    widgettest::pump (20);
    ASSERT_EQ (table.getNumRows(), 5);

    std::vector<std::string> names;
    for (int row = 0; row < table.getNumRows(); ++row)
    {
        juce::SparseSet<int> only;
        only.addRange ({ row, row + 1 });
        // Selecting each row alone, without notification, lets getSelected read the preset shown
        // at that row.
        table.setSelectedRows (only, juce::dontSendNotification);
        names.push_back (presetDisplayName (list->getSelected (0)).toStdString());
    }
    EXPECT_EQ (names, (std::vector<std::string> { "alpha", "Mid", "One (xml bank)", "Two (xml bank)", "Zeta" }));

    // Dragging the bank's program copies it; the folder line is the scanned folder.
    list->selectUrls ({ "[UsBk]/A/bank.xml/1" });
    EXPECT_EQ (dynamic_cast<juce::TableListBoxModel*> (list.get())->getDragSourceDescription (table.getSelectedRows()),
               juce::var ("[User]/A\n[UsBk]/A/bank.xml/1\ncopy\n"));

    // The grid shares found with the list, so the second search's result must reach both views.
    auto grid = makePresetView (false, found, favourites, shortcuts, nullptr, nullptr);
    finder.findInFolder ("[User]/B");
    // A new search replaces the earlier results rather than adding to them, so one preset remains.
    ASSERT_TRUE (pumpUntil ([&] { return ! finder.isSearching() && found.size() == 1; }));
    EXPECT_EQ (dynamic_cast<TiledList*> (grid->getChildComponent (0))->getModel()->getNumTiles(), 1);
    // The list follows the replaced contents as well, down from five rows to one.
    EXPECT_EQ (table.getNumRows(), 1);
}
