/*
 * Runs the benchmarks inside an optional temporary home and JUCE's GUI initialiser, and calls
 * afterRun after the benchmark library shuts down but before JUCE does.
 */
#include "bench/support/GuiBenchMain.h"

#include "tests/support/TemporaryHome.h"

#include <benchmark/benchmark.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <optional>

int runGuiBenchmarks (int argc, char** argv, const char* homePrefix, const std::function<void()>& afterRun)
{
    // Declared before the initialiser, so the home outlives JUCE.
    std::optional<TemporaryHome> home;
    if (homePrefix != nullptr)
        home.emplace (homePrefix);

    const juce::ScopedJuceInitialiser_GUI juce;
    benchmark::Initialize (&argc, argv);

    if (benchmark::ReportUnrecognizedArguments (argc, argv))
        return 1;

    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();

    if (afterRun)
        afterRun();

    return 0;
}
