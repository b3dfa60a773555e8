/*
 * Tests how the library file system finds its data folders and maps tagged library URLs to file
 * paths. The fixture points HOME at a scratch folder, so "~" and the default folders land there.
 * Each test sets or clears XDG_DATA_HOME for its own scope. The tests cover the default location
 * under ~/.local/share, absolute and relative XDG values, an older layout that takes priority per
 * sub-folder, and a root override. They also cover URLs and symbolic links that would lead outside
 * the library, which must throw.
 */
#include "storage/library/FileSystemImpl.h"
#include "tests/storage/TestSupport.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <unistd.h>

using testing::HasSubstr;
using testing::ThrowsMessage;

namespace
{
// The full path of "~" as JUCE expands it. The last test compares it with the scratch folder.
juce::String home() { return juce::File ("~").getFullPathName(); }

/** The data folders below a fresh home folder, with the environment the test chooses. */
class FileSystemTest : public testing::Test
{
protected:
    ScopedFolder scratch;
    // Declared after scratch, so it is constructed after the folder exists and destroyed before
    // it. It is emplaced in SetUp because its value is the scratch path.
    std::optional<ScopedEnvironment> homeVariable;

    void SetUp() override { homeVariable.emplace ("HOME", scratch.get().getFullPathName()); }
};
} // namespace

TEST_F (FileSystemTest, DefaultDataFolderIsBelowLocalShareAndIsCreated)
{
    // std::nullopt removes the variable for this scope instead of setting it.
    const ScopedEnvironment noDataHome ("XDG_DATA_HOME", std::nullopt);
    filesystem::FileSystemImpl fs ({});

    // Without an override or XDG_DATA_HOME, the path is returned in its "~" form. The folder
    // itself is created below the scratch home.
    EXPECT_EQ (fs.getDataFolder ("Presets"), "~/.local/share/Varnik/Pellin2/Presets");
    EXPECT_TRUE (scratch.get().getChildFile (".local/share/Varnik/Pellin2/Presets").isDirectory());
}

TEST_F (FileSystemTest, EmptyDataHomeCountsAsUnset)
{
    // An empty value is handled the same as an unset variable.
    const ScopedEnvironment emptyDataHome ("XDG_DATA_HOME", juce::String());
    EXPECT_EQ (filesystem::FileSystemImpl ({}).getDataFolder ("Presets"), "~/.local/share/Varnik/Pellin2/Presets");
}

TEST_F (FileSystemTest, AbsoluteAndRelativeDataHome)
{
    const auto absolute = scratch.get().getChildFile ("data").getFullPathName();

    {
        const ScopedEnvironment dataHome ("XDG_DATA_HOME", absolute);
        EXPECT_EQ (filesystem::FileSystemImpl ({}).getDataFolder ("Presets"), absolute + "/Varnik/Pellin2/Presets");
    }

    {
        const ScopedEnvironment dataHome ("XDG_DATA_HOME", juce::String ("d"));
        // A relative XDG_DATA_HOME is taken below home, and the folder is created there.
        EXPECT_EQ (filesystem::FileSystemImpl ({}).getDataFolder ("Presets"), "~/d/Varnik/Pellin2/Presets");
        EXPECT_TRUE (scratch.get().getChildFile ("d/Varnik/Pellin2/Presets").isDirectory());
    }
}

TEST_F (FileSystemTest, OlderLayoutWinsPerSubFolder)
{
    // An older-layout Presets folder exists before the object is built, so it is chosen although
    // XDG_DATA_HOME is set. Partsets has no older folder, so it still follows XDG_DATA_HOME.
    scratch.get().getChildFile (".Varnik/Pellin2/Presets").createDirectory();
    const ScopedEnvironment dataHome ("XDG_DATA_HOME", scratch.get().getChildFile ("data").getFullPathName());
    filesystem::FileSystemImpl fs ({});

    EXPECT_EQ (fs.getDataFolder ("Presets"), "~/.Varnik/Pellin2/Presets");
    // No older Partsets folder: that one comes from XDG_DATA_HOME.
    EXPECT_EQ (fs.getDataFolder ("Partsets"),
               scratch.get().getChildFile ("data").getFullPathName() + "/Varnik/Pellin2/Partsets");
}

