#pragma once

#include <juce_events/juce_events.h>

#include <mutex>

/** The one log file of the process, shared by every processor instance of both deliverables. */
namespace logging
{
/** "Pellin2.log" in ".logs/Varnik" below JUCE's per-user application data folder. */
juce::File getDefaultLogFile();

/** A local time as the log prints it: "09 Apr 2021 13:05:09", English month names whatever the
    locale. */
juce::String formatTime (const juce::Time& time);

/** The current local time in the log's time form. */
juce::String currentTimeText();

/** One log line: the time, " - ", the text and CR LF. */
juce::String formatLine (const juce::Time& time, const juce::String& text);

/** The block written when the log is opened: an empty line, 80 hyphens, product, system, build
    and processor lines and, on the message thread, one line per display; every line ends in CR LF. */
juce::String buildHeader();

/** Cuts a log larger than 1 MiB so that it starts at the first CR or LF at or after 1 MiB before
    its end; when a zero byte or the end comes first, at exactly 1 MiB before its end. Returns true
    when it cut. */
bool trimLogFile (const juce::File& file);

/** The process-wide log: created on first use (trimming the file and appending the header) and
    deleted when JUCE shuts its GUI layer down. Any thread may write; appends are serialised by a
    mutex that is always the last lock taken. Not for the audio thread: every line opens, writes
    and closes the file. */
class LogFile : public juce::DeletedAtShutdown
{
public:
    /** Opens the default log file. */
    LogFile();

    /** Opens the given file instead, creating its folders; used where the log must live elsewhere. */
    explicit LogFile (const juce::File& logFile);

    ~LogFile() override;

    LogFile (const LogFile&) = delete;
    LogFile& operator= (const LogFile&) = delete;

    /** Appends one time-stamped line. Failures lose the line silently. */
    void write (const juce::String& text);

    /** Appends the text unchanged. */
    void appendText (const juce::String& text);

    const juce::File& getFile() const noexcept { return file; }

    JUCE_DECLARE_SINGLETON (LogFile, false)

private:
    std::mutex mutex;
    const juce::File file;
};

/** The log singleton, created when needed; null while it is being created (a recursive request)
    or when it cannot be created, and then the caller writes nothing. */
LogFile* getLog();
} // namespace logging
