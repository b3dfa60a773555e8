/*
 * Exercises trash::moveToTrash and trash::findTrashFolder for both places, Place::existing and
 * Place::desktop, inside the test run's home. TrashTest deletes the desktop trash and the legacy
 * ~/.Trash before and after each test and gives it a fresh source folder. BothPlaces lays out the
 * desktop trash's files and info folders first when the existing place is tested, because that
 * place does not make them itself. The checks read the moved item back from the desktop files
 * folder and its .trashinfo record from info. They cover percent-encoding, taken names, copies
 * across file systems, a file-size limit, a named pipe, trashes that cannot be used, and the
 * existing place's preference for the legacy folder.
 */
#include "storage/trash/DesktopTrash.h"
#include "tests/support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <functional>
#include <future>
#include <ostream>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
using trash::Place;

juce::File home() { return juce::File::getSpecialLocation (juce::File::userHomeDirectory); }
// The older trash folder, which only the existing place uses; the tests expect nothing ever to
// create it.
juce::File legacyTrash() { return home().getChildFile (".Trash"); }
juce::File desktopFiles() { return trash::getDesktopTrashFolder().getChildFile ("files"); }
juce::File desktopInfo() { return trash::getDesktopTrashFolder().getChildFile ("info"); }

// Reads the record kept for a trashed item, given its name in the files folder. A missing record
// loads as an empty string, so the startsWith and contains checks fail instead of throwing.
juce::String recordOf (const juce::String& name)
{
    return desktopInfo().getChildFile (name + ".trashinfo").loadFileAsString();
}

/** A clean home without any trash, and a folder of items to throw away. */
class TrashTest : public ::testing::Test
{
protected:
    // Both trashes are deleted first, so that the numbering of taken names and the counts of
    // entries start from nothing. A TemporaryFolder that could not be made stops the test before
    // folder is used.
    void SetUp() override
    {
        trash::getDesktopTrashFolder().deleteRecursively();
        legacyTrash().deleteRecursively();
        ASSERT_TRUE (made.isValid());
        folder = juce::File (made.path().string());
    }

    // Cleared again so that a failing test leaves no trash behind for the next one.
    void TearDown() override
    {
        trash::getDesktopTrashFolder().deleteRecursively();
        legacyTrash().deleteRecursively();
    }

    /** The desktop trash as a desktop leaves it, which the existing-trash place needs. */
    static void makeDesktopTrash()
    {
        desktopFiles().createDirectory();
        desktopInfo().createDirectory();
    }

    // Owns the source folder for the whole test; SetUp copies its path into folder.
    TemporaryFolder made { "trash-source" };
    juce::File folder;
};

// Gives the instantiated tests readable suffixes, such as BothPlaces.X/Existing. Any place other
// than existing is named Desktop.
std::string placeName (const ::testing::TestParamInfo<Place>& param)
{
    return param.param == Place::existing ? "Existing" : "Desktop";
}

//==============================================================================
// What both places do alike, given a desktop trash to go to.
class BothPlaces : public TrashTest, public ::testing::WithParamInterface<Place>
{
protected:
    // The existing place uses only a desktop trash that is already there, so one is laid out for
    // it. The desktop place is left to make its own, which several tests rely on.
    void SetUp() override
    {
        TrashTest::SetUp();
        if (GetParam() == Place::existing)
            makeDesktopTrash();
    }
};

