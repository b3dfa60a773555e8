#include "storage/log/CrashHandler.h"
#include "tests/storage/TestSupport.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <csignal>

using testing::MatchesRegex;

TEST (CrashHandler, FatalSignalWritesTimeStampedBacktraceThenKillsTheProcess)
{
    GTEST_FLAG_SET (death_test_style, "fast");
    ScopedFolder scratch;
    const auto log = scratch.get().getChildFile ("crash.log");
    ASSERT_TRUE (log.replaceWithText ("before\r\n"));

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

    const auto stamp = log.loadFileAsString().substring (0, 20);
    const juce::String months[] = {
        "Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"
    };
    int month = 0;

    while (month < 12 && months[month] != stamp.substring (3, 6))
        ++month;

    ASSERT_LT (month, 12) << stamp;
    const juce::Time written (stamp.substring (7, 11).getIntValue(), month, stamp.substring (0, 2).getIntValue(),
                              stamp.substring (12, 14).getIntValue(), stamp.substring (15, 17).getIntValue(),
                              stamp.substring (18, 20).getIntValue(), 0, true);
    EXPECT_LE (std::abs ((written - before).inSeconds()), 5.0) << stamp;
}
