/*
 * Tests PresetFileParser, which turns preset files into XML: plain XML files, and VST program and
 * bank files, built here by makeVstFile, whose chunk holds a state block. readChunk and parseChunk
 * take raw bytes and a kind; the cases use 1 for a program file, 2 for a bank file, and 0 or 3 for
 * neither. The load and read methods take paths, some of which end in a "/number" suffix. Every
 * path-taking reader is also fed hostile documents, named pipes and an oversized file, and must
 * return nothing within a deadline measured by resultWithin.
 */
#include "storage/presets/PresetFileParser.h"
#include "tests/storage/TestSupport.h"
#include "tests/storage/presets/PresetTestFiles.h"
#include "tests/storage/xml/HostileXml.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include <sys/stat.h>

using namespace preset_testing;

namespace
{
// A current program document. The Name "fx" is what a successful read of a chunk built from it
// reports.
const std::string programText = "<Program Name=\"fx\" Application=\"Pellin2\" Version=\"2\"><Parameters/></Program>";
// A two-program bank, used where a read must produce a Bank element rather than a Program.
const std::string bankText = "<Bank CurrentProgram=\"1\"><Program Name=\"a\"/><Program Name=\"b\"/></Bank>";
} // namespace

TEST (PresetFileParser, ReadsVstChunksOnlyInsideTheFile)
{
    const auto block = makeStateBlock (programText);
    // kind is passed to readChunk; readable says whether a non-null document is expected.
    struct Case
    {
        const char* what;
        Bytes file;
        int kind;
        bool readable;
    };
    // Truncated files: the program file is cut to 63 bytes, and the bank file to 159 bytes, before
    // its chunk. Both must be refused rather than read past their end.
    auto shortened = makeVstFile (false, block);
    shortened.resize (63);
    auto bankCut = makeVstFile (true, block);
    bankCut.resize (159);

    // As the case names show, makeVstFile's later arguments switch the header words to
    // little-endian or override the chunk size written in the header. Every override here is
    // refused: one byte past the file, sizes near 2^32 that must not wrap to a small sum with the
    // offset, and 20, which cuts the document short. A file read with the other kind's offsets, or
    // with kind 0, is refused too.
    const Case cases[] = {
        { "program file", makeVstFile (false, block), 1, true },
        { "bank file", makeVstFile (true, block), 2, true },
        { "program file of 63 bytes", shortened, 1, false },
        { "bank file cut before its chunk", bankCut, 2, false },
        { "little-endian header words", makeVstFile (false, block, true), 1, false },
        { "chunk size one beyond the file",
          makeVstFile (false, block, false, static_cast<std::int64_t> (block.size()) + 1), 1, false },
        { "chunk size near 2^32 does not wrap", makeVstFile (false, block, false, 0xFFFFFFF0ll), 1, false },
        { "chunk size of 2^32 - 1 in a bank", makeVstFile (true, block, false, 0xFFFFFFFFll), 2, false },
        { "chunk size shorter than the block", makeVstFile (false, block, false, 20), 1, false },
        { "a bank file read as a program file uses the program offsets", makeVstFile (true, block), 1, false },
        { "a program file read as a bank file", makeVstFile (false, block), 2, false },
        { "kind 0 is no VST file", makeVstFile (false, block), 0, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // The byte count is passed separately, so it is this size, not a value stored in the file,
        // that limits the read.
        const auto xml = filesystem::PresetFileParser::readChunk (c.file.data(), c.file.size(), c.kind);
        EXPECT_EQ (xml != nullptr, c.readable);
        if (xml != nullptr)
        {
            EXPECT_EQ (xml->getStringAttribute ("Name"), "fx");
        }
    }
}

TEST (PresetFileParser, MagicWordsAreIgnored)
{
    // A bank written with a program file's magic is still read at the bank offsets, and the
    // reverse: only the offsets decide.
    auto file = makeVstFile (true, makeStateBlock (bankText));
    // Clears the first 12 bytes of the bank file. Read as kind 2, the Bank must still be found.
    for (int i = 0; i < 12; ++i)
        file[static_cast<size_t> (i)] = 0;
    const auto xml = filesystem::PresetFileParser::readChunk (file.data(), file.size(), 2);
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getTagName(), "Bank");
}

