#pragma once

#include <juce_core/juce_core.h>

namespace presetfinder
{
/** The largest file the scan reads: 8 MiB. A bank of 128 programs with every parameter written is
    well under 1 MiB, so no real preset or bank comes near it; the limit only keeps a stray huge
    file from filling the memory. */
constexpr juce::int64 maxPresetFileBytes = 8 * 1024 * 1024;

/**
    Reads the whole file into the block when it is, after following links, a regular file of at
    most maxPresetFileBytes. Anything else (a folder, a named pipe, a device, a socket, a larger
    file, or one that grows past the limit while it is read) gives false without waiting on it:
    the scan runs on the finder's thread and, for the previous and next buttons, on the message
    thread, and must end whatever the library holds.
*/
bool readPresetFile (const juce::File& file, juce::MemoryBlock& contents);
} // namespace presetfinder
