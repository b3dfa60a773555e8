/*
 * Tests the preset finder against a temporary library. Results should reach the shared Presets
 * list in batches, and listeners should be told on the message thread, or with it locked, while
 * the finder works on a thread named "preset-search-thread". Each start clears the list and sets
 * its scope, filter and terms. A Recorder listens to the list and logs its size at each
 * notification, and waitForSearch pumps the message loop until the finder is idle. A test then
 * compares the logged sizes and the resulting URLs, and checks that a replaced or destroyed search
 * leaves no stale entries.
 */
#include "storage/finder/FindPresets.h"
#include "storage/finder/PresetMatch.h"
#include "tests/storage/finder/FinderTestLibrary.h"

#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

#include <atomic>
#include <set>
#include <string>
#include <vector>

using finder_testing::TestLibrary;

namespace
{
/** Records the list's size and checks every new entry at each notification. */
class Recorder final : public Broadcaster::Listener
{
public:
    // Registering here and removing in the destructor means no notification can reach a destroyed
    // Recorder, which DestroyingWhileSearchingNeitherHangsNorDelivers relies on.
    explicit Recorder (presetfinder::Presets& list) : presets (list) { presets.addListener (this); }
    ~Recorder() override { presets.removeListener (this); }

    void changed (Broadcaster*) override
    {
        // The flag latches: one notification off the message thread without its lock keeps it
        // false for good.
        onMessageThreadOrLocked = onMessageThreadOrLocked && juce::MessageManager::existsAndIsLockedByCurrentThread();

        if (auto* thread = juce::Thread::getCurrentThread())
            deliveringThreads.insert (thread->getThreadName().toStdString());

        // Only entries added since the previous notification are checked. For sizes 0, 10, 20 it
        // checks entries 0 to 9, then 10 to 19. When accept is empty, nothing is counted.
        for (int i = checked; i < presets.size(); ++i)
            if (accept && ! accept (presets.getPreset (i)))
                ++rejected;

        checked = presets.size();
        sizes.push_back (presets.size());
    }

    presetfinder::Presets& presets;
    std::function<bool (const PresetDescriptor&)> accept;
    std::vector<int> sizes;
    int checked = 0;
    int rejected = 0;
    bool onMessageThreadOrLocked = true;
    std::set<std::string> deliveringThreads;
};

/** Runs the message loop until the finder's thread has ended and its deliveries are in. */
void waitForSearch (presetfinder::FindPresets& finder)
{
    // An ASSERT inside this helper only ends the helper, and the calling test goes on. The short
    // pump after the loop lets deliveries posted just before the thread ended arrive.
    const auto deadline = juce::Time::getMillisecondCounter() + 20000;

    while (finder.isSearching() && juce::Time::getMillisecondCounter() < deadline)
        juce::MessageManager::getInstance()->runDispatchLoopUntil (2);

    juce::MessageManager::getInstance()->runDispatchLoopUntil (5);
    ASSERT_FALSE (finder.isSearching());
}

// found is declared before finder because finder keeps it from construction on. Members are
// destroyed in reverse, so the finder goes first.
struct Finder
{
    explicit Finder (TestLibrary& lib, const juce::PropertySet* settings = nullptr)
        : finder (found, settings, lib.factory, lib.parser, *lib.fileSystem)
    {}

