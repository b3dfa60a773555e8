#include "tests/browser/tree/TreeTestSupport.h"

#include "browser/mover/PresetMover.h"
#include "storage/library/FileTransfer.h"
#include "storage/presets/PresetIO.h"
#include "storage/presets/StateBlob.h"
#include "tests/support/TemporaryFolder.h"
#include "tests/toolkit/GuiTestSupport.h"

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <ostream>
#include <string>
#include <sys/stat.h>

namespace
{
using managertest::Library;
using treetest::TreeTest;

/** The tree of a browse page over a library with the user folders A and B. */
struct MoverTest : TreeTest
{
    void SetUp() override
    {
        // The transfer's temporary folders are counted: other test processes must not share
        // the folder they are made in.
        if (const char* previous = std::getenv ("TMPDIR"))
            previousTemporary = previous;
        const auto temporary = juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile ("tmp");
        ASSERT_TRUE (temporary.createDirectory());
        ::setenv ("TMPDIR", temporary.getFullPathName().toRawUTF8(), 1);

        TreeTest::SetUp();
        a = std::make_unique<Library> (*core, "A");
        b = std::make_unique<Library> (*core, "B");
    }

    void TearDown() override
    {
        juce::ModifierKeys::currentModifiers = {};
        TreeTest::TearDown();
        a.reset();
        b.reset();
        if (previousTemporary.has_value())
            ::setenv ("TMPDIR", previousTemporary->c_str(), 1);
        else
            ::unsetenv ("TMPDIR");
    }

    /** Opens the tree and selects folder A, so the preset pane lists A's presets. */
    void openOnA (int expected)
    {
        openTree();
        node ({ "User" })->setOpen (true);
        clickNode (*node ({ "User", "A" }));
        ASSERT_TRUE (pumpUntilFound (expected));
    }

    /** The drag text of the preset views: the first preset's folder, then URL and mode lines. */
    static juce::String dragText (const juce::String& folderUrl,
                                  std::initializer_list<std::pair<juce::String, const char*>> presets)
    {
        auto text = folderUrl + "\n";
        for (const auto& [url, mode] : presets)
            text << url << "\n" << mode << "\n";
        return text;
    }

    /** Drops the text on the node as the tree view does, with Shift held or not. */
    void drop (PresetTreeViewItem& target, const juce::String& text, bool shift = false)
    {
        ASSERT_TRUE (target.isInterestedInDragSource ({ text, treeView.get(), {} }));
        juce::ModifierKeys::currentModifiers =
            shift ? juce::ModifierKeys (juce::ModifierKeys::shiftModifier) : juce::ModifierKeys();
        target.itemDropped ({ text, treeView.get(), {} }, 0);
        juce::ModifierKeys::currentModifiers = {};
        widgettest::pump (30);
    }

    PresetTreeViewItem& folderB() { return *node ({ "User", "B" }); }

    juce::StringArray foundUrls()
    {
        juce::StringArray urls;
        for (int i = 0; i < found().size(); ++i)
            urls.add (found().getPreset (i).url);
        return urls;
    }

    juce::StringArray alertMessages()
    {
        juce::StringArray messages;
        for (const auto& alert : alerts())
            messages.add (alert.message);
        return messages;
    }

    /** A user XML bank in folder A with programs of these names; returns the bank's URL. */
    juce::String addBank (const juce::StringArray& names)
    {
        juce::XmlElement bank ("Bank");
        for (const auto& name : names)
        {
            auto program = core->getDocumentState().createPresetXml();
            program->setAttribute ("Name", name);
            bank.addChildElement (new juce::XmlElement (*program));
        }
        bank.writeTo (a->folder.getChildFile ("bank.xml"));
        return "[UsBk]/A/bank.xml";
    }

    static bool isOurTemporaryFolder (const juce::File& f) { return f.getFileName().startsWith ("pellin2-presets-"); }

    static int countTemporaryFolders()
    {
        int n = 0;
        for (const auto& entry : juce::RangedDirectoryIterator (
                 juce::File::getSpecialLocation (juce::File::tempDirectory), false, "*", juce::File::findDirectories))
            n += isOurTemporaryFolder (entry.getFile()) ? 1 : 0;
        return n;
    }

