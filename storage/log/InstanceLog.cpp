#include "storage/log/InstanceLog.h"

#include "storage/log/LogFile.h"

namespace logging
{
InstanceLog::InstanceLog() : InstanceLog (static_cast<juce::uint32> (juce::Time::getHighResolutionTicks() & 0xffffffff))
{}

InstanceLog::InstanceLog (juce::uint32 start)
    : startValue (start), tag ("[0x" + juce::String::toHexString (static_cast<juce::int64> (start)) + "]")
{
    write ("Instance started");
}

InstanceLog::~InstanceLog()
{
    try
    {
        write ("Instance closed");
    }
    catch (const std::exception& e)
    {
        // The instance is going away; nothing is left to report the failure to but the debugger.
        juce::ignoreUnused (e);
        jassertfalse;
    }
}

void InstanceLog::write (const juce::String& message) const { logInstanceMessage (*this, message); }

void logInstanceMessage (const InstanceLog& instance, const juce::String& text)
{
    if (auto* log = getLog())
        log->write (instance.getTag() + " " + text);
}
} // namespace logging
