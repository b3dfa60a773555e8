// The processor core opens settings and writes a log, and its timers need JUCE's message manager:
// the benchmarks run with a temporary home, so that they touch no user's files, and with JUCE
// started for the whole run.

#include "tests/support/TemporaryHome.h"

#include <benchmark/benchmark.h>
#include <juce_gui_basics/juce_gui_basics.h>

int main (int argc, char** argv)
{
    const TemporaryHome home ("pellin-bench");
    if (! home.isValid())
        return 1;

    int result = 0;
    {
        const juce::ScopedJuceInitialiser_GUI juce;
        benchmark::Initialize (&argc, argv);
        if (benchmark::ReportUnrecognizedArguments (argc, argv))
            result = 1;
        else
            benchmark::RunSpecifiedBenchmarks();
        benchmark::Shutdown();
    }

    return result;
}
