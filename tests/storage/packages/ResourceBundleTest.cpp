/*
 * Tests ResourceBundle, which reads a package held in memory: a header with the magic "qWxZ" and
 * version 1, followed by directory blocks that list folder records (name, block offset) and then
 * file records (name, size, offset), each list ended by a zero word. The packages are built byte
 * by byte with PackageBytes, so the reader is checked against a layout written independently of
 * it. Bad headers are rejected when the bundle is constructed, while damaged directory records
 * only show up as exceptions once a lookup, listing or dump walks them. Returned file data points
 * into the caller's bytes.
 */
#include "storage/packages/ResourceBundle.h"
#include "tests/storage/packages/PackageBytes.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

using testing::ElementsAre;
using testing::ThrowsMessage;

namespace
{
std::string contents (const ResourceData& data)
{
    return std::string (reinterpret_cast<const char*> (data.data), data.size);
}
} // namespace

TEST (ResourceBundle, HeaderErrors)
{
    struct Case
    {
        const char* name;
        std::vector<std::uint8_t> bytes;
        const char* message;
    };

    // Fewer than 4 bytes cannot hold the magic; from 4 bytes on the magic is checked first, and a
    // correct magic without a full version word cannot be opened. Any version other than 1,
    // including 0, is reported as newer.
    const Case cases[] = {
        { "empty", {}, "Could not open resource file." },
        { "three bytes", { 'q', 'W', 'x' }, "Could not open resource file." },
        { "wrong magic, short", { 'q', 'W', 'x', 'z' }, "Resource file contains invalid header id." },
        { "wrong magic, six bytes", { 'Z', 'x', 'W', 'q', 1, 0 }, "Resource file contains invalid header id." },
        { "magic but no version", { 'q', 'W', 'x', 'Z', 1, 0, 0 }, "Could not open resource file." },
        { "version 0", makeSingleFilePackage ("a", "b", 0).bytes, "Resource file contains newer version." },
        { "version 2", makeSingleFilePackage ("a", "b", 2).bytes, "Resource file contains newer version." },
        { "version 0xffffffff", makeSingleFilePackage ("a", "b", 0xffffffff).bytes,
          "Resource file contains newer version." },
    };

    for (const auto& c : cases)
        EXPECT_THAT ([&] { ResourceBundle (static_cast<std::uint32_t> (c.bytes.size()), c.bytes.data()); },
                     ThrowsMessage<std::runtime_error> (testing::StrEq (c.message)))
            << c.name;

    // A null pointer with a non-zero size is rejected.
    EXPECT_THROW (ResourceBundle (8, nullptr), std::runtime_error);
}

TEST (ResourceBundle, LooksUpFilesAndFolders)
{
    const auto p = makeNestedPackage();
    const ResourceBundle bundle (p.size32(), p.data());

    EXPECT_EQ (contents (bundle.getFile ("b.txt")), "bbb"); // the first of two equal names counts
    EXPECT_EQ (contents (bundle.getFile ("A.txt")), "aa");
    EXPECT_EQ (contents (bundle.getFile ("sub/x.svg")), "xxxx");
    EXPECT_EQ (contents (bundle.getFile ("sub/deeper/y.svg")), "y");
    EXPECT_EQ (bundle.getFile ("sub/x.svg").data, p.data() + (p.bytes.size() - 5)); // points into the package, no copy

    EXPECT_THAT (bundle.getFileNames (""), ElementsAre ("A.txt", "b.txt")); // byte order: upper case first
    EXPECT_THAT (bundle.getDirectoryNames (""), ElementsAre ("sub"));
    EXPECT_THAT (bundle.getFileNames ("sub"), ElementsAre ("x.svg"));
    EXPECT_THAT (bundle.getDirectoryNames ("sub"), ElementsAre ("deeper"));

    EXPECT_TRUE (bundle.exists ("sub/x.svg"));
    EXPECT_FALSE (bundle.exists ("sub"));   // a folder is not a file
    EXPECT_FALSE (bundle.exists ("B.TXT")); // names compare with case
    // A path ending in a file name resolves to the folder that holds the file, because a segment
    // that names no folder ends the walk.
    EXPECT_EQ (bundle.findDirectory ("sub/deeper/y.svg", ResourceBundle::rootBlock),
               bundle.findDirectory ("sub/deeper", ResourceBundle::rootBlock));
}