// Each case writes a file, trashes it and checks that its record begins with the header and a Path
// line whose file name is percent-encoded. A space becomes %20, '&' becomes %26 and '%' itself
// becomes %25. Each byte of the multi-byte name is written as upper-case %XX, while the folder
// part is compared as it stands.
TEST_P (BothPlaces, RecordsTheOriginalPathPercentEncoded)
{
    struct Case
    {
        const char* name;
        const char* encoded;
    };
    const Case cases[] = {
        { "plain.xml", "plain.xml" },
        { "with space & more.xml", "with%20space%20%26%20more.xml" },
        { "100%.xml", "100%25.xml" },
        { "caf\xc3\xa9.xml", "caf%C3%A9.xml" },
    };

    for (const auto& c : cases)
    {
        // Names the case in any failure below, since all the cases share one test.
        SCOPED_TRACE (c.name);
        const auto file = folder.getChildFile (juce::String::fromUTF8 (c.name));
        ASSERT_TRUE (file.replaceWithText ("content"));
        ASSERT_TRUE (trash::moveToTrash (file, GetParam()));
        EXPECT_FALSE (file.exists());

        // The trashed name equals the source name here because each case uses a new name.
        const auto record = recordOf (file.getFileName());
        EXPECT_TRUE (record.startsWith ("[Trash Info]\nPath=" + folder.getFullPathName() + "/" + c.encoded + "\n"))
            << record;
        // Only the presence of the date line is checked, since its value depends on when the move
        // ran.
        EXPECT_TRUE (record.contains ("\nDeletionDate=")) << record;
        EXPECT_EQ (desktopFiles().getChildFile (file.getFileName()).loadFileAsString(), "content");
    }
}

// Trashes a folder twice under one name, a file twice, and then a name that has only a leftover
// record. Each time it checks that nothing already in the trash is replaced.
TEST_P (BothPlaces, AFolderGoesWholeAndATakenNameIsNotOverwritten)
{
    // Each place numbers a taken name its own way.
    const bool desktop = GetParam() == Place::desktop;
    const auto sub = folder.getChildFile ("Folder");
    sub.getChildFile ("inner.xml").create();
    ASSERT_TRUE (trash::moveToTrash (sub, GetParam()));
    EXPECT_FALSE (sub.exists());
    EXPECT_TRUE (desktopFiles().getChildFile ("Folder/inner.xml").existsAsFile());

    sub.getChildFile ("second.xml").create();
    ASSERT_TRUE (trash::moveToTrash (sub, GetParam()));
    // The desktop place appends " 2" to a taken name and the existing place appends "2". The
    // record under the new name still holds the folder's original path.
    const auto second = desktop ? "Folder 2" : "Folder2";
    EXPECT_TRUE (desktopFiles().getChildFile ("Folder/inner.xml").existsAsFile());
    EXPECT_TRUE (desktopFiles().getChildFile (second).getChildFile ("second.xml").existsAsFile());
    EXPECT_TRUE (recordOf (second).contains ("Path=" + sub.getFullPathName() + "\n"));

    // A file keeps its extension after the number.
    for (int i = 0; i < 2; ++i)
    {
        folder.getChildFile ("p.xml").replaceWithText (juce::String (i));
        ASSERT_TRUE (trash::moveToTrash (folder.getChildFile ("p.xml"), GetParam()));
    }
    // The first p.xml keeps its name and content "0". The second, holding "1", gets its number
    // before the extension: "p 2.xml" or "p2.xml".
    EXPECT_EQ (desktopFiles().getChildFile ("p.xml").loadFileAsString(), "0");
    EXPECT_EQ (desktopFiles().getChildFile (desktop ? "p 2.xml" : "p2.xml").loadFileAsString(), "1");

    // A name whose record alone is left over is not taken either.
    desktopInfo().getChildFile ("q.xml.trashinfo").replaceWithText ("stale");
    // A stale q.xml.trashinfo with no q.xml in files must still count as taken. The record stays
    // "stale", q.xml itself is not used, and exactly one q* file appears under another name.
    folder.getChildFile ("q.xml").replaceWithText ("q");
    ASSERT_TRUE (trash::moveToTrash (folder.getChildFile ("q.xml"), GetParam()));
    EXPECT_EQ (desktopInfo().getChildFile ("q.xml.trashinfo").loadFileAsString(), "stale");
    EXPECT_FALSE (desktopFiles().getChildFile ("q.xml").exists());
    EXPECT_EQ (desktopFiles().getNumberOfChildFiles (juce::File::findFiles, "q*"), 1);
}

