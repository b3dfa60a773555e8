/*
 * Tests the logging module: how times and lines are formatted, the multi-line header, how
 * trimLogFile cuts a log over 1 MiB down to about its last MiB, the LogFile object that trims and
 * then writes a header and a closing line, and the process-wide log that InstanceLog objects
 * share. The LogFileTest fixture owns a ScopedFolder, and SetUp creates the log's parent folder
 * before any test body writes. makeLog and writeBytes put synthetic logs on disk. The singleton
 * tests use the default log file and call LogFile::deleteInstance so they start and end with a
 * fresh log object.
 */
#include "storage/log/LogFile.h"
#include "storage/log/InstanceLog.h"
#include "tests/storage/TestSupport.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstring>
#include <functional>

using testing::HasSubstr;
using testing::MatchesRegex;
using testing::StartsWith;

namespace
{
// 1 MiB in bytes; trimLogFile cuts any log above this size, and every trim case below is sized
// from it.
constexpr int oneMiB = 1048576;

// Reads the raw bytes and turns them into a String, so CR and LF characters reach the start and
// end checks unchanged.
juce::String readAll (const juce::File& file)
{
    juce::MemoryBlock bytes;
    file.loadFileAsData (bytes);
    return bytes.toString();
}

void writeBytes (const juce::File& file, const juce::MemoryBlock& bytes)
{
    // An ASSERT inside a void helper returns only from this helper, so after a failed write the
    // calling test keeps running.
    ASSERT_TRUE (file.replaceWithData (bytes.getData(), bytes.getSize()));
}

/** A log of `size` bytes made of 99-character lines ending in LF, with a mark at a chosen place. */
juce::MemoryBlock makeLog (size_t size, char fill = 'x')
{
    juce::MemoryBlock bytes (size, false);
    auto* p = static_cast<char*> (bytes.getData());

    // Byte 99, 199, 299 and so on is LF and every other byte is `fill`, so line breaks sit at a
    // fixed 100-byte stride that the trim tests use to work out offsets.
    for (size_t i = 0; i < size; ++i)
        p[i] = (i % 100 == 99) ? '\n' : fill;

    return bytes;
}

class LogFileTest : public testing::Test
{
protected:
    ScopedFolder scratch;
    // The log sits two folder levels below the scratch folder, and SetUp creates its parent so the
    // tests can write the file directly.
    juce::File file = scratch.get().getChildFile ("logs/Varnik/Pellin2.log");

    void SetUp() override { ASSERT_TRUE (file.getParentDirectory().createDirectory()); }
};
} // namespace

TEST (LogFormat, TimeAndLineFormat)
{
    // JUCE counts months from zero, so 3 gives April here and 11 below gives December; the
    // expected text pads day and clock fields to two digits.
    const juce::Time time (2021, 3, 9, 7, 5, 3, 0, true); // 9 April 2021, local time
    EXPECT_EQ (logging::formatTime (time), "09 Apr 2021 07:05:03");
    // formatLine puts the formatted time and " - " before the message and ends the line with CR
    // LF.
    EXPECT_EQ (logging::formatLine (time, "[0xff] Instance started"),
               "09 Apr 2021 07:05:03 - [0xff] Instance started\r\n");
    EXPECT_EQ (logging::formatTime (juce::Time (1999, 11, 31, 23, 59, 59, 0, true)), "31 Dec 1999 23:59:59");
    // Only the shape of the current time is checked, because its value changes from run to run.
    EXPECT_THAT (logging::currentTimeText().toStdString(),
                 MatchesRegex ("[0-3][0-9] [A-Z][a-z][a-z] [0-9]{4} [0-2][0-9]:[0-5][0-9]:[0-5][0-9]"));
}