    std::unique_ptr<Library> a, b;
    std::optional<std::string> previousTemporary;
};

TEST_F (MoverTest, MovesUserPresetsAndCopiesThemWithShiftOrWhenDraggedAsCopies)
{
    const auto one = a->add ("One", "x", 0.1), two = a->add ("Two", "x", 0.2), three = a->add ("Three", "x", 0.3);
    const auto twoText = a->fileOf (two).loadFileAsString();
    openOnA (3);

    // Moved: gone from A and from the list, in B unchanged.
    const auto oneText = a->fileOf (one).loadFileAsString();
    drop (folderB(), dragText ("[User]/A", { { one, "move" } }));
    EXPECT_FALSE (a->fileOf (one).exists());
    EXPECT_EQ (b->folder.getChildFile ("One.xml").loadFileAsString(), oneText);
    EXPECT_FALSE (foundUrls().contains (one));
    EXPECT_EQ (found().size(), 2);

    // Shift copies what would be moved; a preset dragged as a copy is copied without it.
    drop (folderB(), dragText ("[User]/A", { { two, "move" } }), true);
    drop (folderB(), dragText ("[User]/A", { { three, "copy" } }));
    EXPECT_EQ (a->fileOf (two).loadFileAsString(), twoText);
    EXPECT_EQ (b->folder.getChildFile ("Two.xml").loadFileAsString(), twoText);
    EXPECT_TRUE (a->fileOf (three).existsAsFile());
    EXPECT_TRUE (b->folder.getChildFile ("Three.xml").existsAsFile());
    EXPECT_EQ (found().size(), 2);
    EXPECT_TRUE (alerts().empty());

    // Back to the user folder itself, several at once, with the lines ended by CR LF.
    drop (*node ({ "User" }),
          dragText ("[User]/B", { { "[User]/B/Two.xml", "move" }, { "[User]/B/Three.xml", "move" } })
              .replace ("\n", "\r\n"));
    EXPECT_TRUE (library().getChildFile ("Two.xml").existsAsFile());
    EXPECT_TRUE (library().getChildFile ("Three.xml").existsAsFile());
    EXPECT_FALSE (b->folder.getChildFile ("Two.xml").exists());
    EXPECT_TRUE (alerts().empty());
}

/** A window that is also the drag container, as the editor frame is. */
struct DragWindow : widgettest::TestWindow, juce::DragAndDropContainer
{
    DragWindow() : widgettest::TestWindow (1200, 640) {}
};

TEST_F (MoverTest, ARealDragFromThePresetListMovesThePresetToTheFolderUnderThePointer)
{
    a->add ("One", "x", 0.1);
    a->add ("Two", "x", 0.2);
    openOnA (2);

    // The page and the tree side by side in one window, as in the preset manager.
    DragWindow dragWindow;
    window->setVisible (false);
    treeWindow->setVisible (false);
    dragWindow.addAndMakeVisible (*page);
    page->setBounds (0, 0, 900, 640);
    dragWindow.addAndMakeVisible (*treeView);
    treeView->setBounds (900, 0, 300, 640);
    widgettest::pump (50);

    const auto start = dragWindow.getLocalPoint (&table(), table().getRowPosition (0, true).getCentre());
    const auto end = dragWindow.getLocalPoint (treeView.get(), folderB().getItemPosition (true).getCentre());
    const auto left = juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier);
    dragWindow.mouse (start, {});
    dragWindow.mouse (start, left);
    widgettest::pump (10);
    ASSERT_EQ (pane().getView().getNumSelected(), 1);
    const auto dragged = pane().getView().getSelected (0);

    for (int step = 1; step <= 10; ++step)
    {
        dragWindow.mouse (start + (end - start) * step / 10, left);
        widgettest::pump (5);
    }
    dragWindow.mouse (end, {});
    // The drag image fades out on the desktop; it must be gone before the windows are.
    EXPECT_TRUE (pumpUntil ([] { return ! juce::Desktop::getInstance().getAnimator().isAnimating(); }));
    widgettest::pump (50);