// A missing item fails. Once a first move has made the trash, moving its files folder, the folder
// above that, or the home fails, and the files folder survives.
TEST_P (BothPlaces, NeverMovesAMissingItemTheTrashOrAFolderHoldingIt)
{
    EXPECT_FALSE (trash::moveToTrash (folder.getChildFile ("absent.xml"), GetParam()));

    // The desktop place makes its trash at the first move.
    folder.getChildFile ("first.xml").create();
    ASSERT_TRUE (trash::moveToTrash (folder.getChildFile ("first.xml"), GetParam()));
    // The folder items land in for this place; with no legacy folder, both places report
    // desktopFiles().
    const auto files = trash::findTrashFolder (GetParam());
    EXPECT_FALSE (trash::moveToTrash (files, GetParam()));
    EXPECT_FALSE (trash::moveToTrash (files.getParentDirectory(), GetParam()));
    EXPECT_FALSE (trash::moveToTrash (home(), GetParam()));
    EXPECT_TRUE (files.isDirectory());
}

// Uses /dev/shm as a source when it exists. A file is copied over and its original removed, but a
// folder is refused, left whole, and given no record.
TEST_P (BothPlaces, AcrossFileSystemsAFileMovesAndAFolderStays)
{
    const juce::File shm ("/dev/shm");
    if (! shm.isDirectory())
        GTEST_SKIP() << "no second file system to move from";

    const TemporaryFolder shmFolder ("trash-source", "/dev/shm");
    ASSERT_TRUE (shmFolder.isValid());
    const juce::File elsewhere (shmFolder.path().string());
    elsewhere.getChildFile ("Folder").createDirectory();
    elsewhere.getChildFile ("Folder/inner.xml").replaceWithText ("inner");
    elsewhere.getChildFile ("p.xml").replaceWithText ("p");

    EXPECT_TRUE (trash::moveToTrash (elsewhere.getChildFile ("p.xml"), GetParam()));
    EXPECT_FALSE (elsewhere.getChildFile ("p.xml").exists());
    EXPECT_EQ (desktopFiles().getChildFile ("p.xml").loadFileAsString(), "p");

    EXPECT_FALSE (trash::moveToTrash (elsewhere.getChildFile ("Folder"), GetParam()));
    EXPECT_EQ (elsewhere.getChildFile ("Folder/inner.xml").loadFileAsString(), "inner");
    EXPECT_FALSE (desktopInfo().getChildFile ("Folder.trashinfo").exists()) << "the record goes with a failure";
}

/** While it lives, no file of this process may grow past the given size: a write beyond it fails
    as it would on a full disk, and the signal that would end the process is ignored. */
class FileSizeLimit
{
public:
    // SIGXFSZ is ignored first, so that a write over the limit returns an error instead of ending
    // the test process. Only the soft limit rlim_cur is lowered. limited is true only when reading
    // the old limits and setting the new one both succeed.
    explicit FileSizeLimit (rlim_t bytes)
    {
        previousHandler = std::signal (SIGXFSZ, SIG_IGN);
        limited = ::getrlimit (RLIMIT_FSIZE, &previous) == 0;
        auto limit = previous;
        limit.rlim_cur = bytes;
        limited = limited && ::setrlimit (RLIMIT_FSIZE, &limit) == 0;
    }

    // Restores the old limit only if it was changed, then restores the earlier signal handler.
    ~FileSizeLimit()
    {
        if (limited)
            ::setrlimit (RLIMIT_FSIZE, &previous);
        std::signal (SIGXFSZ, previousHandler);
    }

    // Callers must check this, since without a lowered limit the copy would succeed and the
    // failure path would go untested.
    bool isActive() const { return limited; }

private:
    // The limits in force before, kept for the destructor.
    rlimit previous {};
    bool limited = false;
    void (*previousHandler) (int) = SIG_DFL;
};

