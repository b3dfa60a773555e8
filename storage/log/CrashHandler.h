#pragma once

#include <juce_core/juce_core.h>

namespace logging
{
/** [message thread] Makes a fatal signal (SIGFPE, SIGILL, SIGSEGV, SIGBUS, SIGABRT, SIGSYS) write a
    time-stamped stack backtrace into the log before the process kills itself. Everything the
    handler needs (the open log file, the time zone offset, the unwinder) is prepared here, so the
    handler itself takes no lock and allocates nothing. */
void installCrashHandler();

/** The same, writing into the given file instead of the process's log. */
void installCrashHandler (const juce::File& logFile);

/** The handler given to JUCE: async-signal-safe, called with the signal number. */
void writeCrashReport (void* signalNumber);

/** Points a handler already installed at a log that has been opened again (it may be a new file
    after trimming). Does nothing while no handler is installed. */
void refreshCrashReportFile (const juce::File& logFile);
} // namespace logging