    EXPECT_FALSE (a->folder.getChildFile (dragged.name + ".xml").exists());
    EXPECT_TRUE (b->folder.getChildFile (dragged.name + ".xml").existsAsFile());
    EXPECT_EQ (found().size(), 1);
    EXPECT_NE (found().getPreset (0).url, dragged.url);
    EXPECT_TRUE (alerts().empty());
}

struct WrittenOutCase
{
    const char* what;
    const char* url;
    const char* mode;
};

void PrintTo (const WrittenOutCase& c, std::ostream* os) { *os << c.what; }

class WrittenOutTest : public MoverTest, public ::testing::WithParamInterface<WrittenOutCase>
{};

TEST_P (WrittenOutTest, ProgramsAndFactoryPresetsBecomePresetFilesNamedAfterThem)
{
    const auto& c = GetParam();
    addBank ({ "First", "Second, in a bank" });
    const auto bankText = a->folder.getChildFile ("bank.xml").loadFileAsString();

    // The same bank as the one the host state last restored.
    const auto bank = juce::parseXML (bankText);
    juce::MemoryBlock block;
    presets::writeStateBlob (*bank, block);
    core->getPresetIO().restoreState (block.getData(), static_cast<int> (block.getSize()));

    const juce::String url (c.url);
    const auto expected = core->getPresetIO().loadPreset (url);
    ASSERT_NE (expected, nullptr);
    const auto name = expected->getStringAttribute ("Name");
    const auto temporaryFolders = countTemporaryFolders();
    openTree();
    node ({ "User" })->setOpen (true);

    drop (folderB(), dragText (url.upToLastOccurrenceOf ("/", false, false), { { url, c.mode } }));

    // A preset document of the program, named after it, beside the bank that stays as it was.
    const auto written = b->folder.getChildFile (name + ".xml");
    ASSERT_TRUE (written.existsAsFile()) << name;
    EXPECT_TRUE (written.loadFileAsString().startsWith ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>"));
    const auto loaded = core->getPresetIO().loadPreset ("[User]/B/" + written.getFileName());
    ASSERT_NE (loaded, nullptr);
    EXPECT_TRUE (loaded->isEquivalentTo (expected.get(), false));
    EXPECT_EQ (a->folder.getChildFile ("bank.xml").loadFileAsString(), bankText);
    EXPECT_TRUE (alerts().empty());

    // The written-out file was the job's own and went with it.
    EXPECT_EQ (countTemporaryFolders(), temporaryFolders);

    // Again: the replace question names the file with its extension; "Yes" writes it anew.
    written.replaceWithText ("stale");
    drop (folderB(), dragText ("[Fact]", { { url, c.mode } }));
    answer (true);
    ASSERT_EQ (alertMessages(), juce::StringArray (PresetMover::replaceQuestion (name + ".xml")));
    EXPECT_NE (written.loadFileAsString(), "stale");
    EXPECT_EQ (countTemporaryFolders(), temporaryFolders);
}

INSTANTIATE_TEST_SUITE_P (
    Sources, WrittenOutTest,
    ::testing::Values (WrittenOutCase { "Factory", "[Fact]/1", "copy" },
                       WrittenOutCase { "UserBank", "[UsBk]/A/bank.xml/2", "copy" },
                       // A program cannot leave its bank: "move" writes it out too.
                       WrittenOutCase { "UserBankDraggedAsMove", "[UsBk]/A/bank.xml/1", "move" },
                       // The bank of the host state has no file either, and is written out the same way.
                       WrittenOutCase { "RestoredBank", "[BkCk]/2", "copy" }),
    [] (const auto& param) { return std::string (param.param.what); });

TEST_F (MoverTest, ReplaceQuestionYesReplacesNoSkipsAndTheNextFollows)
{
    const auto one = a->add ("One", "from A", 0.1), two = a->add ("Two", "from A", 0.2),
               three = a->add ("Three", "from A", 0.3);
    b->add ("One", "from B", 0.5);
    b->add ("Two", "from B", 0.6);
    const auto keptInB = b->folder.getChildFile ("One.xml").loadFileAsString();
    const auto twoText = a->fileOf (two).loadFileAsString();
    openOnA (3);

    drop (folderB(), dragText ("[User]/A", { { one, "move" }, { two, "move" }, { three, "move" } }));

    // "No": One stays where it is on both sides, and the drop goes on with Two.
    answer (false);
    EXPECT_TRUE (a->fileOf (one).existsAsFile());
    EXPECT_EQ (b->folder.getChildFile ("One.xml").loadFileAsString(), keptInB);

    // "Yes": Two replaces B's, and Three follows without a question.
    answer (true);
    EXPECT_EQ (b->folder.getChildFile ("Two.xml").loadFileAsString(), twoText);
    EXPECT_FALSE (a->fileOf (two).exists());
    EXPECT_FALSE (a->fileOf (three).exists());
    EXPECT_TRUE (b->folder.getChildFile ("Three.xml").existsAsFile());
    EXPECT_EQ (alertMessages(),
               juce::StringArray (PresetMover::replaceQuestion ("One.xml"), PresetMover::replaceQuestion ("Two.xml")));
    EXPECT_EQ (foundUrls(), juce::StringArray (one));
    EXPECT_EQ (dialogtest::currentAlert(), nullptr);
}

TEST_F (MoverTest, AFailedPresetIsReportedAndTheNextFollowsAfterTheNotice)
{
    const auto one = a->add ("One", "x", 0.1), two = a->add ("Two", "x", 0.2), three = a->add ("Three", "x", 0.3);
    openOnA (3);
    a->fileOf (two).deleteFile();

    drop (folderB(), dragText ("[User]/A", { { one, "move" }, { two, "move" }, { three, "move" } }));
    EXPECT_TRUE (b->folder.getChildFile ("One.xml").existsAsFile());
    EXPECT_TRUE (a->fileOf (three).existsAsFile()) << "waits for the notice";

    answer (true);
    EXPECT_TRUE (b->folder.getChildFile ("Three.xml").existsAsFile());
    EXPECT_EQ (alertMessages(), juce::StringArray (PresetMover::failedMessage ("Two.xml", true)));
    ASSERT_EQ (alerts().size(), 1u);
    EXPECT_EQ (alerts()[0].icon, juce::MessageBoxIconType::WarningIcon);

    // An unreadable program: the open notice, with the verb of its mode.
    const auto bankUrl = addBank ({ "Only" });
    alerts().clear();
    drop (folderB(), dragText ("[UsBk]/A/bank.xml", { { bankUrl + "/7", "copy" } }));
    answer (true);
    EXPECT_EQ (alertMessages(), juce::StringArray (juce::String (PresetMover::openFailedMessage) + "copied."));
}

TEST_F (MoverTest, ADestinationThatCannotBeWrittenLeavesEverySourceInPlace)
{
    const auto one = a->add ("One", "x", 0.1), two = a->add ("Two", "x", 0.2);
    const auto texts = juce::StringArray (a->fileOf (one).loadFileAsString(), a->fileOf (two).loadFileAsString());
    b->folder.getChildFile ("C").createDirectory();
    openOnA (2);
    node ({ "User", "B" })->setOpen (true);
    auto* c = node ({ "User", "B", "C" });
    ASSERT_NE (c, nullptr);

    // C's parent becomes a regular file: nothing can be written below it, not even by root.
    const auto asFile = b->folder.getSiblingFile ("B-as-file");
    asFile.replaceWithText ("not a folder");
    b->folder.deleteRecursively();
    ASSERT_TRUE (asFile.moveFileTo (b->folder));

    for (const auto shift : { false, true })
    {
        alerts().clear();
        drop (*c, dragText ("[User]/A", { { one, "move" }, { two, "move" } }), shift);
        answer (true);
        answer (true);
        const auto verb = ! shift;
        EXPECT_EQ (alertMessages(),
                   juce::StringArray (PresetMover::failedMessage ("One.xml", verb),
                                      PresetMover::failedMessage ("Two.xml", verb)));
        EXPECT_EQ (a->fileOf (one).loadFileAsString(), texts[0]);
        EXPECT_EQ (a->fileOf (two).loadFileAsString(), texts[1]);
        EXPECT_EQ (found().size(), 2);
    }

    b->folder.deleteFile();
}

struct Deletion
{
    const char* what;
    bool page;
};

void PrintTo (const Deletion& c, std::ostream* os) { *os << c.what; }

class DeletedWhileAskingTest : public MoverTest, public ::testing::WithParamInterface<Deletion>
{};

TEST_P (DeletedWhileAskingTest, AnAnswerArrivingAfterThePageWentDoesNothing)
{
    const auto one = a->add ("One", "from A", 0.1), two = a->add ("Two", "from A", 0.2);
    b->add ("One", "from B", 0.5);
    const auto keptInB = b->folder.getChildFile ("One.xml").loadFileAsString();
    openOnA (2);

    drop (folderB(), dragText ("[User]/A", { { one, "move" }, { two, "move" } }));
    auto* alert = dialogtest::waitForAlert();
    ASSERT_NE (alert, nullptr);

    // The page (or the whole editor with it) closes while the question is still open.
    treeView->setRootItem (nullptr);
    rootNode.reset();
    page.reset();
    if (! GetParam().page)
        editor.reset();
    widgettest::pump (20);

    if (auto* still = dialogtest::currentAlert())
        dialogtest::press (*still, juce::KeyPress (juce::KeyPress::returnKey));
    widgettest::pump (50);

    EXPECT_TRUE (a->fileOf (one).existsAsFile());
    EXPECT_TRUE (a->fileOf (two).existsAsFile());
    EXPECT_FALSE (b->folder.getChildFile ("Two.xml").exists());
    EXPECT_EQ (b->folder.getChildFile ("One.xml").loadFileAsString(), keptInB);
    EXPECT_EQ (dialogtest::currentAlert(), nullptr);
}

INSTANTIATE_TEST_SUITE_P (Closing, DeletedWhileAskingTest,
                          ::testing::Values (Deletion { "page", true }, Deletion { "editor", false }),
                          [] (const auto& param) { return std::string (param.param.what); });

TEST_F (MoverTest, NamesFromPresetsNeverLeaveTheirFolders)
{
    // What a name would reach as a path: a file in the temporary folder, a folder beside B.
    const auto tmp = juce::File::getSpecialLocation (juce::File::tempDirectory);
    const auto decoy = tmp.getChildFile ("Decoy.xml");
    decoy.replaceWithText ("not the mover's");
    const auto outside = library().getChildFile ("Outside");
    outside.createDirectory();
    const auto bankUrl = addBank ({ "Decoy", "../Outside/Escaped", ".." });
    openTree();
    node ({ "User" })->setOpen (true);

    drop (folderB(),
          dragText ("[UsBk]/A/bank.xml",
                    { { bankUrl + "/1", "copy" }, { bankUrl + "/2", "copy" }, { bankUrl + "/3", "copy" } }));

    EXPECT_EQ (decoy.loadFileAsString(), "not the mover's");
    EXPECT_EQ (outside.getNumberOfChildFiles (juce::File::findFilesAndDirectories), 0);
    juce::StringArray names;
    for (const auto& f : b->folder.findChildFiles (juce::File::findFilesAndDirectories, false))
        names.add (f.getFileName());
    names.sort (false);
    EXPECT_EQ (names, juce::StringArray ("..OutsideEscaped.xml", "Decoy.xml", "untitled.xml"));
    EXPECT_TRUE (alerts().empty());
    decoy.deleteFile();
}

//==============================================================================
struct TransferCase
{
    const char* what;
    FileTransfer how;
    bool acrossFileSystems;
    bool targetExists;
};

void PrintTo (const TransferCase& c, std::ostream* os) { *os << c.what; }

class TransferTest : public ::testing::TestWithParam<TransferCase>
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE (targetFolder.isValid());
        ASSERT_TRUE (sourceFolder.isValid());
        here = juce::File (targetFolder.path().string());
        there = juce::File (sourceFolder.path().string());
    }

    TemporaryFolder targetFolder { "transfer-target" };
    // The source lies on a second file system where there is one.
    TemporaryFolder sourceFolder { "transfer-source",
                                   GetParam().acrossFileSystems&& juce::File ("/dev/shm").isDirectory()
                                       ? std::filesystem::path ("/dev/shm")
                                       : TemporaryFolder::defaultParent() };
    juce::File here, there;
};