TEST (ResourceBundle, SegmentsThatNameNoFolderEndTheWalk)
{
    const auto p = makeNestedPackage();
    const ResourceBundle bundle (p.size32(), p.data());

    EXPECT_EQ (contents (bundle.getFile ("missing/b.txt")), "bbb");      // falls back to the root
    EXPECT_EQ (contents (bundle.getFile ("sub/missing/x.svg")), "xxxx"); // falls back to "sub"
    // The walk ends in "sub", which has no b.txt, and the lookup throws without trying the root.
    EXPECT_THAT ([&] { bundle.getFile ("sub/b.txt"); },
                 ThrowsMessage<std::runtime_error> (testing::StrEq ("Could not find file b.txt")));
    EXPECT_THAT ([&] { bundle.getFile ("nothing.png"); },
                 ThrowsMessage<std::runtime_error> (testing::StrEq ("Could not find file nothing.png")));
}

TEST (ResourceBundle, DamagedRecordsThrowInsteadOfReadingPastTheEnd)
{
    struct Case
    {
        const char* name;
        size_t position; // of the word to spoil
        std::uint32_t value;
    };

    // This package is 38 bytes long, and "hello" occupies bytes 33 to 37.
    const auto good = makeSingleFilePackage ("a.txt", "hello");
    // Layout: magic, version, 0 (no folders), name length at 12, "a.txt", size at 21, offset at 25, 0.
    const Case cases[] = {
        { "data offset past the end", 25, 1000 },
        { "data size past the end", 21, 6 },
        { "name longer than the package", 12, 0xfffffff0 },
        { "sub-directory count runs off", 8, 0x7fffffff },
    };

    // Each case damages one word in a copy of the package; construction still succeeds, and the
    // damage only surfaces when getFile throws. For example, a size of 6 with data at 33 reaches
    // byte 39 of a 38-byte package.
    for (const auto& c : cases)
    {
        auto p = good;
        p.patch (c.position, c.value);
        const ResourceBundle bundle (p.size32(), p.data());
        EXPECT_THAT ([&] { bundle.getFile ("a.txt"); },
                     ThrowsMessage<std::runtime_error> (testing::StrEq ("Resource file is damaged.")))
            << c.name;
    }

    // A truncated package: the directory's end marker is missing.
    auto cut = good;
    // 20 bytes keep the name length but only 4 of the 5 name bytes, so the first file record
    // already runs off the end.
    cut.bytes.resize (20);
    const ResourceBundle truncated (cut.size32(), cut.data());
    EXPECT_THROW (truncated.getFileNames (""), std::runtime_error);
}

TEST (ResourceBundle, AFolderThatPointsToItselfDoesNotHangTheWalk)
{
    PackageBytes p;
    p.text ("qWxZ");
    p.word (1);
    p.name ("loop");
    // Offset 8 is where the root block begins, right after the magic and the version, so the
    // folder "loop" contains itself.
    p.word (8); // its own block
    p.word (0);
    p.word (0);
    const ResourceBundle bundle (p.size32(), p.data());

    // Following loop/loop/... returns false instead of walking forever, and dump also finishes and
    // prints output.
    EXPECT_FALSE (bundle.exists ("loop/loop/loop/loop/x"));
    testing::internal::CaptureStdout();
    bundle.dump();
    EXPECT_FALSE (testing::internal::GetCapturedStdout().empty());
}

TEST (ResourceBundle, DumpListsFilesThenFolders)
{
    const auto p = makeNestedPackage();
    const ResourceBundle bundle (p.size32(), p.data());
    testing::internal::CaptureStdout();
    bundle.dump();
    const auto text = testing::internal::GetCapturedStdout();
    // Files are listed before folders, each with its size after the name, and every nesting level
    // adds two spaces of indent.
    EXPECT_THAT (text, testing::StartsWith ("(file) A.txt 2\n(file) b.txt 3\n(dir) sub "));
    EXPECT_THAT (text, testing::HasSubstr ("\n  (file) x.svg 4\n  (dir) deeper "));
    EXPECT_THAT (text, testing::HasSubstr ("\n    (file) y.svg 1\n"));
}