TEST_F (FileSystemTest, LibraryRootOverride)
{
    const auto root = scratch.get().getChildFile ("lib").getFullPathName();
    // With a root override, the path is the root, one fixed folder level, then the sub-folder, and
    // it is created.
    EXPECT_EQ (filesystem::FileSystemImpl (root).getDataFolder ("Presets"), root + "/Pellin2/Presets");
    EXPECT_TRUE (juce::File (root + "/Pellin2/Presets").isDirectory());

    // A plain file where the folder should go: it cannot be created.
    const auto blocked = scratch.get().getChildFile ("blocked");
    ASSERT_TRUE (blocked.replaceWithText ("not a folder"));
    // A plain file blocks the folder, so it cannot be created, and the result is an empty string
    // rather than an exception.
    EXPECT_EQ (filesystem::FileSystemImpl (blocked.getFullPathName()).getDataFolder ("Presets"), "");
}

TEST_F (FileSystemTest, ResolvesFileUrlsBelowTheirFolders)
{
    const auto root = scratch.get().getChildFile ("lib").getFullPathName();
    filesystem::FileSystemImpl fs (root);
    const auto presets = root + "/Pellin2/Presets";
    const auto partsets = root + "/Pellin2/Partsets";

    // The [User], [UsBk], [UsFp] and [UsFb] tags resolve below Presets, and [Part] below Partsets.
    // Factory, bank chunk, factory partset and host URLs have no file and give an empty path. Tags
    // are case-sensitive, so "[user]" gives an empty path too.
    const std::pair<const char*, juce::String> cases[] = {
        { "[User]/A/b.xml", presets + "/A/b.xml" },
        { "[User]", presets },
        { "[UsBk]/b.xml/3", presets + "/b.xml/3" }, // the bank reader cuts the program number
        { "[UsFp]/p.fxp", presets + "/p.fxp" },
        { "[UsFb]/x.fxb/0", presets + "/x.fxb/0" },
        { "[Part]/Grain/x.xml", partsets + "/Grain/x.xml" },
        { "[Fact]/3", "" },
        { "[BkCk]/2", "" },
        { "[FPrt]/1", "" },
        { "[Host]", "" },
        { "[user]/A/b.xml", "" },
    };

    for (const auto& [url, path] : cases)
        EXPECT_EQ (fs.resolve (url), path) << url;

    // The extension is cut from the resolved path even in upper case. A [UsFp] URL gives an empty
    // result here.
    EXPECT_EQ (fs.getPathWithoutExtension ("[User]/A/b.XML"), presets + "/A/b");
    EXPECT_EQ (fs.getPathWithoutExtension ("[UsFp]/p.fxp"), "");
    EXPECT_TRUE (fs.isDirectory (presets));
    EXPECT_FALSE (fs.isDirectory (presets + "/missing"));
}

TEST_F (FileSystemTest, RefusesUrlsThatLeaveTheirFolder)
{
    filesystem::FileSystemImpl fs (scratch.get().getChildFile ("lib").getFullPathName());

    // Each URL either uses ".." segments or has text stuck directly to the tag. Every one must
    // throw a runtime_error whose message mentions the library folder.
    for (const char* url : { "[User]/../secret.xml", "[User]/A/../../x.xml", "[UsBk]/../b.xml/1",
                             "[Part]/../Presets/x.xml", "[User]..", "[User]x.xml", "[UsFp]/A/.." })
        EXPECT_THAT ([&] { fs.resolve (url); },
                     ThrowsMessage<std::runtime_error> (HasSubstr ("outside the library folder")))
            << url;

    EXPECT_THROW (fs.getPathWithoutExtension ("[User]/../x.xml"), std::runtime_error);
    // Folder names given to getDataFolder are checked as well, so a parent step or an absolute
    // path throws.
    EXPECT_THROW (fs.getDataFolder ("../Elsewhere"), std::runtime_error);
    EXPECT_THROW (fs.getDataFolder ("/etc"), std::runtime_error);
}

TEST_F (FileSystemTest, RefusesAPathThatLeavesThroughALink)
{
    const auto root = scratch.get().getChildFile ("lib");
    filesystem::FileSystemImpl fs (root.getFullPathName());
    const auto presets = juce::File (fs.getDataFolder ("Presets"));
    const auto outside = scratch.get().getChildFile ("outside");
    ASSERT_TRUE (outside.createDirectory());
    ASSERT_TRUE (outside.getChildFile ("x.xml").replaceWithText ("<Program/>"));
    ASSERT_TRUE (presets.getChildFile ("Inner").createDirectory());

    // "Out" links to a folder outside the library, and "In" links to a folder inside Presets.
    ASSERT_EQ (
        ::symlink (outside.getFullPathName().toRawUTF8(), presets.getChildFile ("Out").getFullPathName().toRawUTF8()),
        0);
    ASSERT_EQ (::symlink (presets.getChildFile ("Inner").getFullPathName().toRawUTF8(),
                          presets.getChildFile ("In").getFullPathName().toRawUTF8()),
               0);

    EXPECT_THROW (fs.resolve ("[User]/Out/x.xml"), std::runtime_error);
    EXPECT_THROW (fs.resolve ("[User]/Out/new.xml"),
                  std::runtime_error); // missing files are checked through their folder
    // A link that stays inside is accepted, and the returned path keeps the link's name rather
    // than its target.
    EXPECT_EQ (fs.resolve ("[User]/In/x.xml"), presets.getFullPathName() + "/In/x.xml");
}

