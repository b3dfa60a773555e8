#include "tests/browser/manager/ManagerTestSupport.h"

#include "tests/toolkit/GuiTestSupport.h"

#include <algorithm>
#include <cstdio>

using namespace managertest;

namespace
{
/** Measures how long the message thread goes without running a short timer: the longest gap
    between two ticks, less the timer's own interval, is the longest time it was blocked. */
class BlockingProbe : private juce::Timer
{
public:
    static constexpr int intervalMs = 2;

    void begin()
    {
        longestMs = 0.0;
        last = juce::Time::getMillisecondCounterHiRes();
        startTimer (intervalMs);
    }

    double end()
    {
        stopTimer();
        timerCallback();
        return longestMs;
    }

private:
    void timerCallback() override
    {
        const auto now = juce::Time::getMillisecondCounterHiRes();
        longestMs = std::max (longestMs, now - last - intervalMs);
        last = now;
    }

    double last = 0.0;
    double longestMs = 0.0;
};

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
    const auto firstBlockMs = probe.end();
    page.reset();

    // Opening: the page itself, then the folder's presets delivered by the finder.
    probe.begin();
    const auto openStart = juce::Time::getMillisecondCounterHiRes();
    open();
    const auto openMs = juce::Time::getMillisecondCounterHiRes() - openStart;
    const auto pageBlockMs = probe.end();
    probe.begin();
    page->getFinder().findInFolder (library.folderUrl);
    const auto listStart = juce::Time::getMillisecondCounterHiRes();
    ASSERT_TRUE (pumpUntilFound (libraryPresets, 120000));
    const auto listMs = juce::Time::getMillisecondCounterHiRes() - listStart;
    const auto openBlockMs = probe.end();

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
    const auto filterBlockMs = probe.end();

    // Back to the whole library with a search every preset matches.
    probe.begin();
    field.selectAll();
    type ("qxp");
    window->key (juce::KeyPress (juce::KeyPress::returnKey));
    ASSERT_TRUE (pumpUntilFound (libraryPresets, 120000));
    const auto widenBlockMs = probe.end();

    std::printf ("[ figures  ] first page of the process %.1f ms (longest block %.1f ms)\n", firstMs, firstBlockMs);
    std::printf ("[ figures  ] %d presets: page opened in %.1f ms (longest block %.1f ms), listed in %.0f ms, longest "
                 "block %.1f ms\n",
                 libraryPresets, openMs, pageBlockMs, listMs, openBlockMs);
    std::printf ("[ figures  ] filter to %d in %.0f ms, longest block %.1f ms; widen to all, longest block %.1f ms\n",
                 matching, filterMs, filterBlockMs, widenBlockMs);
    RecordProperty ("longest_block_open_ms", juce::String (openBlockMs, 1).toStdString());
    RecordProperty ("longest_block_filter_ms", juce::String (filterBlockMs, 1).toStdString());

    EXPECT_LT (pageBlockMs, 50.0);
    EXPECT_LT (openBlockMs, 50.0);
    EXPECT_LT (filterBlockMs, 50.0);
    EXPECT_LT (widenBlockMs, 50.0);
}
