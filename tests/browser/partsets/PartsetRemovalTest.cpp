#include "tests/browser/partsets/PartsetBrowserTestSupport.h"

#include <memory>

using namespace partsettest;

class PartsetRemoval : public PartsetBrowserTest
{
protected:
    juce::File trashFiles() { return trash::getDesktopTrashFolder().getChildFile ("files"); }
    juce::File trashInfo() { return trash::getDesktopTrashFolder().getChildFile ("info"); }

    /** Selects the row with a left click (Ctrl held to add it to the selection). */
    void select (PartsetBrowserComponent& browser, const juce::String& url, bool add = false)
    {
        auto& tree = browser.getTree();
        const auto row = url.isEmpty() ? 0 : rowOf (browser, url);
        ASSERT_GE (row, 0) << url;
        click (tree, rowCentre (tree, row),
               add ? juce::ModifierKeys (juce::ModifierKeys::ctrlModifier) : juce::ModifierKeys());
        moveAway (tree);
    }

    /** Closes the box with a key pressed in its tree; true once it is gone. After a question
        closes, the window manager moves the activation among the windows left, some time later:
        the key is pressed once the tree holds the focus with every such move made. */
    bool closeWithKey (PartsetBrowserComponent& browser, int keyCode)
    {
        if (! focusAndSettle (browser.getTree()))
            return false;
        key (browser.getTree(), juce::KeyPress (keyCode));
        return pumpUntil ([this] { return hookup->isBoxGone(); });
    }

    /** Presses Delete in the tree and answers the question; returns its text. */
    juce::String removeWithKey (PartsetBrowserComponent& browser, const juce::String& button,
                                int keyCode = juce::KeyPress::deleteKey)
    {
        key (browser.getTree(), juce::KeyPress (keyCode));
        auto* alert = waitForAlert();
        if (alert == nullptr)
            return "no question";
        const auto text = messageOf (*alert);
        juce::Component::SafePointer<juce::AlertWindow> asked (alert);
        EXPECT_TRUE (answer (*alert, button));
        // The answer is handled, and the question deleted, from a later message: only then is an
        // alert that the answer put up on the screen.
        EXPECT_TRUE (pumpUntil ([asked] { return asked == nullptr; }));
        // The window manager gives the editor's window back its activation a little later. An
        // alert that the answer put up keeps the keys: no user can give them to the tree below it.
        if (currentAlert() == nullptr)
        {
            EXPECT_TRUE (focus (browser.getTree()));
        }
        pump (30);
        return text;
    }
};

TEST_F (PartsetRemoval, AUserPartsetGoesToTheDesktopTrashAndNeverAway)
{
    const auto file = writeUserPartset (grainId, "Soft grain.xml", { 0.1f, 0.2f, 0.3f });
    const auto content = file.loadFileAsString();
    auto& browser = open (grainId);
    const auto url = juce::String ("[Part]/Grain/Soft grain.xml");

    // "No" keeps everything.
    select (browser, url);
    EXPECT_EQ (removeWithKey (browser, "No"), "Are you sure you want to remove the selected partset?");
    EXPECT_TRUE (file.existsAsFile());
    EXPECT_GE (rowOf (browser, url), 0);

    // "Yes" moves the file into the trash with a record of where it came from.
    EXPECT_EQ (removeWithKey (browser, "Yes", juce::KeyPress::backspaceKey),
               "Are you sure you want to remove the selected partset?");
    EXPECT_FALSE (file.exists());
    const auto trashed = trashFiles().getChildFile ("Soft grain.xml");
    ASSERT_TRUE (trashed.existsAsFile());
    EXPECT_EQ (trashed.loadFileAsString(), content);

    const auto info = trashInfo().getChildFile ("Soft grain.xml.trashinfo");
    ASSERT_TRUE (info.existsAsFile());
    const auto lines = juce::StringArray::fromLines (info.loadFileAsString().trim());
    ASSERT_EQ (lines.size(), 3);
    EXPECT_EQ (lines[0], "[Trash Info]");
    EXPECT_EQ (lines[1], "Path=" + file.getFullPathName().replace (" ", "%20"));
    EXPECT_TRUE (lines[2].startsWith ("DeletionDate=" + juce::Time::getCurrentTime().formatted ("%Y-%m-%dT")));

    EXPECT_EQ (rowOf (browser, url), -1) << "the tree was built again";
    EXPECT_EQ (browser.getDeletedFactoryPartsets().size(), 0);

    // The file is gone whatever the browser's result.
    click (browser.getCancelButton(), browser.getCancelButton().getLocalBounds().getCentre());
    ASSERT_TRUE (pumpUntil ([this] { return hookup->isBoxGone(); }));
    EXPECT_TRUE (trashed.existsAsFile());
    EXPECT_FALSE (file.exists());
}