TEST (PresetFileParser, ParseChunkGivesDocumentTextOrNothing)
{
    const auto asBlock = [] (const Bytes& bytes) { return juce::MemoryBlock (bytes.data(), bytes.size()); };
    const Bytes text (programText.begin(), programText.end());

    // With kind 0 the bytes come back unchanged as text. An empty block, kind 3, and kind 1 on
    // bytes without a VST header all give an empty string.
    EXPECT_EQ (filesystem::PresetFileParser::parseChunk (asBlock (text), 0), juce::String (programText));
    EXPECT_EQ (filesystem::PresetFileParser::parseChunk ({}, 0), "");
    EXPECT_EQ (filesystem::PresetFileParser::parseChunk (asBlock (text), 3), "");
    EXPECT_EQ (filesystem::PresetFileParser::parseChunk (asBlock (text), 1), "") << "no VST header";

    // Kind 1 on a real program file gives the chunk's document written out again, starting with an
    // XML declaration and CRLF. It is compared by structure, since the text differs from
    // programText.
    const auto fromFxp =
        filesystem::PresetFileParser::parseChunk (asBlock (makeVstFile (false, makeStateBlock (programText))), 1);
    EXPECT_TRUE (fromFxp.startsWith ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"));
    EXPECT_TRUE (juce::parseXML (fromFxp)->isEquivalentTo (juce::parseXML (programText).get(), false));
}

TEST (PresetFileParser, LoadsFilesDroppingTheProgramNumber)
{
    ScopedFolder folder;
    const auto dir = folder.get();
    const Bytes bank (bankText.begin(), bankText.end());
    ASSERT_TRUE (writeBytes (dir.getChildFile ("bank.xml"), bank));
    ASSERT_TRUE (writeBytes (dir.getChildFile ("p.fxp"), makeVstFile (false, makeStateBlock (programText))));
    ASSERT_TRUE (writeBytes (dir.getChildFile ("b.fxb"), makeVstFile (true, makeStateBlock (bankText))));
    ASSERT_TRUE (writeBytes (dir.getChildFile ("broken.xml"), Bytes { 'n', 'o', ' ', 'x', 'm', 'l' }));
    // Plain concatenation, so that a "/number" suffix can follow the file name.
    const auto path = [&] (const char* rest) { return dir.getFullPathName() + "/" + rest; };

    const filesystem::PresetFileParser parser;
    // The "/3" after bank.xml names a program, yet the whole Bank comes back and the number is
    // dropped. The same holds for loadFxbForProgram with "/2" and loadFxbFile with "/0".
    EXPECT_EQ (parser.loadBankXmlFile (path ("bank.xml/3"))->getTagName(), "Bank");
    EXPECT_EQ (parser.loadXmlFile (path ("bank.xml"))->getTagName(), "Bank");
    EXPECT_EQ (parser.loadFxpFile (path ("p.fxp"))->getStringAttribute ("Name"), "fx");
    EXPECT_EQ (parser.loadFxbForProgram (path ("b.fxb/2"))->getTagName(), "Bank");
    EXPECT_EQ (parser.loadFxbFile (path ("b.fxb/0"))->getTagName(), "Bank");
    EXPECT_EQ (parser.readFxpFile (path ("p.fxp"))->getStringAttribute ("Name"), "fx");
    EXPECT_EQ (parser.readFxbFile (path ("b.fxb"))->getTagName(), "Bank");

    // A missing file, an unparsable file and an empty path give nothing. So does a reader given
    // the wrong format: loadFxpFile on XML text and readFxbFile on a program file.
    EXPECT_EQ (parser.loadXmlFile (path ("missing.xml")), nullptr);
    EXPECT_EQ (parser.loadXmlFile (path ("broken.xml")), nullptr);
    EXPECT_EQ (parser.loadXmlFile (""), nullptr);
    EXPECT_EQ (parser.loadFxpFile (path ("bank.xml")), nullptr);
    EXPECT_EQ (parser.readFxbFile (path ("p.fxp")), nullptr);
}

namespace
{
// One way of reading a file named h.xml, h.fxp or h.fxb inside a folder, with what as its label in
// traces.
struct FileReader
{
    const char* what;
    /** Reads the file of the folder named h.xml, h.fxp or h.fxb; true when that gives nothing. */
    std::function<bool (const filesystem::PresetFileParser&, const juce::String& folder)> readsNothing;
    /** False for the one that reads the file itself and hands the parser its text. */
    bool parserOpensTheFile = true;
};

const std::vector<FileReader>& everyFileReader()
{
    // Built once, on the first call, and shared by both tests that loop over it. parseText is
    // given text the test has loaded itself, so it is marked as not opening the file.
    static const std::vector<FileReader> readers = {
        { "preset file", [] (auto& p, auto& d) { return p.loadXmlFile (d + "/h.xml") == nullptr; } },
        { "user bank", [] (auto& p, auto& d) { return p.loadBankXmlFile (d + "/h.xml/1") == nullptr; } },
        { "parsed file", [] (auto& p, auto& d) { return p.parseFile (juce::File (d + "/h.xml")) == nullptr; } },
        { "parsed text",
          [] (auto& p, auto& d) { return p.parseText (juce::File (d + "/h.xml").loadFileAsString()) == nullptr; },
          false },
        { "program file", [] (auto& p, auto& d) { return p.loadFxpFile (d + "/h.fxp") == nullptr; } },
        { "program file's chunk", [] (auto& p, auto& d) { return p.readFxpFile (d + "/h.fxp") == nullptr; } },
        { "bank file's program", [] (auto& p, auto& d) { return p.loadFxbForProgram (d + "/h.fxb/1") == nullptr; } },
        { "bank file as one preset", [] (auto& p, auto& d) { return p.loadFxbFile (d + "/h.fxb/0") == nullptr; } },
        { "bank file's chunk", [] (auto& p, auto& d) { return p.readFxbFile (d + "/h.fxb") == nullptr; } },
    };
    return readers;
}
} // namespace

TEST (PresetFileParser, HostileFilesOfEveryKindReadAsNothingPromptly)
{
    for (const auto& document : xml_testing::hostileDocuments())
    {
        SCOPED_TRACE (document.what);
        ScopedFolder folder;
        const auto dir = folder.get().getFullPathName();
        // The same text is written three ways: as plain XML, and as the state block of a program
        // file and of a bank file, so that each reader meets it in the format it reads.
        const Bytes text (document.text.begin(), document.text.end());
        ASSERT_TRUE (writeBytes (folder.get().getChildFile ("h.xml"), text));
        ASSERT_TRUE (
            writeBytes (folder.get().getChildFile ("h.fxp"), makeVstFile (false, makeStateBlock (document.text))));
        ASSERT_TRUE (
            writeBytes (folder.get().getChildFile ("h.fxb"), makeVstFile (true, makeStateBlock (document.text))));

        for (const auto& reader : everyFileReader())
        {
            SCOPED_TRACE (reader.what);
            // Each timed call gets a new parser, and the lambda holds its own copies of the reader
            // function and the folder path.
            const auto nothing = xml_testing::resultWithin (
                [read = reader.readsNothing, dir] { return read (filesystem::PresetFileParser(), dir); });
            ASSERT_TRUE (nothing.has_value()) << "still reading after the deadline";
            EXPECT_TRUE (*nothing);
        }
    }
}

TEST (PresetFileParser, NamedPipesReadAsNothingWithoutWaitingForAWriter)
{
    ScopedFolder folder;
    const auto dir = folder.get().getFullPathName();
    // mkfifo returns 0 on success, and mode 0600 gives the owner read and write access. Each name
    // becomes a named pipe with no writer, so a blocking open for reading would wait.
    for (const char* name : { "h.xml", "h.fxp", "h.fxb" })
        ASSERT_EQ (::mkfifo (folder.get().getChildFile (name).getFullPathName().toRawUTF8(), 0600), 0) << name;

    for (const auto& reader : everyFileReader())
    {
        // parseText is skipped because the test itself would load the pipe, in the test thread.
        if (! reader.parserOpensTheFile)
            continue;

        SCOPED_TRACE (reader.what);
        // A read that opened the pipe stays blocked in that thread; the test fails instead of hanging.
        const auto nothing = xml_testing::resultWithin (
            [read = reader.readsNothing, dir] { return read (filesystem::PresetFileParser(), dir); },
            std::chrono::seconds (60));
        ASSERT_TRUE (nothing.has_value()) << "still waiting on the pipe after the deadline";
        EXPECT_TRUE (*nothing);
    }
}

TEST (PresetFileParser, FilesLargerThanAnyDocumentAreNotRead)
{
    ScopedFolder folder;
    // Writes a well-formed program of over 9 MiB (the opening tag, 9 * 1024 * 1024 spaces, then
    // the closing tag), so that only its size can make it unreadable.
    const auto file = folder.get().getChildFile ("huge.xml");
    juce::FileOutputStream out (file);
    ASSERT_TRUE (out.openedOk());
    out.writeText ("<Program Name=\"huge\">", false, false, nullptr);
    out.writeRepeatedByte (' ', 9 * 1024 * 1024);
    out.writeText ("</Program>", false, false, nullptr);
    out.flush();

    // Both the path reader and the File reader must refuse it.
    EXPECT_EQ (filesystem::PresetFileParser().loadXmlFile (file.getFullPathName()), nullptr);
    EXPECT_EQ (filesystem::PresetFileParser().parseFile (file), nullptr);
}
