#pragma once

#include <juce_core/juce_core.h>

namespace logging
{
/** The log of one processor instance: every message carries the instance's tag ("[0x" + start value
    in lower-case hexadecimal + "]"), so that lines of several instances can be told apart. Logs
    "Instance started" when made and "Instance closed" when destroyed. */
class InstanceLog
{
public:
    /** Takes the low 32 bits of the monotonic microsecond clock as the start value. */
    InstanceLog();

    explicit InstanceLog (juce::uint32 startValue);

    /** Never throws. */
    ~InstanceLog();

    InstanceLog (const InstanceLog&) = delete;
    InstanceLog& operator= (const InstanceLog&) = delete;

    const juce::String& getTag() const noexcept { return tag; }
    juce::uint32 getStartValue() const noexcept { return startValue; }

    /** Logs tag + " " + message; does nothing when no log exists. */
    void write (const juce::String& message) const;

private:
    const juce::uint32 startValue;
    const juce::String tag;
};

/** Writes the instance's tag, a blank and the text as one log line; nothing when no log exists. */
void logInstanceMessage (const InstanceLog& instance, const juce::String& text);
} // namespace logging