TEST_F (PartsetRemoval, ASecondPartsetOfTheSameNameGetsItsOwnPlaceInTheTrash)
{
    auto& browser = open (grainId);
    for (int round = 1; round <= 3; ++round)
    {
        SCOPED_TRACE (round);
        const auto file = writeUserPartset (grainId, "Same.xml", { 0.1f * float (round), 0.2f, 0.3f });
        browser.refill();
        select (browser, "[Part]/Grain/Same.xml");
        removeWithKey (browser, "Yes");
        EXPECT_FALSE (file.exists());
    }

    EXPECT_EQ (trashFiles().getNumberOfChildFiles (juce::File::findFiles), 3);
    EXPECT_EQ (trashInfo().getNumberOfChildFiles (juce::File::findFiles), 3);
    for (const auto* name : { "Same.xml", "Same 2.xml", "Same 3.xml" })
    {
        EXPECT_TRUE (trashFiles().getChildFile (name).existsAsFile()) << name;
        EXPECT_TRUE (trashInfo().getChildFile (juce::String (name) + ".trashinfo").existsAsFile()) << name;
    }
}

TEST_F (PartsetRemoval, AFileThatCannotGoToTheTrashStaysAndIsReported)
{
    const auto file = writeUserPartset (grainId, "Keep me.xml", { 0.1f, 0.2f, 0.3f });
    // A plain file where the trash folder should be: nothing can be moved there.
    trash::getDesktopTrashFolder().getParentDirectory().createDirectory();
    trash::getDesktopTrashFolder().replaceWithText ("not a folder");

    auto& browser = open (grainId);
    select (browser, "[Part]/Grain/Keep me.xml");

    // Right after the answer is handled, the failure alert is up, and the keys are not the tree's:
    // taking the X focus for the tree then would take it from the alert, which the window manager
    // may have activated already. Callbacks attached later run earlier, so the look comes from a
    // message this one posts.
    key (browser.getTree(), juce::KeyPress (juce::KeyPress::deleteKey));
    auto* question = waitForAlert();
    ASSERT_NE (question, nullptr);
    auto looked = std::make_shared<bool> (false);
    auto treeTookTheKeys = std::make_shared<bool> (false);
    juce::Component::SafePointer<PartsetTreeView> tree (&browser.getTree());
    juce::ModalComponentManager::getInstance()->attachCallback (
        question, juce::ModalCallbackFunction::create ([looked, treeTookTheKeys, tree] (int) {
            juce::MessageManager::callAsync ([looked, treeTookTheKeys, tree] {
                *looked = true;
                *treeTookTheKeys = tree != nullptr && tree->hasKeyboardFocus (true) && currentAlert() != nullptr;
            });
        }));
    juce::Component::SafePointer<juce::AlertWindow> asked (question);
    EXPECT_TRUE (answer (*question, "Yes"));
    ASSERT_TRUE (pumpUntil ([asked, looked] { return asked == nullptr && *looked; }));
    EXPECT_FALSE (*treeTookTheKeys) << "the tree took the keys from the failure alert";

    auto* alert = waitForAlert();
    ASSERT_NE (alert, nullptr) << "the failure is told";
    EXPECT_TRUE (messageOf (*alert).contains ("Keep me"));
    EXPECT_TRUE (answer (*alert, "OK"));
    EXPECT_TRUE (pumpUntil ([&browser] { return browser.getTree().hasKeyboardFocus (true); }))
        << "the keys go back to the tree";

    EXPECT_TRUE (file.existsAsFile());
    EXPECT_GE (rowOf (browser, "[Part]/Grain/Keep me.xml"), 0);
    trash::getDesktopTrashFolder().deleteFile();
}

