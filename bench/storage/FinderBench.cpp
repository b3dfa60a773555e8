// Scans of a generated preset library: 5,000 presets in 50 folders and 20 banks of 128 programs,
// the size of a large user library. Reports the time to the first and to the last delivered batch,
// for the scan on the calling thread and for a whole search on the finder's thread.
#include "storage/finder/FindPresets.h"
#include "storage/finder/FolderScan.h"
#include "storage/finder/PresetMatch.h"
#include "storage/library/FileSystem.h"
#include "storage/presets/FactoryPresets.h"
#include "storage/presets/PresetFileParser.h"

#include <benchmark/benchmark.h>
#include <juce_events/juce_events.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <set>
#include <thread>

namespace juce
{
// The message loop's own blocking step, which runDispatchLoop uses: it sleeps until an event
// arrives, as the message thread of the program does. (runDispatchLoopUntil polls with 1 ms naps
// instead, which would add up to a millisecond to every hand-over measured here.)
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
} // namespace juce

namespace
{
constexpr int folderCount = 50;
constexpr int presetsPerFolder = 100;
constexpr int bankCount = 20;
constexpr int programsPerBank = 128;
constexpr int parameterCount = 167;

using Clock = std::chrono::steady_clock;

std::unique_ptr<juce::XmlElement> makeProgram (const juce::String& name, int seed)
{
    auto program = std::make_unique<juce::XmlElement> ("Program");
    program->setAttribute ("Version", 2);
    program->setAttribute ("Application", "Pellin2");
    program->setAttribute ("Name", name);
    program->setAttribute ("Tags", seed % 3 == 0 ? "Echo,Pitch" : "Filter");
    program->setAttribute ("Author", "Bench");
    program->setAttribute ("Notes", "Generated for the scan benchmark.");
    auto* parameters = program->createNewChildElement ("Parameters");

    for (int i = 0; i < parameterCount; ++i)
        parameters->setAttribute ("P" + juce::String (i), static_cast<double> ((seed * 31 + i) % 1000) / 1000.0);

    return program;
}

/** The generated library, written once per process below a temporary folder. */
struct Library
{
    Library()
        : base (juce::File::getSpecialLocation (juce::File::tempDirectory)
                    .getChildFile ("pellin-finder-bench-" + juce::Uuid().toString())),
          fileSystem (filesystem::createFileSystem (base.getFullPathName())),
          factory (makeFactoryText())
    {
        const auto root = filesystem::toFile (fileSystem->getDataFolder ("Presets"));

        for (int f = 0; f < folderCount; ++f)
        {
            const auto folder = root.getChildFile ("Folder " + juce::String (f));
            folder.createDirectory();

            for (int p = 0; p < presetsPerFolder; ++p)
            {
                const auto name = "Preset " + juce::String (f) + "-" + juce::String (p);
                makeProgram (name, f * presetsPerFolder + p)->writeTo (folder.getChildFile (name + ".xml"));
            }

            if (f < bankCount)
            {
                juce::XmlElement bank ("Bank");
                bank.setAttribute ("Version", 2);
                bank.setAttribute ("Application", "Pellin2");

                for (int p = 0; p < programsPerBank; ++p)
                    bank.addChildElement (makeProgram ("Bank program " + juce::String (p), p).release());

                bank.writeTo (folder.getChildFile ("Bank " + juce::String (f) + ".xml"));
            }
        }
    }

    ~Library() { base.deleteRecursively(); }

    static juce::String makeFactoryText()
    {
        juce::XmlElement bank ("Bank");
        for (int i = 0; i < 133; ++i)
            bank.addChildElement (makeProgram ("Factory " + juce::String (i), i).release());
        return bank.toString();
    }

    juce::File base;
    std::unique_ptr<filesystem::FileSystem> fileSystem;
    FactoryPresets factory;
    filesystem::PresetFileParser parser;
};

Library& getLibrary()
{
    static Library library;
    return library;
}

constexpr double expectedPresets = folderCount * presetsPerFolder + bankCount * programsPerBank;

/** Notes when the first and the last batch arrived. */
class Timing final : public presetfinder::Callback
{
public:
    explicit Timing (Clock::time_point begin) : start (begin) {}

    void presetsFound (const std::vector<PresetDescriptor>& batch) override
    {
        const auto now = Clock::now();
        if (count == 0)
            first = now;
        last = now;
        count += batch.size();
    }

    double firstMs() const { return std::chrono::duration<double, std::milli> (first - start).count(); }
    double lastMs() const { return std::chrono::duration<double, std::milli> (last - start).count(); }

