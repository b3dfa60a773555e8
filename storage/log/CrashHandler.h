#pragma once

#include <juce_core/juce_core.h>

namespace logging
{
/** [message thread] Makes a fatal signal (SIGFPE, SIGILL, SIGSEGV, SIGBUS, SIGABRT, SIGSYS) write a
    time-stamped stack backtrace into the log before the process kills itself. Everything the
    handler needs (the open log file, the time zone offset, the unwinder) is prepared here, so the
    handler itself takes no lock and allocates nothing. False when the process has no log, and
    nothing is installed. */
bool installCrashHandler();

/** The same, writing into the given file instead of the process's log. */
void installCrashHandler (const juce::File& logFile);

/** [message thread] Undoes one install: the last one puts back the handlers the fatal signals had
    before the first, unless another has been set since, and closes the report file. A plug-in
    removes its handler as its last instance closes, so that no signal reaches its code once the
    host has unloaded it. */
void removeCrashHandler();

/** The handler given to JUCE: async-signal-safe, called with the signal number. */
void writeCrashReport (void* signalNumber);

/** Points a handler already installed at a log that has been opened again (it may be a new file
    after trimming). Does nothing while no handler is installed. */
void refreshCrashReportFile (const juce::File& logFile);
} // namespace logging
