/*
 * Keeps one append-only text log per process as a JUCE singleton. Opening it cuts a file over 1
 * MiB down to its last MiB, starting at a line break. It then appends a header of product, system,
 * processor and display facts and points the crash handler at the file. Every later line carries a
 * "dd Mon yyyy hh:mm:ss - " stamp and ends in CRLF, and one mutex serialises writes, each of which
 * opens, appends to and closes the file.
 */
#include "storage/log/LogFile.h"

#include "storage/ProductInfo.h"
#include "storage/log/CrashHandler.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <locale>
#include <sstream>

namespace logging
{
namespace
{
constexpr juce::int64 maximumLogSize = 1048576;

// Indexed by juce::Time::getMonth(), which counts from 0 for January.
const char* const monthNames[] = { "Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec" };

juce::String twoDigits (int value) { return juce::String (value).paddedLeft ('0', 2); }

/** Six significant digits, shortest form, independent of the process's locale. */
juce::String shortNumber (double value)
{
    std::ostringstream stream;
    // The classic locale keeps "." as the decimal point, and precision 6 prints 1.25 as "1.25" and
    // 96.0 as "96".
    stream.imbue (std::locale::classic());
    stream.precision (6);
    stream << value;
    return stream.str();
}

juce::String processorFeatures()
{
    using S = juce::SystemStats;
    const std::pair<bool, const char*> features[] = {
        { S::hasMMX(), "MMX" },   { S::has3DNow(), "3DNOW" }, { S::hasSSE(), "SSE" },     { S::hasSSE2(), "SSE2" },
        { S::hasSSE3(), "SSE3" }, { S::hasSSSE3(), "SSSE3" }, { S::hasSSE41(), "SSE41" }, { S::hasSSE42(), "SSE42" },
        { S::hasAVX(), "AVX" },   { S::hasAVX2(), "AVX2" },
    };

    juce::StringArray present;

    for (const auto& [has, name] : features)
        if (has)
            present.add (name);

    return present.joinIntoString (" ");
}

juce::String displayLines()
{
    // The display list belongs to the message thread; a log first opened elsewhere leaves it out.
    if (! juce::MessageManager::existsAndIsCurrentThread())
        return {};

    juce::String lines;
    int n = 0;

    for (const auto& display : juce::Desktop::getInstance().getDisplays().displays)
    {
        const auto& area = display.totalArea;
        // Writes one line per display, numbered from 1, e.g. "DISPLAY 1 area: 0 0 1920 1080 DPI:
        // 96 scale: 1 main".
        lines << "DISPLAY " << ++n << " area: " << area.getX() << " " << area.getY() << " " << area.getWidth() << " "
              << area.getHeight() << " DPI: " << shortNumber (display.dpi) << " scale: " << shortNumber (display.scale)
              << (display.isMain ? " main" : "") << "\r\n";
    }

    return lines;
}
} // namespace

juce::File getDefaultLogFile()
{
    return juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory)
        .getChildFile (".logs")
        .getChildFile (product::vendor)
        .getChildFile (juce::String (product::name) + ".log");
}

juce::String formatTime (const juce::Time& time)
{
    // Uses local time with day, hours, minutes and seconds padded to two digits, the same layout
    // the crash handler writes by hand.
    return twoDigits (time.getDayOfMonth()) + " " + monthNames[time.getMonth()] + " " + juce::String (time.getYear()) +
        " " + twoDigits (time.getHours()) + ":" + twoDigits (time.getMinutes()) + ":" + twoDigits (time.getSeconds());
}

juce::String currentTimeText() { return formatTime (juce::Time::getCurrentTime()); }

juce::String formatLine (const juce::Time& time, const juce::String& text)
{
    return formatTime (time) + " - " + text + "\r\n";
}

juce::String buildHeader()
{
    using S = juce::SystemStats;
    juce::String header;
    // The blank line and 80-dash rule set each session apart in the appended file.
    header << "\r\n"
           << juce::String::repeatedString ("-", 80) << "\r\n"
           << product::name << " " << product::version << "\r\n"
           << "OS " << S::getOperatingSystemName() << (S::isOperatingSystem64Bit() ? " 64-bit" : " 32-bit") << "\r\n"
           << "REGION " << S::getUserRegion() << " language: " << S::getUserLanguage() << "\r\n"
           << "SYSTEM speed: " << S::getCpuSpeedInMegahertz() << "Mhz cores: " << S::getNumCpus()
           << " memory: " << S::getMemorySizeInMegabytes() << "MB \r\n"
           << "BUILT " << __TIME__ << " " << __DATE__ << "\r\n"
           << processorFeatures() << "\r\n"
           << displayLines();
    return header;
}

bool trimLogFile (const juce::File& file)
{
    const auto size = file.getSize();

    // False both when nothing needed cutting and when cutting failed.
    if (size <= maximumLogSize)
        return false;

    juce::TemporaryFile temporary (file);
    bool cut = false;

    {
        juce::FileOutputStream out (temporary.getFile(), 16384);
        juce::FileInputStream input (file);

        // Read through a buffer: the scan goes byte by byte over up to a whole MiB.
        juce::BufferedInputStream in (input, 16384);

        // For a 1,500,000-byte log the scan starts at 451,424, so at most 1,048,576 bytes are
        // kept; the partial first line is skipped up to its line break, which is kept.
        if (! out.openedOk() || ! input.openedOk() || ! in.setPosition (size - maximumLogSize))
            return false;

        auto lineBreakFound = false;

        while (! in.isExhausted())
        {
            const auto byte = in.readByte();

            // A zero byte ends the search as if no break had been found, so the last MiB is kept
            // whole.
            if (byte == 0)
                break;

            if (byte == '\r' || byte == '\n')
            {
                out.writeByte (byte);
                lineBreakFound = true;
                break;
            }
        }

        // A tail without line breaks, or one zero-filled by a crash, would otherwise keep the log
        // growing for ever: keep exactly its last MiB instead.
        if (! lineBreakFound && ! in.setPosition (size - maximumLogSize))
            return false;

        out.writeFromInputStream (in, -1);
        out.flush();
        cut = out.getStatus().wasOk();
    }

    // The block has closed both streams before the temporary file replaces the log; on an early
    // return the temporary file goes with its object.
    return cut && temporary.overwriteTargetFileWithTemporary();
}

JUCE_IMPLEMENT_SINGLETON (LogFile)

LogFile::LogFile() : LogFile (getDefaultLogFile()) {}

LogFile::LogFile (const juce::File& logFile) : file (logFile)
{
    file.getParentDirectory().createDirectory();
    // Trimming before the header keeps this session's header in the file.
    trimLogFile (file);

    if (! file.exists())
        file.create();

    appendText (buildHeader());

    // The log may be a new file after trimming; a crash must land in the file we write to.
    refreshCrashReportFile (file);
}

LogFile::~LogFile()
{
    appendText ("Closing log file\r\n");
    // Clears the singleton pointer so getInstance no longer returns this object.
    clearSingletonInstance();
}

void LogFile::write (const juce::String& text) { appendText (formatLine (juce::Time::getCurrentTime(), text)); }

void LogFile::appendText (const juce::String& text)
{
    // One mutex around open, write and flush keeps lines from different threads whole.
    const std::lock_guard<std::mutex> guard (mutex);
    juce::FileOutputStream out (file, 256);

    if (! out.openedOk())
        return;

    // Written as UTF-8 with no byte-order mark and no line-ending conversion, so "\r\n" stays as
    // given.
    out.writeText (text, false, false, nullptr);
    out.flush();
}

LogFile* getLog() { return LogFile::getInstance(); }
} // namespace logging
