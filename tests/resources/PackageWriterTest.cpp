/*
 * Checks writePackage(), which turns a list of path and byte entries into a package image, against
 * exact expected bytes for small inputs and against invalid paths. It also checks that
 * ResourceBundle reads a random package back, file by file, with every data offset on a 16-byte
 * boundary. The byte-for-byte cases show the layout: an 8-byte header, the root folder block at
 * offset 8 with its subfolder blocks after it, then padded file data, root files first.
 */
#include "resources/builder/PackageWriter.h"
#include "storage/packages/ResourceBundle.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <random>

namespace
{
// Copies the characters of a string into a byte vector to use as file data.
std::vector<std::uint8_t> bytesOf (const std::string& s) { return { s.begin(), s.end() }; }
} // namespace

TEST (PackageWriter, SmallPackageByteForByte)
{
    // The entries are given out of order to show that the writer sorts them ignoring case, so
    // "A.svg" precedes "b.txt".
    const auto package = writePackage ({ { "b.txt", bytesOf ("BB") }, { "A.svg", bytesOf ("a") } });

    // clang-format off
    const std::vector<std::uint8_t> expected {
        'q', 'W', 'x', 'Z',   1, 0, 0, 0,                         // magic, version
        0, 0, 0, 0,                                               // root: no folders
        5, 0, 0, 0,   'A', '.', 's', 'v', 'g',   1, 0, 0, 0,   64, 0, 0, 0, // sorted ignoring case
        5, 0, 0, 0,   'b', '.', 't', 'x', 't',   2, 0, 0, 0,   80, 0, 0, 0,
        0, 0, 0, 0,                                               // end of files, block ends at 50
        0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,                 // zeros up to 64
        'a',                                                      // at 64
        0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,              // zeros up to 80
        'B', 'B',                                                 // at 80
    };
    // clang-format on

    EXPECT_EQ (package, expected);
}

TEST (PackageWriter, SubFolderBlocksFollowTheRoot)
{
    // "sub/x" comes first in the input, but its data is still written after the root file's.
    const auto package = writePackage ({ { "sub/x", bytesOf ("x") }, { "a", bytesOf ("1") } });

    // clang-format off
    const std::vector<std::uint8_t> expected {
        'q', 'W', 'x', 'Z',   1, 0, 0, 0,
        3, 0, 0, 0,   's', 'u', 'b',   40, 0, 0, 0,               // root at 8: folder "sub" at 40
        0, 0, 0, 0,
        1, 0, 0, 0,   'a',   1, 0, 0, 0,   64, 0, 0, 0,
        0, 0, 0, 0,
        0, 0, 0, 0,                                               // "sub" at 40: no folders
        1, 0, 0, 0,   'x',   1, 0, 0, 0,   80, 0, 0, 0,
        0, 0, 0, 0,                                               // ends at 61
        0, 0, 0,
        '1',                                                      // root files' data first
        0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
        'x',
    };
    // clang-format on

    EXPECT_EQ (package, expected);
}

TEST (PackageWriter, EmptyPackageAndEmptyFile)
{
    // With no entries, the output is only the header plus a root block with no folders and no
    // files, 16 bytes in all.
    EXPECT_EQ (writePackage ({}),
               (std::vector<std::uint8_t> { 'q', 'W', 'x', 'Z', 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0 }));

    // A zero-length file must still be written and be found with size 0.
    const auto package = writePackage ({ { "empty", {} } });
    const ResourceBundle bundle (static_cast<std::uint32_t> (package.size()), package.data());
    EXPECT_EQ (bundle.getFile ("empty").size, 0u);
}

TEST (PackageWriter, RefusesAmbiguousPaths)
{
    // Each case must throw: a duplicate path, an empty path, an empty segment, a trailing slash,
    // and a name used both as a file and as a folder, in either order.
    const std::vector<std::vector<PackageEntry>> cases = {
        { { "a.svg", {} }, { "a.svg", {} } },
        { { "", {} } },
        { { "a//b", {} } },
        { { "a/", {} } },
        { { "a", {} }, { "a/b", {} } },
        { { "a/b", {} }, { "a", {} } },
    };

    for (const auto& entries : cases)
        EXPECT_THROW (writePackage (entries), std::invalid_argument) << entries.front().path;
}

TEST (PackageWriter, ReaderFindsEveryFileOfARandomPackage)
{
    // A fixed seed makes the random package the same on every run.
    std::mt19937 random (1234);
    std::vector<PackageEntry> entries;
    const char* folders[] = { "", "icons/", "icons/small/", "Fonts/" };

    for (int i = 0; i < 60; ++i)
    {
        // Sizes range from 0 to 299, so some files may be empty.
        std::vector<std::uint8_t> data (random() % 300);

        for (auto& byte : data)
            byte = static_cast<std::uint8_t> (random());

        // Folders cycle with i % 4 and every third name starts with upper-case "F", e.g. i = 6
        // gives "icons/small/F6.bin", which mixes letter case within each folder.
        entries.push_back ({ std::string (folders[i % 4]) + (i % 3 == 0 ? "F" : "f") + std::to_string (i) + ".bin",
                             std::move (data) });
    }

    const auto package = writePackage (entries);
    const ResourceBundle bundle (static_cast<std::uint32_t> (package.size()), package.data());

    for (const auto& entry : entries)
    {
        const auto file = bundle.getFile (entry.path);
        ASSERT_EQ (file.size, entry.data.size()) << entry.path;
        // Each file's data offset from the start of the package must be a multiple of 16.
        EXPECT_EQ ((file.data - package.data()) % 16, 0) << entry.path;
        EXPECT_TRUE (std::equal (entry.data.begin(), entry.data.end(), file.data)) << entry.path;
    }

    // Folders are created implicitly from the file paths; the root lists "Fonts" and "icons", and
    // "icons" lists only "small".
    EXPECT_THAT (bundle.getDirectoryNames (""), testing::ElementsAre ("Fonts", "icons"));
    EXPECT_THAT (bundle.getDirectoryNames ("icons"), testing::ElementsAre ("small"));
}
