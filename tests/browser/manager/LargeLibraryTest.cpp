#include "tests/browser/manager/ManagerTestSupport.h"

#include "tests/toolkit/GuiTestSupport.h"

#include <algorithm>
#include <cstdio>
#include <ctime>

using namespace managertest;

namespace
{
/** The processor time of the calling thread, in milliseconds. */
double threadCpuMs()
{
    timespec t {};
    clock_gettime (CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double> (t.tv_sec) * 1000.0 + static_cast<double> (t.tv_nsec) / 1.0e6;
}

/** Measures how long the message thread goes without running a short timer: the longest gap
    between two ticks, less the timer's own interval. Gaps are taken both as wall time and as the
    message thread's own processor time; on a loaded machine the wall time also holds the time the
    thread waited for a processor, so the limit applies to the processor time. */
class BlockingProbe : private juce::Timer
{
public:
    static constexpr int intervalMs = 2;

    void begin()
    {
        longestWallMs = longestCpuMs = 0.0;
        lastWall = juce::Time::getMillisecondCounterHiRes();
        lastCpu = threadCpuMs();
        startTimer (intervalMs);
    }

    void end()
    {
        stopTimer();
        timerCallback();
    }

    double longestWallMs = 0.0;
    double longestCpuMs = 0.0;

private:
    void timerCallback() override
    {
        const auto wall = juce::Time::getMillisecondCounterHiRes();
        const auto cpu = threadCpuMs();
        longestWallMs = std::max (longestWallMs, wall - lastWall - intervalMs);
        longestCpuMs = std::max (longestCpuMs, cpu - lastCpu);
        lastWall = wall;
        lastCpu = cpu;
    }

    double lastWall = 0.0;
    double lastCpu = 0.0;
};

struct Block
{
    double wallMs, cpuMs;
};

Block blockOf (BlockingProbe& probe)
{
    probe.end();
    return { probe.longestWallMs, probe.longestCpuMs };
}

constexpr int libraryPresets = 5000;
} // namespace

TEST_F (ManagerTest, AFiveThousandPresetLibraryOpensAndFiltersWithoutBlockingTheMessageThread)
{
    Library library (*core, "Big");
    int matching = 0;

    for (int i = 0; i < libraryPresets; ++i)
    {
        const auto name = "Qxp " + juce::String (i).paddedLeft ('0', 4);
        library.add (name, i % 3 == 0 ? "Ann" : "Bob", (i % 100) / 100.0, true);

        if (name.contains ("17"))
            ++matching;
    }

    BlockingProbe probe;

    // The first page of a process also loads the shared icons and fonts it draws with, once;
    // that is reported on its own, and the figures below are those of a page opened again.
    probe.begin();
    const auto firstStart = juce::Time::getMillisecondCounterHiRes();
    open();
    const auto firstMs = juce::Time::getMillisecondCounterHiRes() - firstStart;
    const auto firstBlockMs = blockOf (probe);
    page.reset();

    // Opening: the page itself, then the folder's presets delivered by the finder.
    probe.begin();
    const auto openStart = juce::Time::getMillisecondCounterHiRes();
    open();
    const auto openMs = juce::Time::getMillisecondCounterHiRes() - openStart;
    const auto pageBlockMs = blockOf (probe);
    probe.begin();
    page->getFinder().findInFolder (library.folderUrl);
    const auto listStart = juce::Time::getMillisecondCounterHiRes();
    ASSERT_TRUE (pumpUntilFound (libraryPresets, 120000));
    const auto listMs = juce::Time::getMillisecondCounterHiRes() - listStart;
    const auto openBlockMs = blockOf (probe);

    // Filtering: the user types, presses Return and keeps typing while results arrive.
    auto& field = page->getSearch()->getEditor();
    ASSERT_TRUE (widgettest::focusOn (field));
    probe.begin();
    const auto filterStart = juce::Time::getMillisecondCounterHiRes();
    type ("qxp 17");
    window->key (juce::KeyPress (juce::KeyPress::returnKey));
    type (" ");
    ASSERT_TRUE (pumpUntilFound (matching, 120000));
    const auto filterMs = juce::Time::getMillisecondCounterHiRes() - filterStart;
    const auto filterBlockMs = blockOf (probe);

    // Back to the whole library with a search every preset matches.
    probe.begin();
    const auto widenStart = juce::Time::getMillisecondCounterHiRes();
    field.selectAll();
    type ("qxp");
    window->key (juce::KeyPress (juce::KeyPress::returnKey));
    ASSERT_TRUE (pumpUntilFound (libraryPresets, 120000));
    const auto widenMs = juce::Time::getMillisecondCounterHiRes() - widenStart;
    const auto widenBlockMs = blockOf (probe);

    const auto show = [] (const char* what, double ms, Block b) {
        std::printf ("[ figures  ] %s: %.0f ms, longest block %.1f ms of processor time (%.1f ms wall)\n", what, ms,
                     b.cpuMs, b.wallMs);
    };
    std::printf ("[ figures  ] %d presets, filtered to %d\n", libraryPresets, matching);
    show ("first page of the process", firstMs, firstBlockMs);
    show ("page opened again", openMs, pageBlockMs);
    show ("folder listed", listMs, openBlockMs);
    show ("filtered while typing", filterMs, filterBlockMs);
    show ("widened to all", widenMs, widenBlockMs);
    RecordProperty ("longest_block_open_ms", juce::String (openBlockMs.cpuMs, 1).toStdString());
    RecordProperty ("longest_block_filter_ms", juce::String (filterBlockMs.cpuMs, 1).toStdString());

    for (const auto& b : { pageBlockMs, openBlockMs, filterBlockMs, widenBlockMs })
        EXPECT_LT (b.cpuMs, 50.0);
}