TEST (LogFormat, HeaderLines)
{
    const auto header = logging::buildHeader();
    ASSERT_TRUE (header.endsWith ("\r\n"));
    juce::StringArray lines;
    // Splitting on LF alone leaves each CR at the end of its piece, plus an empty piece after the
    // final CR LF; that empty piece is removed before the per-line checks.
    lines.addTokens (header, "\n", {});
    ASSERT_EQ (lines[lines.size() - 1], "");
    lines.remove (lines.size() - 1);

    // The first eight lines are fixed; any lines after them are DISPLAY lines, and their number
    // depends on the machine.
    ASSERT_GE (lines.size(), 8);

    for (const auto& line : lines)
        EXPECT_TRUE (line.endsWith ("\r")) << line;

    // The header opens with an empty line and then a rule of 80 dashes; the singleton test counts
    // these rules to tell how many headers a log holds.
    EXPECT_EQ (lines[0], "\r");
    EXPECT_EQ (lines[1], juce::String::repeatedString ("-", 80) + "\r");
    EXPECT_EQ (lines[2], "Pellin2 2.4.1\r");
    EXPECT_THAT (lines[3].toStdString(), MatchesRegex ("OS .* (64|32)-bit\r"));
    EXPECT_THAT (lines[4].toStdString(), StartsWith ("REGION "));
    EXPECT_THAT (lines[4].toStdString(), HasSubstr (" language: "));
    // The SYSTEM line has a space before its CR, and the pattern requires it.
    EXPECT_THAT (lines[5].toStdString(), MatchesRegex ("SYSTEM speed: [0-9]+Mhz cores: [0-9]+ memory: [0-9]+MB \r"));
    EXPECT_THAT (lines[6].toStdString(),
                 MatchesRegex ("BUILT [0-2][0-9]:[0-5][0-9]:[0-5][0-9] [A-Z][a-z][a-z] [ 1-3][0-9] [0-9]{4}\r"));
    // The CPU feature line can be a bare CR when none of the listed features are reported.
    EXPECT_THAT (lines[7].toStdString(),
                 MatchesRegex ("((MMX|3DNOW|SSE|SSE2|SSE3|SSSE3|SSE41|SSE42|AVX|AVX2)( |\r))*\r?"));

    // Each remaining line must be a DISPLAY line; its position values may be negative.
    for (int i = 8; i < lines.size(); ++i)
        EXPECT_THAT (lines[i].toStdString(),
                     MatchesRegex (
                         "DISPLAY [0-9]+ area: -?[0-9]+ -?[0-9]+ [0-9]+ [0-9]+ DPI: [0-9.]+ scale: [0-9.]+( main)?\r"));
}

TEST_F (LogFileTest, TrimsOnlyLogsLargerThanOneMiB)
{
    // 3 MiB: the byte at (size - 1 MiB) is the 73rd of its 100-byte line (3 MiB is not a multiple
    // of 100), so the kept part starts at the next LF.
    const size_t threeMiB = 3 * oneMiB;
    // 2097152 % 100 is 52, so the first LF at or after the cut point is 99 − 52 = 47 bytes further
    // on, at 2097199; the log keeps 3145728 − 2097199 = 1048529 bytes, starting with that LF.
    const size_t nextBreak = (threeMiB - oneMiB) + (99 - ((threeMiB - oneMiB) % 100));
    const struct
    {
        const char* name;
        size_t size;
    } cases[] = {
        { "exactly 1 MiB", oneMiB },
        { "1 MiB + 1", oneMiB + 1 },
        { "3 MiB", threeMiB },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto bytes = makeLog (c.size);
        writeBytes (file, bytes);
        const auto cut = logging::trimLogFile (file);
        // trimLogFile returns true only when it cut: a file of exactly 1 MiB is left alone, and
        // one of 1 MiB + 1 byte is already cut.
        EXPECT_EQ (cut, c.size > oneMiB);

        // Only the 3 MiB case has a precomputed cut point; the kept bytes must match the original
        // from nextBreak to the end.
        if (c.size == threeMiB)
        {
            EXPECT_EQ (static_cast<size_t> (file.getSize()), threeMiB - nextBreak);
            const auto text = readAll (file);
            EXPECT_TRUE (text.startsWithChar ('\n'));
            juce::MemoryBlock kept;
            file.loadFileAsData (kept);
            EXPECT_EQ (
                0,
                std::memcmp (kept.getData(), static_cast<const char*> (bytes.getData()) + nextBreak, kept.getSize()));
        }
        else if (! cut)
        {
            EXPECT_EQ (static_cast<size_t> (file.getSize()), c.size);
        }
        else
        {
            // For 1048577 bytes the cut point is byte 1, and the next LF is at index 99, so
            // 1048478 bytes remain.
            EXPECT_LE (file.getSize(), oneMiB);
            EXPECT_TRUE (readAll (file).startsWithChar ('\n'));
        }
    }

    // Nothing is left behind in the folder but the log itself.
    EXPECT_EQ (file.getParentDirectory().getNumberOfChildFiles (juce::File::findFilesAndDirectories), 1);
}

