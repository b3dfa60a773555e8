/*
 * Writes a time stamp and stack backtrace into a log file when a fatal signal arrives. Installing
 * saves the signals' earlier handlers on the first call, records the UTC offset, warms the
 * unwinder, opens the log into an atomic descriptor and then lets JUCE set its handler. Removing
 * counts installs down and restores the earlier handlers only on the last one.
 */
#include "storage/log/CrashHandler.h"

#include "storage/log/LogFile.h"

#include <array>
#include <atomic>
#include <csignal>
#include <ctime>
#include <mutex>

#include <execinfo.h>
#include <fcntl.h>
#include <unistd.h>

namespace logging
{
namespace
{
// -1 means there is no report file, and the handler then writes nothing.
std::atomic<int> reportDescriptor { -1 };
std::atomic<bool> handlerInstalled { false };
std::atomic<long> utcOffsetSeconds { 0 };

/** The signals JUCE's crash handler takes. */
constexpr std::array<int, 6> fatalSignals { SIGFPE, SIGILL, SIGSEGV, SIGBUS, SIGABRT, SIGSYS };

/** What installing did: how many installs are not undone yet, the handlers the signals had before
    the first one and those it set. */
struct Installs
{
    std::mutex mutex;
    // Counts installs not yet undone; the earlier handlers are saved only as it goes from 0 to 1.
    int count = 0;
    std::array<struct sigaction, fatalSignals.size()> before {}, set {};
};

Installs& installs()
{
    static Installs all;
    return all;
}

int openForAppend (const juce::File& file)
{
    return ::open (file.getFullPathName().toRawUTF8(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
}

// The exchange hands each old descriptor to exactly one caller, so each one is closed once.
void replaceDescriptor (int descriptor)
{
    const auto old = reportDescriptor.exchange (descriptor);

    if (old >= 0)
        ::close (old);
}

// Gives up at the first failed or empty write, because a signal handler has nowhere to report it.
void writeAll (int fd, const char* text, size_t length) noexcept
{
    while (length > 0)
    {
        const auto written = ::write (fd, text, length);

        if (written <= 0)
            return;

        text += written;
        length -= static_cast<size_t> (written);
    }
}

void putTwoDigits (char* out, long value) noexcept
{
    out[0] = static_cast<char> ('0' + value / 10);
    out[1] = static_cast<char> ('0' + value % 10);
}

/** Formats "dd Mon yyyy hh:mm:ss - " by hand: localtime and strftime take locks and may
    allocate, so they are not safe in a signal handler. The offset from UTC was read at install time. */
size_t formatCrashTime (char* out) noexcept
{
    static const char months[] = "JanFebMarAprMayJunJulAugSepOctNovDec";
    timespec now {};
    ::clock_gettime (CLOCK_REALTIME, &now);

    const long seconds = static_cast<long> (now.tv_sec) + utcOffsetSeconds.load();
    long days = seconds / 86400;
    long secondOfDay = seconds % 86400;

    // C++ division truncates toward zero, so one second before the epoch gives -1; it becomes
    // second 86399 of the previous day.
    if (secondOfDay < 0)
    {
        secondOfDay += 86400;
        --days;
    }

    // Civil date from days since 1970-01-01 (proleptic Gregorian calendar).
    days += 719468;
    // Floors by the 400-year cycle of 146097 days, also for negative counts. Tracing day 0: days
    // 719468, era 4, dayOfEra 135080, yearOfEra 369, dayOfYear 306, monthIndex 10, day 1, month 1,
    // year 369 + 1600 + 1 = 1970.
    const long era = (days >= 0 ? days : days - 146096) / 146097;
    const long dayOfEra = days - era * 146097;
    const long yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const long dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    const long monthIndex = (5 * dayOfYear + 2) / 153;
    const long day = dayOfYear - (153 * monthIndex + 2) / 5 + 1;
    const long month = monthIndex < 10 ? monthIndex + 3 : monthIndex - 9;
    const long year = yearOfEra + era * 400 + (month <= 2 ? 1 : 0);

    size_t n = 0;
    putTwoDigits (out + n, day);
    n += 2;
    out[n++] = ' ';

    for (int i = 0; i < 3; ++i)
        out[n++] = months[(month - 1) * 3 + i];

    out[n++] = ' ';
    out[n++] = static_cast<char> ('0' + (year / 1000) % 10);
    out[n++] = static_cast<char> ('0' + (year / 100) % 10);
    out[n++] = static_cast<char> ('0' + (year / 10) % 10);
    out[n++] = static_cast<char> ('0' + year % 10);
    out[n++] = ' ';
    putTwoDigits (out + n, secondOfDay / 3600);
    n += 2;
    out[n++] = ':';
    putTwoDigits (out + n, (secondOfDay / 60) % 60);
    n += 2;
    out[n++] = ':';
    putTwoDigits (out + n, secondOfDay % 60);
    n += 2;

    for (const char c : { ' ', '-', ' ' })
        out[n++] = c;

    // The result is always 23 characters, which fits the 32-byte stamp buffer.
    return n;
}

void prepare (const juce::File& logFile)
{
    const auto now = std::time (nullptr);
    std::tm local {};
    ::localtime_r (&now, &local);
    // The offset stays fixed until the next install, so a daylight-saving change in between is not
    // seen.
    utcOffsetSeconds = local.tm_gmtoff;

    // The first backtrace() loads the unwinder, which allocates; do it now rather than in a crash.
    void* frames[4];
    ::backtrace (frames, 4);

    // A failed open gives -1, which leaves the handler installed but silent.
    replaceDescriptor (openForAppend (logFile));
    handlerInstalled = true;
}
} // namespace

bool installCrashHandler()
{
    auto* log = getLog();

    if (log == nullptr)
        return false;

    installCrashHandler (log->getFile());
    return true;
}

void installCrashHandler (const juce::File& logFile)
{
    auto& all = installs();
    const std::lock_guard<std::mutex> guard (all.mutex);

    // Only the first install saves handlers, so a later install cannot record JUCE's own handler
    // as the one to restore.
    if (all.count++ == 0)
        for (std::size_t i = 0; i < fatalSignals.size(); ++i)
            ::sigaction (fatalSignals[i], nullptr, &all.before[i]);

    prepare (logFile);
    juce::SystemStats::setApplicationCrashHandler (writeCrashReport);

    // Recorded after JUCE has set its handler, so removal can tell whether the host has replaced
    // it since.
    for (std::size_t i = 0; i < fatalSignals.size(); ++i)
        ::sigaction (fatalSignals[i], nullptr, &all.set[i]);
}

void removeCrashHandler()
{
    auto& all = installs();
    const std::lock_guard<std::mutex> guard (all.mutex);

    // An unmatched remove does nothing, and every remove but the last only counts down.
    if (all.count == 0 || --all.count > 0)
        return;

    for (std::size_t i = 0; i < fatalSignals.size(); ++i)
    {
        struct sigaction now = {};
        ::sigaction (fatalSignals[i], nullptr, &now);

        // A handler the host set since is the host's to keep.
        if (now.sa_handler == all.set[i].sa_handler)
            ::sigaction (fatalSignals[i], &all.before[i], nullptr);
    }

    handlerInstalled = false;
    replaceDescriptor (-1);
}

void refreshCrashReportFile (const juce::File& logFile)
{
    if (handlerInstalled)
        replaceDescriptor (openForAppend (logFile));
}

void writeCrashReport (void*)
{
    const int fd = reportDescriptor.load();

    if (fd < 0)
        return;

    char stamp[32];
    writeAll (fd, stamp, formatCrashTime (stamp));

    void* frames[64];
    // Takes up to 64 frames and writes their symbols straight to the descriptor rather than into
    // allocated strings.
    const int count = ::backtrace (frames, 64);
    ::backtrace_symbols_fd (frames, count, fd);
    writeAll (fd, "\r\n", 2);
}
} // namespace logging
