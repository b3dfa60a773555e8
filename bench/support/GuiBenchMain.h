#pragma once

#include <functional>

/**
    The whole of a benchmark program's main for benchmarks that need JUCE's message manager (timers,
    broadcasters, components): this thread becomes the message thread for the run.

    With a home prefix the run gets a temporary home of that name first, so that settings, logs and
    libraries the benchmarks open never touch the user's files. afterRun is called once the
    benchmarks are done while JUCE is still up, to free shared fixtures that hold components or a
    processor. Returns main's exit code.
*/
int runGuiBenchmarks (int argc, char** argv, const char* homePrefix = nullptr,
                      const std::function<void()>& afterRun = {});