TEST_F (LogFileTest, TailWithoutALineBreakIsCutAtTheByteOffset)
{
    // Zeroes the half-open byte range [from, to).
    const auto zeros = [] (juce::MemoryBlock& bytes, size_t from, size_t to) {
        std::memset (static_cast<char*> (bytes.getData()) + from, 0, to - from);
    };

    // Each log is 3 MiB; the last MiB starts at byte 2 MiB.
    const std::pair<const char*, std::function<void (juce::MemoryBlock&)>> cases[] = {
        { "no line break at all", [] (juce::MemoryBlock& b) { b.fillWith ('y'); } },
        { "no line break in the last MiB",
          [] (juce::MemoryBlock& b) { std::memset (static_cast<char*> (b.getData()) + 2 * oneMiB, 'y', oneMiB); } },
        { "zero-filled tail after a crash", [&] (juce::MemoryBlock& b) { zeros (b, 2 * oneMiB - 500, 3 * oneMiB); } },
        { "zeros, then lines again", [&] (juce::MemoryBlock& b) { zeros (b, 2 * oneMiB - 500, 2 * oneMiB + 10); } },
        { "all zeros", [] (juce::MemoryBlock& b) { b.fillWith (0); } },
    };

    // Each case damages a fresh 3 MiB log, and each one expects the cut at exactly byte 2 MiB,
    // keeping exactly 1048576 bytes.
    for (const auto& [name, damage] : cases)
    {
        SCOPED_TRACE (name);
        auto bytes = makeLog (3 * oneMiB);
        damage (bytes);
        writeBytes (file, bytes);

        // In the zeros-then-lines case the byte at 2 MiB is zero, and an LF follows at 2097199;
        // the expected cut still falls exactly at 2 MiB, not at that LF.
        EXPECT_TRUE (logging::trimLogFile (file));
        juce::MemoryBlock kept;
        file.loadFileAsData (kept);
        ASSERT_EQ (kept.getSize(), static_cast<size_t> (oneMiB));
        EXPECT_EQ (
            0, std::memcmp (kept.getData(), static_cast<const char*> (bytes.getData()) + 2 * oneMiB, kept.getSize()));
    }

    EXPECT_EQ (file.getParentDirectory().getNumberOfChildFiles (juce::File::findFilesAndDirectories), 1);
}

TEST_F (LogFileTest, CutStartsAtTheFirstCrOrLf)
{
    // CR LF line ends: the cut keeps the CR.
    juce::MemoryOutputStream out;

    // Each line is 49 bytes, and 42800 lines give 2097200 bytes; the cut point 1048624 then falls
    // 24 bytes into a line, and that line's CR is at 1048647.
    while (out.getDataSize() < static_cast<size_t> (2 * oneMiB))
        out << "18 Mar 2022 10:00:00 - some line of the old log\r\n";

    const auto bytes = out.getMemoryBlock();
    writeBytes (file, bytes);
    ASSERT_TRUE (logging::trimLogFile (file));
    const auto text = readAll (file);
    // The kept text starts at the CR, not at the LF after it, so whichever of CR or LF comes first
    // marks the cut.
    EXPECT_THAT (text.substring (0, 30).toStdString(), StartsWith ("\r\n18 Mar 2022 10:00:00 - some"));
}

TEST_F (LogFileTest, OpeningCreatesFoldersTrimsAndAppendsHeader)
{
    {
        // Closing this scope runs the LogFile destructor, which appends the closing line before
        // the file is read.
        logging::LogFile log (file);
        log.write ("first");
        log.appendText ("raw text");
    }

    const auto text = readAll (file);
    EXPECT_THAT (text.toStdString(), StartsWith ("\r\n" + std::string (80, '-') + "\r\nPellin2 2.4.1\r\n"));
    // write adds a time stamp and CR LF, but appendText adds neither, so the closing line follows
    // "raw text" directly.
    EXPECT_THAT (
        text.toStdString(),
        MatchesRegex (
            "(.|\r|\n)*\r\n[0-3][0-9] [A-Z][a-z]{2} [0-9]{4} [0-9:]{8} - first\r\nraw textClosing log file\r\n"));

    // A 3 MiB log is cut before the new header is appended.
    writeBytes (file, makeLog (3 * oneMiB));
    {
        // Opening the log trims the 3 MiB file before the header goes on, so the file starts at
        // the LF where it was cut and stays less than 4096 bytes over 1 MiB.
        logging::LogFile log (file);
    }
    EXPECT_LT (file.getSize(), oneMiB + 4096);
    EXPECT_THAT (readAll (file).toStdString(), StartsWith ("\nxxx"));
}