TEST_P (TransferTest, ReplacesTheTargetWholeAndKeepsTheSourceUnlessMoved)
{
    const auto& c = GetParam();
    const auto source = there.getChildFile ("p.xml");
    source.replaceWithText ("new content");
    ::chmod (source.getFullPathName().toRawUTF8(), 0640);
    const auto target = here.getChildFile ("p.xml");
    if (c.targetExists)
        target.replaceWithText ("old content that is longer");

    ASSERT_TRUE (transferFile (source, target, c.how));
    EXPECT_EQ (target.loadFileAsString(), "new content");
    EXPECT_EQ (source.exists(), c.how == FileTransfer::copy);
    struct stat info = {};
    ASSERT_EQ (::stat (target.getFullPathName().toRawUTF8(), &info), 0);
    EXPECT_EQ (info.st_mode & 0777, 0640u);
    // No stray copy is left beside the target.
    EXPECT_EQ (here.getNumberOfChildFiles (juce::File::findFilesAndDirectories, "*"), 1);

    // Failures change nothing: a target below a regular file, a folder as target, no source.
    const auto notAFolder = here.getChildFile ("plain");
    notAFolder.replaceWithText ("x");
    const auto survivor = c.how == FileTransfer::copy ? source : target;
    const auto folderTarget = here.getChildFile ("folder.xml");
    folderTarget.getChildFile ("inside").createDirectory();
    EXPECT_FALSE (transferFile (survivor, notAFolder.getChildFile ("p.xml"), c.how));
    EXPECT_FALSE (transferFile (survivor, folderTarget, c.how));
    EXPECT_FALSE (transferFile (here.getChildFile ("missing.xml"), here.getChildFile ("m.xml"), c.how));
    EXPECT_EQ (survivor.loadFileAsString(), "new content");
    EXPECT_TRUE (folderTarget.getChildFile ("inside").isDirectory());

    // One file as source and target: nothing to do, and it is not lost.
    EXPECT_TRUE (transferFile (survivor, survivor, c.how));
    EXPECT_EQ (survivor.loadFileAsString(), "new content");
}

