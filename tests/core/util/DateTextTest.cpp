/*
 * Checks formatDate, which writes a time as "Today", "Yesterday" or a full day, month and year,
 * followed by the clock time with optional seconds, or else in the locale's own format. The
 * fixture sets TZ to UTC and LC_TIME to "C" before each test and puts back the earlier values
 * after it. This keeps the expected texts independent of the machine's settings.
 */
#include "core/util/DateText.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>
#include <ctime>

namespace
{
/** Local times of this test are UTC and texts are in the "C" locale, whatever the machine has. */
class DateTextTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (const auto* tz = std::getenv ("TZ"))
            savedTz = tz;
        // Whether TZ existed is kept apart from its value, so TearDown knows whether to restore
        // the value or unset the variable.
        hadTz = std::getenv ("TZ") != nullptr;
        setenv ("TZ", "UTC", 1);
        tzset();
        // setlocale with a null locale only queries. The result is copied into a string because
        // the next setlocale call may overwrite the buffer it points to.
        savedLocale = std::setlocale (LC_TIME, nullptr);
        std::setlocale (LC_TIME, "C");
    }

    void TearDown() override
    {
        if (hadTz)
            setenv ("TZ", savedTz.c_str(), 1);
        else
            unsetenv ("TZ");
        tzset();
        std::setlocale (LC_TIME, savedLocale.c_str());
    }

    static juce::Time utc (int year, int month, int day, int hours, int minutes, int seconds)
    {
        // Month is 1-based here and zero-based in juce::Time; the last argument false reads the
        // fields as UTC.
        return juce::Time (year, month - 1, day, hours, minutes, seconds, 0, false);
    }

    std::string savedTz, savedLocale;
    bool hadTz = false;
};
} // namespace

TEST_F (DateTextTest, TodayYesterdayAndFullDate)
{
    const auto now = utc (2024, 3, 15, 18, 0, 0);
    struct Case
    {
        juce::Time t;
        bool withSeconds;
        const char* expected;
    };
    const Case cases[] = {
        { utc (2024, 3, 15, 9, 5, 7), false, "Today, 09:05" },
        { utc (2024, 3, 15, 9, 5, 7), true, "Today, 09:05:07" },
        { utc (2024, 3, 14, 23, 59, 0), false, "Yesterday, 23:59" },
        { utc (2024, 3, 13, 12, 0, 0), false, "13 Mar 2024, 12:00" },
        { utc (2023, 3, 15, 9, 5, 7), false, "15 Mar 2023, 09:05" }, // same day of another year
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.expected);
        EXPECT_EQ (formatDate (c.t, now, false, c.withSeconds), juce::String (c.expected));
    }
}

TEST_F (DateTextTest, YesterdayOnlyWithinOneYear)
{
    const auto newYear = utc (2024, 1, 1, 10, 0, 0);
    EXPECT_EQ (formatDate (utc (2023, 12, 31, 22, 30, 0), newYear, false, false), "31 Dec 2023, 22:30");
}

TEST_F (DateTextTest, LocaleFormatIgnoresSeconds)
{
    EXPECT_EQ (formatDate (utc (2024, 3, 13, 12, 0, 0), utc (2024, 3, 15, 0, 0, 0), true, true), "03/13/24");
}

TEST_F (DateTextTest, ClockVersionSaysTodayForNow)
{
    EXPECT_TRUE (formatDate (juce::Time::getCurrentTime(), false, false).startsWith ("Today, "));
}
