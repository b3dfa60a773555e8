/*
 * Turns file contents into XML. Plain XML text is parsed directly. VST program and bank files are
 * read by taking the chunk size word at a fixed offset and reading the state block behind it.
 * loadFile is the shared path of the load functions, and readChunk checks the header bounds before
 * readStateBlob sees any bytes. Bank paths carry a trailing program number, which is stripped
 * before the file is opened. Each failure gives null or an empty string.
 */
#include "storage/presets/PresetFileParser.h"

#include "storage/library/FileSystem.h"
#include "storage/presets/StateBlob.h"
#include "storage/xml/OutsideFile.h"
#include "storage/xml/OutsideXml.h"

namespace filesystem
{
namespace
{
constexpr juce::uint64 minimumVstFileSize = 64;
constexpr juce::uint64 programChunkSizeOffset = 56;
// The chunk begins four bytes after the size word: at 60 in a program file and at 160 in a bank
// file.
constexpr juce::uint64 bankChunkSizeOffset = 156;

juce::String withoutProgramNumber (const juce::String& pathAndProgram)
{
    // "/a/b.fxb/3" becomes "/a/b.fxb". A path with no '/' is returned unchanged.
    return pathAndProgram.containsChar ('/') ? pathAndProgram.upToLastOccurrenceOf ("/", false, false) : pathAndProgram;
}

bool readWholeFile (const juce::String& path, juce::MemoryBlock& contents)
{
    // An empty path, as PresetIO::resolve gives for a refused URL, reads nothing without touching
    // the disk.
    if (path.isEmpty())
        return false;

    return readOutsideFile (toFile (path), contents);
}
} // namespace

std::unique_ptr<juce::XmlElement> PresetFileParser::readChunk (const void* data, std::size_t size, int kind)
{
    // XML text has no chunk, so kind 0 is refused here, as is any unknown kind.
    if (data == nullptr || (kind != programFile && kind != bankFile))
        return nullptr;

    // Every offset and size is checked in 64 bits, so a chunk size near 2^32 cannot wrap around
    // and make a read past the end look valid.
    const juce::uint64 fileSize = size;
    const juce::uint64 sizeOffset = kind == programFile ? programChunkSizeOffset : bankChunkSizeOffset;
    const juce::uint64 chunkOffset = sizeOffset + 4;

    // For a program file the 64-byte minimum governs, since 60 is less than 64. For a bank file,
    // 160 governs.
    if (fileSize < minimumVstFileSize || fileSize < chunkOffset)
        return nullptr;

    const auto* bytes = static_cast<const char*> (data);
    // The four bytes at sizeOffset lie inside the file, since chunkOffset is at most fileSize. For
    // example, a 100-byte program file with size word 40 passes (60 + 40 = 100), while a size word
    // of 41 fails.
    const juce::uint64 chunkSize = juce::ByteOrder::bigEndianInt (bytes + sizeOffset);

    if (chunkOffset + chunkSize > fileSize)
        return nullptr;

    // chunkSize is at most fileSize here, so the cast cannot lose bits.
    return presets::readStateBlob (bytes + chunkOffset, static_cast<std::size_t> (chunkSize));
}

juce::String PresetFileParser::parseChunk (const juce::MemoryBlock& contents, int kind)
{
    if (contents.isEmpty())
        return {};

    // Kind 0 turns the bytes straight into text; the caller parses it.
    if (kind == xmlText)
        return outsideXmlText (contents.getData(), contents.getSize());

    // A chunk that fails to read falls through to the empty result.
    if (kind == programFile || kind == bankFile)
        if (const auto xml = readChunk (contents.getData(), contents.getSize(), kind))
            return xml->toString();

    return {};
}

std::unique_ptr<juce::XmlElement> PresetFileParser::loadFile (const juce::String& path, int kind)
{
    juce::MemoryBlock contents;
    // Fails on an empty path or an unreadable file.
    if (! readWholeFile (path, contents))
        return nullptr;

    // A VST chunk's element is taken as it is: written out as text and parsed again it could
    // grow many times over.
    if (kind == xmlText)
        return parseOutsideXml (contents.getData(), contents.getSize());

    // Kinds 1 and 2 go through readChunk; any other kind gets null from its kind check.
    return readChunk (contents.getData(), contents.getSize(), kind);
}

std::unique_ptr<juce::XmlElement> PresetFileParser::loadXmlFile (const juce::String& path) const
{
    return loadFile (path, xmlText);
}

std::unique_ptr<juce::XmlElement> PresetFileParser::loadBankXmlFile (const juce::String& pathAndProgram) const
{
    // Opens the whole bank; the caller picks the program.
    return loadFile (withoutProgramNumber (pathAndProgram), xmlText);
}

std::unique_ptr<juce::XmlElement> PresetFileParser::loadFxpFile (const juce::String& path) const
{
    return loadFile (path, programFile);
}

std::unique_ptr<juce::XmlElement> PresetFileParser::loadFxbForProgram (const juce::String& pathAndProgram) const
{
    return loadFile (withoutProgramNumber (pathAndProgram), bankFile);
}

std::unique_ptr<juce::XmlElement> PresetFileParser::loadFxbFile (const juce::String& pathAndProgram) const
{
    // The trailing "/0" is stripped the same way, and the whole chunk is returned as the preset.
    return loadFile (withoutProgramNumber (pathAndProgram), bankFile);
}

std::unique_ptr<juce::XmlElement> PresetFileParser::readFxpFile (const juce::String& path) const
{
    juce::MemoryBlock contents;
    // Unlike the load functions, the path is used as given, with no program number stripped.
    return readWholeFile (path, contents) ? readChunk (contents.getData(), contents.getSize(), programFile) : nullptr;
}

std::unique_ptr<juce::XmlElement> PresetFileParser::readFxbFile (const juce::String& path) const
{
    juce::MemoryBlock contents;
    return readWholeFile (path, contents) ? readChunk (contents.getData(), contents.getSize(), bankFile) : nullptr;
}

std::unique_ptr<juce::XmlElement> PresetFileParser::parseText (const juce::String& text) const
{
    return parseOutsideXml (text);
}

std::unique_ptr<juce::XmlElement> PresetFileParser::parseFile (const juce::File& file) const
{
    juce::MemoryBlock contents;
    // Reads the file directly rather than through a library path.
    if (! readOutsideFile (file, contents))
        return nullptr;

    // As text, the way JUCE reads a file's text: a byte order mark decides the encoding.
    return parseOutsideXml (
        juce::String::createStringFromData (contents.getData(), static_cast<int> (contents.getSize())));
}
} // namespace filesystem