INSTANTIATE_TEST_SUITE_P (Ways, TransferTest,
                          ::testing::Values (TransferCase { "move", FileTransfer::move, false, false },
                                             TransferCase { "move_over", FileTransfer::move, false, true },
                                             TransferCase { "copy", FileTransfer::copy, false, false },
                                             TransferCase { "copy_over", FileTransfer::copy, false, true },
                                             TransferCase { "move_across", FileTransfer::move, true, false },
                                             TransferCase { "move_across_over", FileTransfer::move, true, true },
                                             TransferCase { "copy_across_over", FileTransfer::copy, true, true }),
                          [] (const auto& param) { return std::string (param.param.what); });

TEST (PrivateTemporaryFolderTest, IsPrivateUniqueAndTakesOnlyItsOwnFilesAlong)
{
    const auto neighbour = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("neighbour.xml");
    neighbour.replaceWithText ("stays");
    juce::File first, second;
    {
        PrivateTemporaryFolder a, b;
        first = a.get();
        second = b.get();
        ASSERT_TRUE (first.isDirectory());
        EXPECT_NE (first, second);
        EXPECT_EQ (a.get(), first);
        struct stat info = {};
        ASSERT_EQ (::stat (first.getFullPathName().toRawUTF8(), &info), 0);
        EXPECT_EQ (info.st_mode & 0777, 0700u);
        first.getChildFile ("p.xml").replaceWithText ("x");
        // A link placed inside is removed as a link at most, never followed.
        neighbour.createSymbolicLink (first.getChildFile ("link.xml"), true);
    }
    EXPECT_FALSE (second.exists());
    EXPECT_FALSE (first.getChildFile ("p.xml").exists());
    EXPECT_EQ (neighbour.loadFileAsString(), "stays");
    first.deleteRecursively();
    neighbour.deleteFile();
}
} // namespace
