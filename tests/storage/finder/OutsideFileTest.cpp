/*
 * Checks readOutsideFile, which fills a MemoryBlock from a file and returns whether it read it.
 * Regular files and links to them are read whole, and a file of exactly maxOutsideFileBytes is
 * accepted. Anything larger, a pipe, a link to a zero device, a folder or a missing path is
 * refused.
 */
#include "storage/xml/OutsideFile.h"
#include "tests/storage/finder/ChildRun.h"
#include "tests/storage/finder/FinderTestLibrary.h"

#include <gtest/gtest.h>

#include <unistd.h>

namespace
{
class OutsideFile : public ::testing::Test
{
protected:
    finder_testing::UniqueFolder folder;

    // Makes a file of the given size by creating it empty and extending it with truncate, so large
    // sizes need not be written byte by byte.
    juce::File fileOfSize (const char* name, juce::int64 size)
    {
        const auto file = folder.get().getChildFile (name);
        file.create();
        EXPECT_EQ (::truncate (file.getFullPathName().toRawUTF8(), static_cast<off_t> (size)), 0);
        return file;
    }
};

TEST_F (OutsideFile, ReadsRegularFilesAndLinksToThemWhole)
{
    const auto file = folder.get().getChildFile ("p.xml");
    file.replaceWithText ("<Program Name=\"P\"/>");
    const auto link = folder.get().getChildFile ("link.xml");
    ASSERT_EQ (::symlink (file.getFullPathName().toRawUTF8(), link.getFullPathName().toRawUTF8()), 0);

    for (const auto& f : { file, link })
    {
        juce::MemoryBlock contents;
        ASSERT_TRUE (readOutsideFile (f, contents)) << f.getFileName();
        EXPECT_EQ (contents.toString(), "<Program Name=\"P\"/>");
    }

    juce::MemoryBlock empty;
    // An empty regular file still counts as read, with zero bytes.
    EXPECT_TRUE (readOutsideFile (fileOfSize ("empty.xml", 0), empty));
    EXPECT_EQ (empty.getSize(), 0u);
}

TEST_F (OutsideFile, StopsAtTheSizeLimit)
{
    juce::MemoryBlock contents;
    ASSERT_TRUE (readOutsideFile (fileOfSize ("limit.xml", maxOutsideFileBytes), contents));
    EXPECT_EQ (static_cast<juce::int64> (contents.getSize()), maxOutsideFileBytes);

    // One byte over the limit is refused, and contents, which still held the previous read, is
    // left empty.
    EXPECT_FALSE (readOutsideFile (fileOfSize ("over.xml", maxOutsideFileBytes + 1), contents));
    EXPECT_EQ (contents.getSize(), 0u) << "nothing of a refused file is kept";
}

TEST_F (OutsideFile, RefusesWhatIsNotARegularFile)
{
    const auto pipe = folder.get().getChildFile ("pipe.xml");
    const auto zero = folder.get().getChildFile ("zero.xml");
    ASSERT_TRUE (finder_testing::makeSpecialFile (finder_testing::SpecialFile::pipe, pipe));
    ASSERT_TRUE (finder_testing::makeSpecialFile (finder_testing::SpecialFile::linkToZero, zero));
    const auto sub = folder.get().getChildFile ("sub.xml");
    sub.createDirectory();

    // In a child with a deadline, so that a read that waits on the pipe fails instead of hanging.
    const auto result = finder_testing::runInChild (
        [&] {
            std::string refused;
            for (const auto& f : { pipe, zero, sub, folder.get().getChildFile ("missing.xml") })
            {
                juce::MemoryBlock contents;
                refused += readOutsideFile (f, contents) ? "read " : "refused ";
            }
            return refused;
        },
        std::chrono::seconds (10));

    ASSERT_TRUE (result.has_value()) << "reading did not end within the deadline";
    EXPECT_EQ (result->output, "refused refused refused refused ");
}
} // namespace