// Skips unless /dev/shm is a directory on a different device from the home, since only then must
// the move copy rather than rename. The 256 KiB file meets a 64 KiB limit partway through the
// copy. The move must fail with the original intact and nothing left in files or info, and then
// succeed unchanged once the limit is gone.
TEST_P (BothPlaces, AcrossFileSystemsAFileGoesOnlyOnceItsCopyIsComplete)
{
    struct stat shmInfo = {}, homeInfo = {};
    if (::stat ("/dev/shm", &shmInfo) != 0 || ! S_ISDIR (shmInfo.st_mode) ||
        ::stat (home().getFullPathName().toRawUTF8(), &homeInfo) != 0 || shmInfo.st_dev == homeInfo.st_dev)
        GTEST_SKIP() << "no second file system to move from";

    const TemporaryFolder elsewhere ("trash-source", "/dev/shm");
    ASSERT_TRUE (elsewhere.isValid());
    const auto file = juce::File (elsewhere.path().string()).getChildFile ("big.xml");
    juce::MemoryBlock contents (256 * 1024);
    // A fixed seed gives the same letters on every run; the varied content makes a truncated copy
    // show up in the byte comparison.
    juce::Random random (7);
    for (std::size_t i = 0; i < contents.getSize(); ++i)
        contents[i] = static_cast<char> ('a' + random.nextInt (26));
    ASSERT_TRUE (file.replaceWithData (contents.getData(), contents.getSize()));

    // The record the move writes is far below the limit, so only the copy of the file meets it,
    // as a copy would meet a disk that fills up.
    {
        // The limit lives only for this block, so the retry below runs under the previous limit.
        const FileSizeLimit limit (64 * 1024);
        ASSERT_TRUE (limit.isActive());
        EXPECT_FALSE (trash::moveToTrash (file, GetParam()));
    }

    juce::MemoryBlock kept;
    ASSERT_TRUE (file.loadFileAsData (kept)) << "the original was deleted after a failed copy";
    EXPECT_EQ (kept, contents);
    EXPECT_TRUE (desktopFiles().findChildFiles (juce::File::findFilesAndDirectories, false, "*").isEmpty())
        << "a partial copy was left in the trash";
    EXPECT_TRUE (desktopInfo().findChildFiles (juce::File::findFiles, false, "*").isEmpty())
        << "a record was left for an item that is not in the trash";

    // With room again the same move goes through whole.
    ASSERT_TRUE (trash::moveToTrash (file, GetParam()));
    EXPECT_FALSE (file.exists());
    juce::MemoryBlock trashed;
    ASSERT_TRUE (desktopFiles().getChildFile ("big.xml").loadFileAsData (trashed));
    EXPECT_EQ (trashed, contents);
}

// A FIFO on another file system: opening it to copy would block until a writer appeared. The move
// therefore runs on a thread of its own and must finish within 60 seconds, return false and leave
// the pipe in place.
TEST_P (BothPlaces, AcrossFileSystemsANamedPipeStaysAndNothingWaitsForIt)
{
    struct stat shmInfo = {}, homeInfo = {};
    if (::stat ("/dev/shm", &shmInfo) != 0 || ! S_ISDIR (shmInfo.st_mode) ||
        ::stat (home().getFullPathName().toRawUTF8(), &homeInfo) != 0 || shmInfo.st_dev == homeInfo.st_dev)
        GTEST_SKIP() << "no second file system to move from";

    const TemporaryFolder elsewhere ("trash-pipe", "/dev/shm");
    ASSERT_TRUE (elsewhere.isValid());
    const auto pipe = juce::File (elsewhere.path().string()).getChildFile ("pipe.xml");
    ASSERT_EQ (::mkfifo (pipe.getFullPathName().toRawUTF8(), 0600), 0);

    // Captures by reference; the future is fetched with get below, before pipe and the fixture go
    // away.
    auto moved = std::async (std::launch::async, [&] { return trash::moveToTrash (pipe, GetParam()); });
    const bool ended = moved.wait_for (std::chrono::seconds (60)) == std::future_status::ready;

    if (! ended)
    {
        // Let the waiting open go on, so that the test fails instead of hanging.
        const int writer = ::open (pipe.getFullPathName().toRawUTF8(), O_WRONLY | O_NONBLOCK);
        // A non-blocking open for writing lets a reader blocked in open go on. If no reader is
        // waiting, the open fails and nothing is done.
        if (writer >= 0)
            ::close (writer);
    }

    EXPECT_TRUE (ended) << "the move waited for a writer to the pipe";
    // get() waits for the thread even after a timeout, which is why a blocked open was released
    // above.
    EXPECT_FALSE (moved.get());
    EXPECT_TRUE (pipe.exists());
    // Removed here because the FIFO was not trashed.
    pipe.deleteFile();
}