    Clock::time_point start, first, last;
    std::size_t count = 0;
};

void report (benchmark::State& state, double firstSum, double lastSum, double presets)
{
    const auto runs = static_cast<double> (state.iterations());
    state.counters["first_batch_ms"] = firstSum / runs;
    state.counters["last_batch_ms"] = lastSum / runs;
    state.counters["presets"] = presets;
    state.counters["presets_per_s"] = benchmark::Counter (presets * runs, benchmark::Counter::kIsRate);
}

/** The library walk alone, on the calling thread. */
void BM_ScanLibrary (benchmark::State& state)
{
    auto& lib = getLibrary();
    const presetfinder::ScanServices services { *lib.fileSystem, lib.factory, lib.parser };
    double firstSum = 0, lastSum = 0, presets = 0;

    for (auto _ : state)
    {
        Timing timing (Clock::now());
        std::set<juce::String> visited;
        presetfinder::scanLibrary ({}, "[User]", visited, timing, services);
        firstSum += timing.firstMs();
        lastSum += timing.lastMs();
        presets = static_cast<double> (timing.count);
    }

    if (presets != expectedPresets)
        state.SkipWithError ("the scan missed presets");

    report (state, firstSum, lastSum, presets);
}
BENCHMARK (BM_ScanLibrary)->Unit (benchmark::kMillisecond)->UseRealTime()->Iterations (5);

/** A search of every source through the finder's thread, the results arriving on this (the
    message) thread while it runs its loop, as in the browser. */
class ArrivalTimes final : public Broadcaster::Listener
{
public:
    void changed (Broadcaster* sender) override
    {
        const auto size = static_cast<presetfinder::Presets*> (sender)->size();
        if (size == 0)
            return;
        const auto now = Clock::now();
        if (! seen)
            first = now;
        seen = true;
        last = now;
        count = size;
    }

    bool seen = false;
    Clock::time_point first, last;
    int count = 0;
};

/** Runs the message loop as the program does until the finder's thread has ended. */
void runMessagesUntilSearchEnds (presetfinder::FindPresets& finder)
{
    std::atomic<bool> ended { false };
    std::thread watcher ([&] {
        while (finder.isSearching())
            std::this_thread::sleep_for (std::chrono::microseconds (200));

        juce::MessageManager::callAsync ([&] { ended = true; });
    });

    while (! ended)
        juce::dispatchNextMessageOnSystemQueue (false);

    watcher.join();
}

void BM_FinderSearch (benchmark::State& state)
{
    auto& lib = getLibrary();
    double firstSum = 0, lastSum = 0, presets = 0;

    for (auto _ : state)
    {
        presetfinder::Presets found;
        ArrivalTimes arrivals;
        found.addListener (&arrivals);
        presetfinder::FindPresets finder (found, nullptr, lib.factory, lib.parser, *lib.fileSystem);

        const auto start = Clock::now();
        finder.search (presetfinder::acceptAll, {}, nullptr);

        runMessagesUntilSearchEnds (finder);

        firstSum += std::chrono::duration<double, std::milli> (arrivals.first - start).count();
        lastSum += std::chrono::duration<double, std::milli> (arrivals.last - start).count();
        presets = arrivals.count;
        found.removeListener (&arrivals);
    }

    if (presets != expectedPresets + 133)
        state.SkipWithError ("the search missed presets");

    report (state, firstSum, lastSum, presets);
}
BENCHMARK (BM_FinderSearch)->Unit (benchmark::kMillisecond)->UseRealTime()->Iterations (5);

/** A search with terms that only a few presets match, which the browser's search field starts. */
void BM_FinderSearchTerms (benchmark::State& state)
{
    auto& lib = getLibrary();
    double firstSum = 0, lastSum = 0, presets = 0;

    for (auto _ : state)
    {
        presetfinder::Presets found;
        ArrivalTimes arrivals;
        found.addListener (&arrivals);
        presetfinder::FindPresets finder (found, nullptr, lib.factory, lib.parser, *lib.fileSystem);

        const auto start = Clock::now();
        finder.search (presetfinder::searchTerms, "\"preset 4\", pitch", nullptr);

        runMessagesUntilSearchEnds (finder);

        firstSum += std::chrono::duration<double, std::milli> (arrivals.first - start).count();
        lastSum += std::chrono::duration<double, std::milli> (arrivals.last - start).count();
        presets = arrivals.count;
        found.removeListener (&arrivals);
    }

    report (state, firstSum, lastSum, presets);
}
BENCHMARK (BM_FinderSearchTerms)->Unit (benchmark::kMillisecond)->UseRealTime()->Iterations (5);
} // namespace

int main (int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI juce;
    benchmark::Initialize (&argc, argv);
    if (benchmark::ReportUnrecognizedArguments (argc, argv))
        return 1;
    getLibrary();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
