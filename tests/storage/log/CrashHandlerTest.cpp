/*
 * Tests a crash handler that, on a fatal signal, appends a time stamp and backtrace to a log file
 * and then kills its own process with SIGKILL. Each crash happens in a gtest death-test child, so
 * the parent sees the kill and then reads the log the child wrote. Installing replaces the
 * existing signal handlers, and installs are counted. Only the removal matching the first install
 * puts back the handlers that were there before it.
 */
#include "storage/log/CrashHandler.h"
#include "tests/storage/TestSupport.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <csignal>

using testing::MatchesRegex;

TEST (CrashHandler, FatalSignalWritesTimeStampedBacktraceThenKillsTheProcess)
{
    // The "fast" death-test style runs the statement in a forked child of this process.
    GTEST_FLAG_SET (death_test_style, "fast");
    ScopedFolder scratch;
    const auto log = scratch.get().getChildFile ("crash.log");
    // The line already in the log shows that reports are appended rather than written over it.
    ASSERT_TRUE (log.replaceWithText ("before\r\n"));

    // One child per signal, so three reports are expected.
    for (const int signal : { SIGSEGV, SIGABRT, SIGFPE })
    {
        SCOPED_TRACE (signal);
        EXPECT_EXIT (
            {
                logging::installCrashHandler (log);
                std::raise (signal);
            },
            testing::KilledBySignal (SIGKILL), "");
    }

    const auto text = log.loadFileAsString();
    EXPECT_TRUE (text.startsWith ("before\r\n"));

    // Each report ends in CR LF; the frames inside it end in LF alone.
    juce::StringArray reports;
    // The reports are split on CR LF. Anything left after the last CR LF would be an unfinished
    // report.
    auto rest = text.fromFirstOccurrenceOf ("before\r\n", false, false);

    while (rest.contains ("\r\n"))
    {
        reports.add (rest.upToFirstOccurrenceOf ("\r\n", false, false));
        rest = rest.fromFirstOccurrenceOf ("\r\n", false, false);
    }

    EXPECT_TRUE (rest.isEmpty());
    ASSERT_EQ (reports.size(), 3);

    for (const auto& report : reports)
    {
        // Time stamp, " - ", then one line per frame from the unwinder.
        EXPECT_THAT (report.toStdString(),
                     MatchesRegex ("[0-3][0-9] [A-Z][a-z]{2} [0-9]{4} [0-2][0-9]:[0-5][0-9]:[0-5][0-9] - (.|\n)*"));
        // The stamp line plus at least two more lines from the backtrace.
        EXPECT_GE (juce::StringArray::fromLines (report).size(), 3);
    }
}

TEST (CrashHandler, ReportTimeMatchesTheLocalClock)
{
    GTEST_FLAG_SET (death_test_style, "fast");
    ScopedFolder scratch;
    const auto log = scratch.get().getChildFile ("crash.log");
    const auto before = juce::Time::getCurrentTime();

    EXPECT_EXIT (
        {
            logging::installCrashHandler (log);
            std::raise (SIGSEGV);
        },
        testing::KilledBySignal (SIGKILL), "");

    // The first 20 characters are the stamp: day at 0-1, month at 3-5, year at 7-10, and hours,
    // minutes and seconds at 12-13, 15-16 and 18-19.
    const auto stamp = log.loadFileAsString().substring (0, 20);
    const juce::String months[] = {
        "Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"
    };
    // A 0-based month index, as juce::Time's constructor takes it.
    int month = 0;

    while (month < 12 && months[month] != stamp.substring (3, 6))
        ++month;

    ASSERT_LT (month, 12) << stamp;
    // The last argument makes the fields read as local time, matching the local clock the handler
    // writes.
    const juce::Time written (stamp.substring (7, 11).getIntValue(), month, stamp.substring (0, 2).getIntValue(),
                              stamp.substring (12, 14).getIntValue(), stamp.substring (15, 17).getIntValue(),
                              stamp.substring (18, 20).getIntValue(), 0, true);
    // The stamp has whole seconds, so a small margin covers rounding and the time the child takes.
    EXPECT_LE (std::abs ((written - before).inSeconds()), 5.0) << stamp;
}

namespace
{
// Does nothing. Only its address is compared with the installed handler.
void hostHandler (int) {}

/** Whether each fatal signal's handler is the given one. */
bool allHandledBy (void (*handler) (int))
{
    for (const int signal : { SIGFPE, SIGILL, SIGSEGV, SIGBUS, SIGABRT, SIGSYS })
    {
        struct sigaction now = {};

        // A null new action makes sigaction read the current handler without changing it.
        if (::sigaction (signal, nullptr, &now) != 0 || now.sa_handler != handler)
            return false;
    }

    return true;
}
} // namespace

TEST (CrashHandler, TheLastRemovalPutsBackTheHandlersThatWereThereBefore)
{
    GTEST_FLAG_SET (death_test_style, "fast");
    ScopedFolder scratch;
    const auto log = scratch.get().getChildFile ("crash.log");

    // One install, and three nested installs that need three removals.
    for (const int installs : { 1, 3 })
    {
        SCOPED_TRACE (installs);
        // In the child, every fatal signal first gets hostHandler, then the crash handler is
        // installed the given number of times and must replace it. The handler stays in place
        // until the last removal, which must restore hostHandler. The exit code is 0 only if all
        // three checks held, and _Exit leaves without running any further cleanup.
        EXPECT_EXIT (
            {
                for (const int signal : { SIGFPE, SIGILL, SIGSEGV, SIGBUS, SIGABRT, SIGSYS })
                    std::signal (signal, hostHandler);

                for (int n = 0; n < installs; ++n)
                    logging::installCrashHandler (log);

                bool ok = ! allHandledBy (hostHandler);

                for (int n = 0; n < installs - 1; ++n)
                    logging::removeCrashHandler();

                // Until the last install is undone, the report still catches the signals.
                ok = ok && ! allHandledBy (hostHandler);
                logging::removeCrashHandler();
                ok = ok && allHandledBy (hostHandler);
                std::_Exit (ok ? 0 : 1);
            },
            testing::ExitedWithCode (0), "");
    }
}