TEST_F (FileSystemTest, RefusesALinkWhoseMissingTargetLeavesTheLibrary)
{
    const auto root = scratch.get().getChildFile ("lib");
    filesystem::FileSystemImpl fs (root.getFullPathName());
    const auto presets = juce::File (fs.getDataFolder ("Presets"));
    const auto outside = scratch.get().getChildFile ("outside");
    ASSERT_TRUE (presets.getChildFile ("Inner").createDirectory());

    // Creates a link named name in Presets that points to target, failing the test if symlink does
    // not succeed.
    const auto link = [&] (const juce::String& target, const char* name) {
        ASSERT_EQ (::symlink (target.toRawUTF8(), presets.getChildFile (name).getFullPathName().toRawUTF8()), 0);
    };

    // None of the targets exists yet; a save through any refused link would create it outside.
    link (outside.getChildFile ("new.xml").getFullPathName(), "Dangling.xml");
    link (outside.getFullPathName(), "Gone");
    // Relative targets are read from Presets, so three ".." steps climb from lib/Pellin2/Presets
    // to the scratch folder.
    link ("../../../outside/new.xml", "Relative.xml");
    // A link to a link whose target is outside the library.
    link (presets.getChildFile ("Dangling.xml").getFullPathName(), "Chain.xml");
    // A link that points to itself and so never reaches a real target.
    link ("Loop.xml", "Loop.xml");
    // Passes through Inner, then climbs above the library root.
    link ("Inner/../../../outside/x.xml", "Back.xml");
    // Has more ".." steps than the path has levels, so it ends at /tmp.
    link ("../../../../../../../../../../../../../../../../tmp/x.xml", "AboveRoot.xml");
    // The absolute target is inside Inner but does not exist yet.
    link (presets.getChildFile ("Inner/later.xml").getFullPathName(), "Later.xml");
    // The relative target is inside Inner, below a sub-folder that does not exist yet.
    link ("Inner/sub/later.xml", "RelativeLater.xml");

    for (const char* url :
         { "[User]/Dangling.xml", "[User]/Gone/x.xml", "[User]/Gone", "[User]/Relative.xml", "[User]/Chain.xml",
           "[User]/Loop.xml", "[User]/Back.xml", "[User]/AboveRoot.xml", "[UsFb]/Gone/x.fxb/0" })
        EXPECT_THAT ([&] { fs.resolve (url); },
                     ThrowsMessage<std::runtime_error> (HasSubstr ("outside the library folder")))
            << url;

    // Links whose targets would stay inside the library are followed, existing or not, and a
    // bank URL names a program after the bank's file.
    ASSERT_TRUE (presets.getChildFile ("Inner/b.xml").replaceWithText ("<Bank/>"));
    link ("Inner/b.xml", "Bank.xml");
    // The program number after a bank's file name is kept in the path, whether the file is reached
    // through a link or directly.
    EXPECT_EQ (fs.resolve ("[UsBk]/Bank.xml/3"), presets.getFullPathName() + "/Bank.xml/3");
    EXPECT_EQ (fs.resolve ("[UsBk]/Inner/b.xml/3"), presets.getFullPathName() + "/Inner/b.xml/3");
    EXPECT_EQ (fs.resolve ("[User]/Later.xml"), presets.getFullPathName() + "/Later.xml");
    EXPECT_EQ (fs.resolve ("[User]/RelativeLater.xml"), presets.getFullPathName() + "/RelativeLater.xml");
    // No refused URL left anything behind outside the library.
    EXPECT_FALSE (outside.exists());
}

TEST_F (FileSystemTest, CreateFileSystemUsesTheOverride)
{
    const auto root = scratch.get().getChildFile ("lib").getFullPathName();
    // The factory function passes the override on, and a sub-folder name containing a slash nests
    // below Partsets.
    const auto fs = filesystem::createFileSystem (root);
    EXPECT_EQ (fs->getDataFolder ("Partsets/Grain"), root + "/Pellin2/Partsets/Grain");
    // HOME still points at the scratch folder at the end of the test.
    EXPECT_EQ (home(), scratch.get().getFullPathName());
}