TEST (LogSingleton, DefaultFileIsBelowTheApplicationDataFolder)
{
    // The default log lives in a fixed path below the user application data folder.
    EXPECT_EQ (logging::getDefaultLogFile(),
               juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory)
                   .getChildFile (".logs/Varnik/Pellin2.log"));
    // That folder must lie inside the home folder, checked by comparing against the full path of
    // "~".
    EXPECT_TRUE (logging::getDefaultLogFile().getFullPathName().startsWith (juce::File ("~").getFullPathName()));
}

TEST (LogSingleton, InstancesShareOneHeaderAndTagTheirLines)
{
    // Removes any log object left by earlier tests and deletes the log folder, so the text read
    // below holds only this test's output.
    logging::LogFile::deleteInstance();
    const auto file = logging::getDefaultLogFile();
    file.getParentDirectory().deleteRecursively();

    {
        // A tag is the id in lower-case hex without leading zeros, inside brackets: 255 gives
        // [0xff].
        const logging::InstanceLog first (255);
        const logging::InstanceLog second (0x1234abcd);
        EXPECT_EQ (first.getTag(), "[0xff]");
        EXPECT_EQ (second.getTag(), "[0x1234abcd]");
        // write works on a const InstanceLog, and logInstanceMessage writes the same kind of
        // tagged line through a free function.
        second.write ("Preset loaded OK");
        logging::logInstanceMessage (first, "Creating UI");
    }

    // Locals are destroyed in reverse order, so second logs its closed line before first does,
    // which is the order expected below.
    EXPECT_TRUE (file.existsAsFile());
    const auto text = readAll (file);
    // Both instances write through one log object, so the file holds one header: the first and
    // last 80-dash rule are the same.
    EXPECT_EQ (text.indexOf (juce::String::repeatedString ("-", 80)),
               text.lastIndexOf (juce::String::repeatedString ("-", 80)));

    const char* expected[] = { "[0xff] Instance started",       "[0x1234abcd] Instance started",
                               "[0x1234abcd] Preset loaded OK", "[0xff] Creating UI",
                               "[0x1234abcd] Instance closed",  "[0xff] Instance closed" };
    int position = 0;

    for (const auto* line : expected)
    {
        // Each search starts at the previous hit, which forces the lines into this order; the " -
        // " prefix and the CR LF suffix match whole lines.
        const auto found = text.indexOf (position, juce::String (" - ") + line + "\r\n");
        EXPECT_GT (found, position) << line;
        // jmax stops position from falling to -1 when a line is not found, so later searches still
        // start from the last hit.
        position = juce::jmax (position, found);
    }

    // Deleted at shut-down: the next message makes a new log object with a new header.
    logging::LogFile::deleteInstance();
    // Deleting the instance writes the closing line straight away.
    EXPECT_TRUE (readAll (file).endsWith ("Closing log file\r\n"));
    // The first InstanceLog made after the deletion creates a new log object, which appends a
    // second header to the same file before the started line.
    const logging::InstanceLog third (7);
    const auto after = readAll (file);
    EXPECT_EQ (after.indexOf (juce::String::repeatedString ("-", 80)) <
                   after.lastIndexOf (juce::String::repeatedString ("-", 80)),
               true);
    EXPECT_TRUE (after.endsWith (" - [0x7] Instance started\r\n"));
}

TEST (LogSingleton, DefaultInstanceTagComesFromTheClock)
{
    // A default-built InstanceLog uses getStartValue() as its id, and its tag is that value in
    // hex.
    const logging::InstanceLog log;
    EXPECT_EQ (log.getTag(), "[0x" + juce::String::toHexString (static_cast<juce::int64> (log.getStartValue())) + "]");
}