// Runs every BothPlaces test once for each place, named by placeName.
INSTANTIATE_TEST_SUITE_P (Places, BothPlaces, ::testing::Values (Place::existing, Place::desktop), placeName);

//==============================================================================
struct Unusable
{
    // Used as the test name and by PrintTo; prepare breaks the trash after the items have been
    // made.
    const char* what;
    Place place;
    std::function<void()> prepare;
};

// Lets gtest print a case by its name rather than dumping the bytes of a struct holding a
// std::function.
void PrintTo (const Unusable& c, std::ostream* os) { *os << c.what; }

class UnusableTrash : public TrashTest, public ::testing::WithParamInterface<Unusable>
{};

// Both a file and a folder must be refused and left with their contents, for each missing or
// broken trash.
TEST_P (UnusableTrash, LeavesTheItemInPlace)
{
    const auto file = folder.getChildFile ("kept.xml");
    file.replaceWithText ("kept");
    const auto sub = folder.getChildFile ("Item");
    sub.getChildFile ("x.xml").create();
    GetParam().prepare();

    EXPECT_FALSE (trash::moveToTrash (file, GetParam().place));
    EXPECT_FALSE (trash::moveToTrash (sub, GetParam().place));
    EXPECT_EQ (file.loadFileAsString(), "kept");
    EXPECT_TRUE (sub.getChildFile ("x.xml").existsAsFile());
}

INSTANTIATE_TEST_SUITE_P (Cases, UnusableTrash,
                          ::testing::Values (
                              // The existing-trash place makes no trash of its own.
                              Unusable { "NoTrashAtAll", Place::existing, [] {} },
                              Unusable { "OnlyTheDesktopTrashFolder", Place::existing,
                                         [] { trash::getDesktopTrashFolder().createDirectory(); } },
                              // A plain file where the desktop trash should be: nothing can be moved there.
                              Unusable { "AFileInTheWayOfTheDesktopTrash", Place::desktop,
                                         [] {
                                             // A plain file takes the trash folder's own name, so
                                             // neither files nor info can be made beneath it.
                                             trash::getDesktopTrashFolder().getParentDirectory().createDirectory();
                                             trash::getDesktopTrashFolder().replaceWithText ("in the way");
                                         } },
                              Unusable { "AFileInTheWayOfItsFilesFolder", Place::desktop,
                                         [] {
                                             // Here the trash folder exists but files is a plain
                                             // file, so only that subfolder is blocked.
                                             trash::getDesktopTrashFolder().createDirectory();
                                             desktopFiles().replaceWithText ("in the way");
                                         } }),
                          [] (const auto& param) { return std::string (param.param.what); });

//==============================================================================
TEST_F (TrashTest, TheDesktopTrashLivesBelowTheDataHome)
{
    // XDG_DATA_HOME must be set for this run. The desktop trash is its Trash child, and with no
    // legacy folder both places report the desktop files folder.
    const auto dataHome = juce::SystemStats::getEnvironmentVariable ("XDG_DATA_HOME", {});
    ASSERT_TRUE (dataHome.isNotEmpty()) << "the tests run in a home of their own";
    EXPECT_EQ (trash::getDesktopTrashFolder(), juce::File (dataHome).getChildFile ("Trash"));
    EXPECT_EQ (trash::findTrashFolder (Place::desktop), desktopFiles());
    EXPECT_EQ (trash::findTrashFolder (Place::existing), desktopFiles());
}

