/*
 * Formats a time as local calendar text by choosing a strftime pattern: the locale's date, or a
 * Today, Yesterday or full-date prefix with hours and minutes.
 */
#include "core/util/DateText.h"

#include <ctime>

namespace
{
std::tm toLocal (juce::Time t) noexcept
{
    // Integer division truncates the milliseconds toward zero to whole seconds.
    const auto seconds = static_cast<std::time_t> (t.toMilliseconds() / 1000);
    std::tm result {};
    localtime_r (&seconds, &result);
    return result;
}
} // namespace

juce::String formatDate (juce::Time t, bool localeFormat, bool withSeconds)
{
    return formatDate (t, juce::Time::getCurrentTime(), localeFormat, withSeconds);
}

juce::String formatDate (juce::Time t, juce::Time now, bool localeFormat, bool withSeconds)
{
    const auto local = toLocal (t);
    std::string format;
    if (localeFormat)
    {
        format = "%x";
    }
    else
    {
        const auto today = toLocal (now);
        // Year and day-of-year compare calendar days, not 24-hour spans: 23:59 yesterday and 00:01
        // today are one day apart.
        if (local.tm_year == today.tm_year && local.tm_yday == today.tm_yday)
            format = "Today, %H:%M";
        else if (local.tm_year == today.tm_year && local.tm_yday == today.tm_yday - 1)
            format = "Yesterday, %H:%M";
        else
            format = "%d %b %Y, %H:%M";
        if (withSeconds)
            format += ":%S";
    }

    char buffer[128];
    // strftime returns 0 when the text does not fit in 128 bytes, which gives an empty string.
    const auto n = std::strftime (buffer, sizeof (buffer), format.c_str(), &local);
    return juce::String::fromUTF8 (buffer, static_cast<int> (n));
}
