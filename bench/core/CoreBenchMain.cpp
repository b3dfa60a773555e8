// The processor core opens settings and writes a log, and its timers need JUCE's message manager:
// the benchmarks run with a temporary home, so that they touch no user's files, and with JUCE
// started for the whole run.

#include <benchmark/benchmark.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdlib>
#include <string>

int main (int argc, char** argv)
{
    const char* tmp = std::getenv ("TMPDIR");
    std::string pattern = std::string (tmp != nullptr && *tmp != 0 ? tmp : "/tmp") + "/pellin-bench-XXXXXX";
    if (::mkdtemp (pattern.data()) == nullptr)
        return 1;

    const juce::File root (pattern);
    for (const auto& [variable, folder] : { std::pair { "HOME", "home" },
                                            { "XDG_CONFIG_HOME", "home/.config" },
                                            { "XDG_DATA_HOME", "home/.local/share" } })
    {
        const auto path = root.getChildFile (folder);
        path.createDirectory();
        ::setenv (variable, path.getFullPathName().toRawUTF8(), 1);
    }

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

    root.deleteRecursively();
    return result;
}
