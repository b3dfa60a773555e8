/*
 * Turns packaged bytes into a UTF-8 string that the holder caches by path.
 */
#include "storage/packages/StringResourceHolder.h"

#include <cstring>

JUCE_IMPLEMENT_SINGLETON (StringResourceHolder)

StringResourceHolder::~StringResourceHolder() { clearSingletonInstance(); }

std::unique_ptr<juce::String> StringResourceHolder::create (const void* data, size_t size)
{
    const auto* text = static_cast<const char*> (data);
    const auto* zero = static_cast<const char*> (std::memchr (text, 0, size));
    // The bytes "ab", zero, "cd" with size 5 give length 2 and the text "ab". With no zero byte,
    // all size bytes are used.
    const auto length = zero != nullptr ? static_cast<size_t> (zero - text) : size;
    return std::make_unique<juce::String> (juce::String::fromUTF8 (text, static_cast<int> (length)));
}
