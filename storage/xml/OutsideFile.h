#pragma once

#include "storage/xml/OutsideXml.h"

#include <juce_core/juce_core.h>

#include <sys/stat.h>

/** The largest file read from a folder the user controls: the largest outside document with room
    for a VST file's header and a state block's own bytes around it. */
inline constexpr juce::int64 maxOutsideFileBytes = static_cast<juce::int64> (maxOutsideXmlBytes) + 1024;

/**
    The one way this program reads a file from a folder the user controls: presets, banks, VST
    program and bank files, partsets, the presets a MIDI program list links, and the settings file.
    Reads the whole file into the block when it is, after following links, a regular file of at
    most maxOutsideFileBytes. Anything else (a folder, a named pipe, a device, a socket, a larger
    file, or one that grows past the limit while it is read) gives false without waiting on it:
    these reads run on the message thread, the finder's thread and under the processor core's
    lock, and must end whatever the folder holds.
*/
bool readOutsideFile (const juce::File& file, juce::MemoryBlock& contents);

/** One read of a whole outside file, and why it failed when it did. */
struct OutsideFileRead
{
    enum class Outcome
    {
        read,    // the bytes are the whole file
        missing, // no file of that name
        failed   // a file that could not be read: the reason says why
    };

    Outcome outcome = Outcome::failed;
    juce::MemoryBlock bytes;
    /** What was opened and read; valid when the file was read. */
    struct stat info = {};
    /** Why the file could not be read, in words for the log. */
    juce::String reason;
};

/** The same read with the largest size given, telling apart a file that is not there from one
    that could not be read (one the process may not read, no free descriptor, no memory, a failing
    disk, as well as everything readOutsideFile refuses). */
OutsideFileRead readOutsideFile (const juce::File& file, std::size_t maxBytes);
