/*
 * Checks moveToDesktopTrash and getDesktopTrashFolder against a trash folder that each test starts
 * without and leaves behind removed. Each test makes its files in a fresh temporary folder, moves
 * them to the trash, then inspects the trash's "files" and "info" folders directly. Together the
 * tests pin down the trash location, the percent-encoded Path line of the .trashinfo record,
 * private folder permissions, renaming on a name clash, and refusal when the file is missing or
 * the trash cannot be made.
 */
#include "browser/partsets/DesktopTrash.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace
{
class DesktopTrash : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Removing the trash first means every test sees it created anew, so permissions and name
        // clashes depend only on that test's own moves.
        getDesktopTrashFolder().deleteRecursively();
        // createTempFile only yields a unique path; createDirectory turns it into the source
        // folder.
        folder = juce::File::createTempFile ("trash-source");
        folder.createDirectory();
    }

    void TearDown() override
    {
        folder.deleteRecursively();
        getDesktopTrashFolder().deleteRecursively();
    }

    // Reads info/<name>.trashinfo; a record that was never written comes back as an empty string,
    // which fails the later checks.
    juce::String infoOf (const juce::String& name)
    {
        return getDesktopTrashFolder().getChildFile ("info").getChildFile (name + ".trashinfo").loadFileAsString();
    }

    juce::File folder;
};
} // namespace

TEST_F (DesktopTrash, LivesBelowTheDataHome)
{
    const auto dataHome = juce::SystemStats::getEnvironmentVariable ("XDG_DATA_HOME", {});
    // The trash must not land in the real user's data folder, so the test stops unless the
    // variable is set.
    ASSERT_TRUE (dataHome.isNotEmpty()) << "the tests run in a home of their own";
    EXPECT_EQ (getDesktopTrashFolder(), juce::File (dataHome).getChildFile ("Trash"));
}

TEST_F (DesktopTrash, RecordsTheOriginalPathPercentEncoded)
{
    struct Case
    {
        const char* name;
        const char* encoded;
    };
    // Each pair is a file name and how it must appear in the Path line, e.g. a space becomes %20,
    // & becomes %26, % itself becomes %25, and each byte of a multibyte UTF-8 name becomes %XX in
    // upper case.
    const Case cases[] = {
        { "plain.xml", "plain.xml" },
        { "with space & more.xml", "with%20space%20%26%20more.xml" },
        { "100%.xml", "100%25.xml" },
        { "caf\xc3\xa9.xml", "caf%C3%A9.xml" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto file = folder.getChildFile (juce::String::fromUTF8 (c.name));
        ASSERT_TRUE (file.replaceWithText ("content"));
        ASSERT_TRUE (moveToDesktopTrash (file));
        EXPECT_FALSE (file.exists());

        const auto info = infoOf (file.getFileName());
        // Only the opening of the record is compared, so any lines after Path are left unchecked.
        EXPECT_TRUE (info.startsWith ("[Trash Info]\nPath=" + folder.getFullPathName() + "/" + c.encoded + "\n"))
            << info;
        EXPECT_EQ (getDesktopTrashFolder().getChildFile ("files").getChildFile (file.getFileName()).loadFileAsString(),
                   "content");
    }
}

TEST_F (DesktopTrash, TheFoldersAreCreatedPrivateAndAMissingFileIsRefused)
{
    EXPECT_FALSE (moveToDesktopTrash (folder.getChildFile ("absent.xml")));

    const auto file = folder.getChildFile ("a.xml");
    file.replaceWithText ("a");
    ASSERT_TRUE (moveToDesktopTrash (file));

    // The empty entry stands for the trash folder itself.
    for (const auto* sub : { "", "files", "info" })
    {
        const auto dir =
            juce::String (sub).isEmpty() ? getDesktopTrashFolder() : getDesktopTrashFolder().getChildFile (sub);
        struct stat info
        {};
        ASSERT_TRUE (dir.isDirectory()) << sub;
        EXPECT_EQ (::stat (dir.getFullPathName().toRawUTF8(), &info), 0);
        // Masking with 0777 keeps just the permission bits, which must be owner-only.
        EXPECT_EQ (info.st_mode & 0777, 0700u) << sub;
    }
}

TEST_F (DesktopTrash, AFolderGoesWholeAndATakenNameIsNotOverwritten)
{
    const auto sub = folder.getChildFile ("Folder");
    sub.getChildFile ("inner.xml").create();
    ASSERT_TRUE (moveToDesktopTrash (sub));
    EXPECT_FALSE (sub.exists());
    EXPECT_TRUE (getDesktopTrashFolder().getChildFile ("files/Folder/inner.xml").existsAsFile());

    // The second folder has the same name, so it must be stored as "Folder 2" without touching the
    // first, while its record still names the original path.
    sub.getChildFile ("second.xml").create();
    ASSERT_TRUE (moveToDesktopTrash (sub));
    EXPECT_TRUE (getDesktopTrashFolder().getChildFile ("files/Folder/inner.xml").existsAsFile());
    EXPECT_TRUE (getDesktopTrashFolder().getChildFile ("files/Folder 2/second.xml").existsAsFile());
    EXPECT_TRUE (infoOf ("Folder 2").contains ("Path=" + sub.getFullPathName() + "\n"));
}

TEST_F (DesktopTrash, AnUnusableTrashLeavesTheFileInPlace)
{
    const auto file = folder.getChildFile ("kept.xml");
    file.replaceWithText ("kept");
    getDesktopTrashFolder().getParentDirectory().createDirectory();
    // A plain file sitting at the trash path keeps the trash folders from being created.
    ASSERT_TRUE (getDesktopTrashFolder().replaceWithText ("in the way"));

    EXPECT_FALSE (moveToDesktopTrash (file));
    EXPECT_EQ (file.loadFileAsString(), "kept");
    getDesktopTrashFolder().deleteFile();
}
