#include <benchmark/benchmark.h>
#include <juce_gui_basics/juce_gui_basics.h>

// The whole processor needs JUCE's message manager (its timers and broadcasters); this thread is
// the message thread.
int main (int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI juce;
    benchmark::Initialize (&argc, argv);
    if (benchmark::ReportUnrecognizedArguments (argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