    presetfinder::Presets found;
    presetfinder::FindPresets finder;
};

// URLs in the list's own order.
std::vector<std::string> urlsOf (const presetfinder::Presets& presets)
{
    std::vector<std::string> urls;
    for (int i = 0; i < presets.size(); ++i)
        urls.push_back (presets.getPreset (i).url.toStdString());
    return urls;
}

/** A library big enough that a search is still running when the next one starts. */
void writeManyPresets (TestLibrary& lib, int folders, int perFolder, const juce::String& namePrefix)
{
    // Folders are F0 to F(folders - 1), each holding perFolder files named prefix plus index. (20,
    // 40, "old") makes 800 presets, and (2, 3, "new") makes the 6 this file expects.
    for (int f = 0; f < folders; ++f)
        for (int p = 0; p < perFolder; ++p)
            lib.writePreset ("F" + juce::String (f) + "/" + namePrefix + juce::String (p) + ".xml",
                             namePrefix + juce::String (p));
}

TEST (FindPresets, SearchListsFactoryThenBankChunkThenLibraryInBatches)
{
    TestLibrary lib (finder_testing::makeFactoryText (finder_testing::numberedNames ("Factory", 23)));
    lib.writePreset ("A/a.xml", "User A");
    juce::PropertySet settings;
    // Deleting the second factory preset leaves 22 of 23. That is why index 1 holds "[Fact]/3" and
    // the bank's first chunk sits at index 22.
    settings.setValue ("DeletedFactoryPresets", "[FACT]/2");
    std::shared_ptr<const juce::XmlElement> bank = TestLibrary::makeBankElement ({ "K1", "K2" });

    Finder f (lib, &settings);
    Recorder recorder (f.found);
    f.finder.search (presetfinder::searchTerms, "", bank);
    waitForSearch (f.finder);

    EXPECT_TRUE (recorder.onMessageThreadOrLocked);
    EXPECT_EQ (recorder.deliveringThreads, (std::set<std::string> { "preset-search-thread" }));
    // The start clears the list (0), then 22 factory presets in batches, then each source's rest.
    EXPECT_EQ (recorder.sizes, (std::vector<int> { 0, 10, 20, 22, 24, 25 }));

    const auto urls = urlsOf (f.found);
    EXPECT_EQ (urls.front(), "[Fact]/1");
    EXPECT_EQ (urls[1], "[Fact]/3");
    EXPECT_EQ (urls[22], "[BkCk]/1");
    EXPECT_EQ (urls.back(), "[User]/A/a.xml");
}

TEST (FindPresets, TwentyThreeFactoryPresetsGrowTheListByTenTenAndThree)
{
    TestLibrary lib (finder_testing::makeFactoryText (finder_testing::numberedNames ("F", 23)));
    Finder f (lib);
    Recorder recorder (f.found);
    f.finder.findFactory();
    waitForSearch (f.finder);
    // Batches of ten: 23 factory presets give 10, 20, then the remaining 3.
    EXPECT_EQ (recorder.sizes, (std::vector<int> { 0, 10, 20, 23 }));
}

TEST (FindPresets, EachStartSetsItsScopeAndFilter)
{
    TestLibrary lib;
    lib.writePreset ("A/echo.xml", "Echo");
    lib.writePreset ("A/dry.xml", "Dry");
    lib.writePreset ("B/b.xml", "B Echo");
    std::shared_ptr<const juce::XmlElement> bank = TestLibrary::makeBankElement ({ "Chunk echo", "Other" });
    Finder f (lib);

    // "echo" matches "Echo", "B Echo" and "Chunk echo". The order across sources is not asserted,
    // so the URLs are sorted before comparing.
    f.finder.search (presetfinder::searchTerms, "echo", bank);
    waitForSearch (f.finder);
    auto urls = urlsOf (f.found);
    std::sort (urls.begin(), urls.end());
    EXPECT_EQ (urls, (std::vector<std::string> { "[BkCk]/1", "[User]/A/echo.xml", "[User]/B/b.xml" }));
    EXPECT_EQ (f.finder.getTerms(), juce::StringArray ("echo"));

    // One folder lists everything in it, whatever the previous filter and terms were.
    f.finder.findInFolder ("[User]/A");
    waitForSearch (f.finder);
    EXPECT_EQ (urlsOf (f.found), (std::vector<std::string> { "[User]/A/dry.xml", "[User]/A/echo.xml" }));
    EXPECT_EQ (f.finder.getFilter(), presetfinder::searchTerms);

    f.finder.findInBank (bank);
    waitForSearch (f.finder);
    EXPECT_EQ (urlsOf (f.found), (std::vector<std::string> { "[BkCk]/1", "[BkCk]/2" }));

    // A URL list is delivered in the given order, even when it mixes factory, bank and user
    // sources.
    f.finder.findUrls (URLs ("[Fact]/2,[BkCk]/2,[User]/B/b.xml"), bank);
    waitForSearch (f.finder);
    EXPECT_EQ (urlsOf (f.found), (std::vector<std::string> { "[Fact]/2", "[BkCk]/2", "[User]/B/b.xml" }));
    EXPECT_EQ (f.finder.getScope(), presetfinder::FindPresets::urlListSources);

    f.finder.stop();
    EXPECT_EQ (f.found.size(), 0);
}

TEST (FindPresets, ANewSearchCancelsTheRunningOneWithoutStaleResults)
{
    TestLibrary lib;
    writeManyPresets (lib, 20, 40, "old");
    writeManyPresets (lib, 2, 3, "new");
    Finder f (lib);
    Recorder recorder (f.found);

    // In round 0 the wait below never runs, so the first search is replaced at once. Later rounds
    // let 10 × round entries arrive first.
    for (int round = 0; round < 5; ++round)
    {
        recorder.accept = nullptr;
        f.finder.search (presetfinder::searchTerms, "old", nullptr);

        // Let part of the old search arrive, then replace it.
        while (f.found.size() < 10 * round && f.finder.isSearching())
            juce::MessageManager::getInstance()->runDispatchLoopUntil (1);

        // The new search clears the list, so checking restarts at 0. accept is only set for the
        // new search, so any "old" entry delivered after the restart counts as rejected.
        recorder.checked = 0;
        recorder.accept = [] (const PresetDescriptor& d) { return d.name.startsWith ("new"); };
        f.finder.search (presetfinder::searchTerms, "new", nullptr);
        // The clear happens synchronously inside search, before any message is pumped.
        EXPECT_EQ (f.found.size(), 0);
        waitForSearch (f.finder);

        EXPECT_EQ (recorder.rejected, 0) << round;
        EXPECT_EQ (f.found.size(), 6) << round;
    }
}

TEST (FindPresets, DestroyingWhileSearchingNeitherHangsNorDelivers)
{
    TestLibrary lib;
    writeManyPresets (lib, 20, 40, "p");

    for (int round = 0; round < 5; ++round)
    {
        presetfinder::Presets found;
        auto finder =
            std::make_unique<presetfinder::FindPresets> (found, nullptr, lib.factory, lib.parser, *lib.fileSystem);
        auto recorder = std::make_unique<Recorder> (found);
        finder->search (presetfinder::acceptAll, "", nullptr);

        // Part of the time with deliveries waiting for the message thread, part of the time not.
        if (round % 2 == 1)
            juce::MessageManager::getInstance()->runDispatchLoopUntil (round * 3);

        // A finder that hung would hold the test here until this deadline, which no stop of a
        // working one comes near, however loaded the machine.
        const auto start = juce::Time::getMillisecondCounter();
        finder.reset();
        EXPECT_LT (juce::Time::getMillisecondCounter() - start, 60000u);

        // The listener goes; nothing may reach it afterwards.
        const auto sizeAfter = found.size();
        // With the listener gone, pumping lets any delivery still queued from the destroyed finder
        // run. Such a delivery would change the list's size.
        recorder.reset();
        juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
        EXPECT_EQ (found.size(), sizeAfter);
    }
}

TEST (FindPresets, AFinderWithAParserOfItsOwnReadsEveryKindOfFile)
{
    TestLibrary lib;
    lib.writePreset ("A/a.xml", "A");
    lib.writeBank ("A/b.xml", { "B1" });
    lib.writeFxb ("A/c.fxb", *TestLibrary::makeProgramElement ("C"));
    lib.writeFxp ("A/d.fxp", *TestLibrary::makeProgramElement ("D"));

    presetfinder::Presets found;
    // This constructor takes no parser, unlike Finder's.
    presetfinder::FindPresets finder (found, nullptr, lib.factory, *lib.fileSystem);
    finder.findInFolder ("[User]/A");
    waitForSearch (finder);
    // Each file kind has its own URL prefix. The bank's program number starts at 1 and the fxb's
    // at 0.
    EXPECT_EQ (
        urlsOf (found),
        (std::vector<std::string> { "[User]/A/a.xml", "[UsBk]/A/b.xml/1", "[UsFb]/A/c.fxb/0", "[UsFp]/A/d.fxp" }));
}

TEST (FindPresets, StopEmptiesTheListAndTellsListeners)
{
    TestLibrary lib;
    Finder f (lib);
    f.finder.findFactory();
    waitForSearch (f.finder);
    // The default TestLibrary holds five factory presets.
    ASSERT_EQ (f.found.size(), 5);

    Recorder recorder (f.found);
    // Removing entry 1 shifts "[Fact]/3" down to index 1.
    f.found.remove (1);
    EXPECT_EQ (f.found.size(), 4);
    EXPECT_EQ (f.found.getPreset (1).url, "[Fact]/3");
    EXPECT_TRUE (recorder.sizes.empty()); // removing announces nothing by itself

    // stop sends exactly one notification, with the list already empty.
    f.finder.stop();
    EXPECT_EQ (f.found.size(), 0);
    EXPECT_EQ (recorder.sizes, (std::vector<int> { 0 }));
}
} // namespace