TEST_F (PartsetRemoval, AUserFileAlreadyGoneIsSkippedSilently)
{
    const auto file = writeUserPartset (grainId, "Vanishing.xml", {});
    auto& browser = open (grainId);
    select (browser, "[Part]/Grain/Vanishing.xml");
    file.deleteFile();

    removeWithKey (browser, "Yes");
    pump (50);
    EXPECT_EQ (currentAlert(), nullptr);
    EXPECT_EQ (rowOf (browser, "[Part]/Grain/Vanishing.xml"), -1);
    EXPECT_FALSE (trashFiles().getChildFile ("Vanishing.xml").exists());
}

TEST_F (PartsetRemoval, HiddenFactoryPartsetsStayInThisBrowserOnCancelAndInTheRegistryOnOk)
{
    auto& registry = core->getPartsetRegistry();

    // Cancel: hidden here only.
    {
        auto& browser = open (grainId);
        select (browser, "[FPrt]/2");
        EXPECT_EQ (removeWithKey (browser, "Yes"), "Are you sure you want to remove the selected partset?");
        EXPECT_EQ (rowOf (browser, "[FPrt]/2"), -1);
        EXPECT_EQ (browser.getDeletedFactoryPartsets(), juce::StringArray ("[FPrt]/2"));
        EXPECT_TRUE (registry.getDeletedFactoryPartsets ("Grain").isEmpty()) << "nothing stored before OK";

        click (browser.getCancelButton(), browser.getCancelButton().getLocalBounds().getCentre());
        ASSERT_TRUE (pumpUntil ([this] { return hookup->isBoxGone(); }));
        EXPECT_TRUE (registry.getDeletedFactoryPartsets ("Grain").isEmpty());
        moveAway (*editor);
    }

    // A new browser shows it again; removing it and pressing OK hides it for good.
    {
        auto& browser = open (grainId);
        EXPECT_GE (rowOf (browser, "[FPrt]/2"), 0);
        select (browser, "[FPrt]/2");
        removeWithKey (browser, "Yes");
        ASSERT_TRUE (closeWithKey (browser, juce::KeyPress::returnKey));
        EXPECT_EQ (registry.getDeletedFactoryPartsets ("Grain"), juce::StringArray ("[FPrt]/2"));
        moveAway (*editor);
    }

    // Every later browser of the kind leaves it out; other kinds keep theirs.
    {
        auto& browser = open (grainId);
        EXPECT_EQ (rowOf (browser, "[FPrt]/2"), -1);
        EXPECT_GE (rowOf (browser, "[FPrt]/1"), 0);
        key (browser.getTree(), juce::KeyPress (juce::KeyPress::escapeKey));
        ASSERT_TRUE (pumpUntil ([this] { return hookup->isBoxGone(); }));
        EXPECT_EQ (registry.getDeletedFactoryPartsets ("Grain"), juce::StringArray ("[FPrt]/2"));
        EXPECT_TRUE (registry.getDeletedFactoryPartsets ("Tracking").isEmpty());
    }
}