// With both ~/.Trash and the desktop trash present, the existing place picks ~/.Trash and moves
// the item there with no record anywhere. The desktop place keeps to its own folder.
TEST_F (TrashTest, TheExistingPlacePrefersTheOldTrashFolderAndRecordsNothingThere)
{
    const auto item = folder.getChildFile ("Item");
    item.getChildFile ("x.xml").create();
    legacyTrash().createDirectory();
    makeDesktopTrash();

    EXPECT_EQ (trash::findTrashFolder (Place::existing), legacyTrash());
    EXPECT_EQ (trash::findTrashFolder (Place::desktop), desktopFiles());
    ASSERT_TRUE (trash::moveToTrash (item, Place::existing));
    EXPECT_FALSE (item.exists());
    EXPECT_TRUE (legacyTrash().getChildFile ("Item/x.xml").existsAsFile());
    // Exactly one entry, the moved Item, and nothing in either desktop folder.
    EXPECT_EQ (legacyTrash().getNumberOfChildFiles (juce::File::findFilesAndDirectories), 1);
    EXPECT_EQ (desktopFiles().getNumberOfChildFiles (juce::File::findFilesAndDirectories), 0);
    EXPECT_EQ (desktopInfo().getNumberOfChildFiles (juce::File::findFilesAndDirectories), 0);

    // Nor is that trash, or the home holding it, ever moved.
    EXPECT_FALSE (trash::moveToTrash (item, Place::existing));
    // Neither the legacy trash nor the home holding it may be moved, and it stays a folder.
    EXPECT_FALSE (trash::moveToTrash (legacyTrash(), Place::existing));
    EXPECT_FALSE (trash::moveToTrash (home(), Place::existing));
    EXPECT_TRUE (legacyTrash().isDirectory());

    // The desktop place ignores the old folder.
    folder.getChildFile ("d.xml").replaceWithText ("d");
    ASSERT_TRUE (trash::moveToTrash (folder.getChildFile ("d.xml"), Place::desktop));
    EXPECT_TRUE (desktopFiles().getChildFile ("d.xml").existsAsFile());
    // The legacy trash still holds only Item.
    EXPECT_EQ (legacyTrash().getNumberOfChildFiles (juce::File::findFilesAndDirectories), 1);
}

// With a files folder but no info folder, the existing place still moves the item. It writes no
// record and creates neither info nor ~/.Trash.
TEST_F (TrashTest, TheExistingPlaceWritesNoRecordWithoutAnInfoFolderAndCreatesNothing)
{
    desktopFiles().createDirectory();
    const auto file = folder.getChildFile ("a.xml");
    file.replaceWithText ("a");

    ASSERT_TRUE (trash::moveToTrash (file, Place::existing));
    EXPECT_TRUE (desktopFiles().getChildFile ("a.xml").existsAsFile());
    EXPECT_FALSE (desktopInfo().exists());
    EXPECT_FALSE (legacyTrash().exists());
}

// The first desktop move creates Trash, files and info, each with mode 0700, and does not create
// ~/.Trash.
TEST_F (TrashTest, TheDesktopPlaceCreatesItsFoldersPrivate)
{
    const auto file = folder.getChildFile ("a.xml");
    file.replaceWithText ("a");
    ASSERT_TRUE (trash::moveToTrash (file, Place::desktop));

    // An empty name stands for the Trash folder itself.
    for (const auto* sub : { "", "files", "info" })
    {
        const auto dir = juce::String (sub).isEmpty() ? trash::getDesktopTrashFolder()
                                                      : trash::getDesktopTrashFolder().getChildFile (sub);
        struct stat info
        {};
        ASSERT_TRUE (dir.isDirectory()) << sub;
        EXPECT_EQ (::stat (dir.getFullPathName().toRawUTF8(), &info), 0);
        // Only the permission bits are compared; the file-type bits are masked off.
        EXPECT_EQ (info.st_mode & 0777, 0700u) << sub;
    }
    EXPECT_FALSE (legacyTrash().exists());
}
} // namespace
