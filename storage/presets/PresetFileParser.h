#pragma once

#include <juce_core/juce_core.h>

#include <cstddef>
#include <memory>

namespace filesystem
{
/**
    Reads preset XML files, user bank files and VST 2 program (".fxp") and bank (".fxb") files
    into XML. Keeps no state, so one parser serves every thread of an instance. Nothing here throws:
    every failure gives null or an empty text.

    VST files are read only where their header and chunk lie inside the file: the chunk size comes
    from a big-endian word at 56 (".fxp") or 156 (".fxb") and the chunk, a state block, follows it;
    a file shorter than 64 bytes, an ".fxb" shorter than 160, or a chunk that would run past the end
    gives nothing. The magic words are not checked. Every text is parsed with parseOutsideXml, so a
    file larger than the largest document, or one that JUCE's reader cannot take, gives nothing.
*/
class PresetFileParser
{
public:
    /** Source kinds of parseChunk. */
    enum Kind
    {
        xmlText = 0,
        programFile = 1,
        bankFile = 2
    };

    /** The XML text of a file's contents: kind 0 the bytes as UTF-8 (a byte that is no whole
        character becomes U+FFFD), kinds 1 and 2 the state block of a VST program or bank file
        written back as an XML document. Empty on failure. */
    static juce::String parseChunk (const juce::MemoryBlock& contents, int kind);

    /** The element held by the chunk of VST file contents of kind 1 or 2; null on failure. */
    static std::unique_ptr<juce::XmlElement> readChunk (const void* data, std::size_t size, int kind);

    /** A preset or bank XML file. */
    std::unique_ptr<juce::XmlElement> loadXmlFile (const juce::String& path) const;
    /** A bank XML file; the path ends with "/" and a program number, which is dropped. */
    std::unique_ptr<juce::XmlElement> loadBankXmlFile (const juce::String& pathAndProgram) const;
    /** The chunk of a VST program file, as a document. */
    std::unique_ptr<juce::XmlElement> loadFxpFile (const juce::String& path) const;
    /** The chunk of a VST bank file; the path ends with "/" and a program number, which is dropped. */
    std::unique_ptr<juce::XmlElement> loadFxbForProgram (const juce::String& pathAndProgram) const;
    /** The chunk of a VST bank file taken as one preset; the path ends with "/0". */
    std::unique_ptr<juce::XmlElement> loadFxbFile (const juce::String& pathAndProgram) const;

    /** The element held by a VST program or bank file's chunk; null on failure. */
    std::unique_ptr<juce::XmlElement> readFxpFile (const juce::String& path) const;
    std::unique_ptr<juce::XmlElement> readFxbFile (const juce::String& path) const;

    /** The document element of an XML text; null when the text is not XML. */
    std::unique_ptr<juce::XmlElement> parseText (const juce::String& text) const;
    /** The document element of an XML file; null when it cannot be read or parsed. */
    std::unique_ptr<juce::XmlElement> parseFile (const juce::File& file) const;

private:
    static std::unique_ptr<juce::XmlElement> loadFile (const juce::String& path, int kind);
};
} // namespace filesystem