TEST_F (PartsetRemoval, SeveralSelectedPartsetsAreRemovedTogetherAndTheRootIsSkipped)
{
    const auto mine = writeUserPartset (grainId, "Mine.xml", {});
    const auto other = writeUserPartset (grainId, "Other.xml", {});
    auto& browser = open (grainId);

    select (browser, "[FPrt]/1");
    select (browser, "[FPrt]/3", true);
    select (browser, "[Part]/Grain/Mine.xml", true);
    ASSERT_EQ (browser.getTree().getNumSelectedItems(), 3);

    // Through the menu of a selected row.
    rightClick (browser.getTree(), rowCentre (browser.getTree(), rowOf (browser, "[FPrt]/3")));
    ASSERT_TRUE (chooseMenuItem (1));
    auto* alert = waitForAlert();
    ASSERT_NE (alert, nullptr);
    EXPECT_EQ (messageOf (*alert), "Are you sure you want to remove the selected partsets?");
    ASSERT_TRUE (answer (*alert, "Yes"));
    ASSERT_TRUE (focus (browser.getTree()));

    EXPECT_EQ (browser.getDeletedFactoryPartsets(), juce::StringArray ("[FPrt]/1", "[FPrt]/3"));
    EXPECT_FALSE (mine.exists());
    EXPECT_TRUE (other.existsAsFile());
    EXPECT_EQ (rowOf (browser, "[FPrt]/1"), -1);
    EXPECT_GE (rowOf (browser, "[Part]/Grain/Other.xml"), 0);

    // With the root first in the selection Delete asks nothing.
    select (browser, {});
    select (browser, "[Part]/Grain/Other.xml", true);
    key (browser.getTree(), juce::KeyPress (juce::KeyPress::deleteKey));
    pump (100);
    EXPECT_EQ (currentAlert(), nullptr);

    // Removing the root with a partset removes only the partset.
    browser.getTree().removeItems (
        { &browser.getRootItem(), browser.getTree().getItemOnRow (rowOf (browser, "[Part]/Grain/Other.xml")) });
    EXPECT_FALSE (other.exists());
    EXPECT_TRUE (browser.getRootItem().isOpen());
}

TEST_F (PartsetRemoval, RestoreFactoryPartsetsBringsThemBackAndOkStoresIt)
{
    auto& registry = core->getPartsetRegistry();
    registry.setDeletedFactoryPartsets ("Grain", { "[FPrt]/1", "[FPrt]/2" });
    const auto allFactory = registry.getFactoryPartsets ("Grain")->getNumChildElements();

    auto& browser = open (grainId);
    EXPECT_EQ (rowOf (browser, "[FPrt]/1"), -1);

    rightClick (browser.getTree(), rowCentre (browser.getTree(), 0));
    ASSERT_TRUE (chooseMenuItem (1));

    EXPECT_EQ (static_cast<int> (rowNames (browser).size()), allFactory);
    EXPECT_TRUE (browser.getDeletedFactoryPartsets().isEmpty());
    EXPECT_EQ (registry.getDeletedFactoryPartsets ("Grain").size(), 2) << "nothing stored before OK";

    click (browser.getOkButton(), browser.getOkButton().getLocalBounds().getCentre());
    ASSERT_TRUE (pumpUntil ([this] { return hookup->isBoxGone(); }));
    EXPECT_TRUE (registry.getDeletedFactoryPartsets ("Grain").isEmpty());
}

TEST_F (PartsetRemoval, HiddenFactoryPartsetsReachTheSettingsWhenTheProcessorGoes)
{
    auto& browser = open (voice1Id);
    select (browser, "[FPrt]/3");
    removeWithKey (browser, "Yes");
    ASSERT_TRUE (closeWithKey (browser, juce::KeyPress::returnKey));

    hookup.reset();
    window.reset();
    editor.reset();
    core.reset();

    core = editortest::makeProcessor();
    ASSERT_NE (core, nullptr);
    EXPECT_EQ (editortest::settingsOf (*core).getValue ("DeletedFactoryPartsetsVoice"), "[FPrt]/3");
    EXPECT_EQ (core->getPartsetRegistry().getDeletedFactoryPartsets ("Voice"), juce::StringArray ("[FPrt]/3"));

    editor = std::make_unique<editortest::TestEditor> (*core);
    window = std::make_unique<editortest::EditorWindow> (*editor);
    hookup = std::make_unique<Hookup> (*editor, *core);
    auto& again = open (voice2Id);
    EXPECT_EQ (rowOf (again, "[FPrt]/3"), -1) << "the voices share the kind's list";
}
