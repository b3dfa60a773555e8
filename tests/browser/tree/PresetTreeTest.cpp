/*
 * Tests for the preset tree in the preset manager, run through the TreeTest fixture, which opens a
 * tree, finds nodes by name path, clicks them, pumps the message loop and records alerts. The
 * top-level nodes, their kinds and URLs depend on the mode and on whether a bank is present. Each
 * node kind has a fixed context menu, and the menu positions chosen below follow that table.
 * Folder nodes mirror the library directory on disk and are re-read each time they open. Category
 * nodes mirror the PresetCategories setting, and the name validators decide which new names are
 * confirmed and which raise a warning alert.
 */
#include "tests/browser/tree/TreeTestSupport.h"

#include "browser/tree/TreeNameValidators.h"

#include <map>
#include <tuple>

namespace
{
using treetest::TreeTest;
using Item = PresetTreeViewItem;

// One row of the top-level table: the tree mode, whether a bank is present, and the expected
// top-level names with their kinds in display order.
struct ModeCase
{
    int mode;
    bool hasBank;
    std::vector<std::pair<const char*, int>> nodes;
};

TEST_F (TreeTest, TopLevelNodesFollowTheModeAndTheBank)
{
    // Browse and program-list modes show the same five nodes, and a bank adds "Bank" after
    // "Factory". Save mode keeps only the writable nodes, so it shows "User", plus "Bank" when
    // there is one.
    const std::vector<ModeCase> cases {
        { PresetManagerComponent::browseMode,
          false,
          { { "Favourites", Item::favouritesKind },
            { "Recents", Item::recentsKind },
            { "Factory", Item::factoryKind },
            { "User", Item::userKind },
            { "Categories", Item::categoriesKind } } },
        { PresetManagerComponent::browseMode,
          true,
          { { "Favourites", Item::favouritesKind },
            { "Recents", Item::recentsKind },
            { "Factory", Item::factoryKind },
            { "Bank", Item::bankKind },
            { "User", Item::userKind },
            { "Categories", Item::categoriesKind } } },
        { PresetManagerComponent::programListMode,
          false,
          { { "Favourites", Item::favouritesKind },
            { "Recents", Item::recentsKind },
            { "Factory", Item::factoryKind },
            { "User", Item::userKind },
            { "Categories", Item::categoriesKind } } },
        { PresetManagerComponent::saveMode, false, { { "User", Item::userKind } } },
        { PresetManagerComponent::saveMode, true, { { "Bank", Item::bankKind }, { "User", Item::userKind } } },
    };

    // Expected URL for each top-level kind, looked up from the node's own kind so that every row
    // checks the URL as well.
    const std::map<int, const char*> urls { { Item::factoryKind, "[Fact]" },    { Item::bankKind, "[BkCk]" },
                                            { Item::userKind, "[User]" },       { Item::categoriesKind, "[Ctgr]" },
                                            { Item::favouritesKind, "[Fvrt]" }, { Item::recentsKind, "[Rcnt]" } };

    for (const auto& c : cases)
    {
        // Tags any failure with the mode and bank flag, since all five cases run inside one test.
        SCOPED_TRACE (testing::Message() << "mode " << c.mode << " bank " << c.hasBank);
        auto& r = openTree (c.mode, c.hasBank);
        // ASSERT rather than EXPECT, because the loop below indexes c.nodes by the tree's child
        // count and must stop if the two differ.
        ASSERT_EQ (r.getNumSubItems(), static_cast<int> (c.nodes.size()));

        for (int i = 0; i < r.getNumSubItems(); ++i)
        {
            auto* n = dynamic_cast<Item*> (r.getSubItem (i));
            EXPECT_EQ (n->getName(), c.nodes[static_cast<size_t> (i)].first);
            EXPECT_EQ (n->getKind(), c.nodes[static_cast<size_t> (i)].second);
            EXPECT_EQ (n->getUrl(), urls.at (n->getKind()));
            EXPECT_EQ (n->getItemHeight(), 22);
        }

        // Releases the fixture's tree, window and page and ends the audition, so the next case's
        // openTree starts from nothing rather than adding to the previous tree.
        treeView.reset();
        rootNode.reset();
        treeWindow.reset();
        page.reset();
        core->getDocumentState().endAudition();
    }
}

TEST_F (TreeTest, MenusPerNodeKind)
{
    // Menu ids per node kind, in order. The indexes passed to chooseFromMenu in later tests are
    // positions in these lists; for example, 2 on a folder picks deleteFolderItem.
    const std::vector<std::pair<int, std::vector<int>>> table {
        { Item::rootKind, {} },
        { Item::factoryKind, { Item::restoreFactoryItem } },
        { Item::bankKind, {} },
        { Item::userKind, { Item::newFolderItem, Item::showDirectoryItem } },
        { Item::folderKind,
          { Item::newFolderItem, Item::renameFolderItem, Item::deleteFolderItem, Item::showDirectoryItem } },
        { Item::categoriesKind, { Item::newCategoryItem } },
        { Item::categoryKind, { Item::renameCategoryItem, Item::deleteCategoryItem } },
        { Item::favouritesKind, {} },
        { Item::recentsKind, {} },
    };

    for (const auto& [kind, items] : table)
    {
        // The result is copied into a std::vector so it can be compared with the expected list
        // whatever container getMenuItems returns.
        const auto got = Item::getMenuItems (kind);
        EXPECT_EQ (std::vector<int> (got.begin(), got.end()), items) << "kind " << kind;
    }

    // Item ids paired with their menu text, which the tests below expect to see in the menus.
    const std::vector<std::pair<int, const char*>> texts {
        { 1, "Restore Factory Presets" }, { 2, "New Folder" },   { 3, "Rename Folder" },   { 4, "Delete Folder" },
        { 5, "Show Directory" },          { 6, "New Category" }, { 7, "Rename Category" }, { 8, "Delete Category" },
    };
    for (const auto& [item, text] : texts)
        EXPECT_EQ (Item::getMenuItemText (item), text);

    // Real right clicks: nodes without operations open no menu, the others do; a left click none.
    openTree();
    // Favourites and Recents have empty menu lists, so even a right click must leave no popup
    // open.
    for (const auto* name : { "Favourites", "Recents" })
    {
        clickNode (*node ({ name }), true);
        EXPECT_EQ (currentMenu(), nullptr) << name;
    }
    for (const auto* name : { "Factory", "User", "Categories" })
    {
        // A left click on a node that has operations must not open a menu; only the right click
        // after it does.
        clickNode (*node ({ name }), false);
        EXPECT_EQ (currentMenu(), nullptr) << name;
        clickNode (*node ({ name }), true);
        EXPECT_TRUE (pumpUntil ([] { return currentMenu() != nullptr; })) << name;
        // Each menu is dismissed and the loop pumped before the next node, so currentMenu() cannot
        // still report the previous popup.
        juce::PopupMenu::dismissAllActiveMenus();
        widgettest::pump (50);
    }
}

TEST_F (TreeTest, UserFoldersAreListedFromDiskOnEveryOpening)
{
    auto& r = openTree();
    auto* user = node ({ "User" });
    // With no folders in the library yet, User is not expandable.
    EXPECT_FALSE (user->mightContainSubItems());

    library().getChildFile ("b").createDirectory();
    // A hidden directory and a nested one are created, and a plain file that must not show up as a
    // node.
    library().getChildFile (".hidden").createDirectory();
    library().getChildFile ("a/inner").createDirectory();
    library().getChildFile ("file.xml").replaceWithText ("<Program/>");

    // A closed node holds nothing; opening lists what the disk holds now.
    user->setOpen (true);
    EXPECT_TRUE (user->mightContainSubItems());
    auto names = childNames (*user);
    // Sorting is case-sensitive, and '.' sorts before letters, which gives ".hidden", "a", "b".
    // The file "file.xml" is absent, so only directories become nodes.
    names.sort (false);
    EXPECT_EQ (names, juce::StringArray ({ ".hidden", "a", "b" }));
    EXPECT_EQ (node ({ "User", "a" })->getUrl(), "[User]/a");
    // "a" is expandable because it holds "inner", while "b" is empty.
    EXPECT_TRUE (node ({ "User", "a" })->mightContainSubItems());
    EXPECT_FALSE (node ({ "User", "b" })->mightContainSubItems());
    EXPECT_EQ (node ({ "User", "a", "inner" })->getUrl(), "[User]/a/inner");

    user->setOpen (false);
    // Closing drops the children. Reopening finds the folder created meanwhile: 4 = ".hidden",
    // "a", "b", "c".
    EXPECT_EQ (user->getNumSubItems(), 0);
    library().getChildFile ("c").createDirectory();
    user->setOpen (true);
    EXPECT_EQ (user->getNumSubItems(), 4);

    // Opening along a path selects the last node and starts its search.
    user->setOpen (false);
    r.openPath ({ "[User]", "a", "inner" }, 0);
    EXPECT_EQ (selectedUrl(), "[User]/a/inner");
    // A path whose last part does not exist leaves the earlier selection in place.
    r.openPath ({ "[User]", "missing" }, 0);
    EXPECT_EQ (selectedUrl(), "[User]/a/inner");
}

TEST_F (TreeTest, SelectingNodesStartsTheirSearch)
{
    openTree();
    // The number of factory presets the search is expected to return.
    const int factoryCount = 133;

    clickNode (*node ({ "Factory" }));
    EXPECT_EQ (selectedUrl(), "[Fact]");
    EXPECT_TRUE (pumpUntilFound (factoryCount));

    clickNode (*node ({ "Categories" }));
    // Selecting the Categories node itself is expected to find nothing.
    EXPECT_TRUE (pumpUntilFound (0));

    node ({ "Categories" })->setOpen (true);
    clickNode (*node ({ "Categories", "Echo" }));
    // Waits for the search to finish with at least one result, so the loop below does not pass on
    // an empty list.
    EXPECT_TRUE (pumpUntil ([&] { return ! page->getFinder().isSearching() && found().size() > 0; }));
    for (int i = 0; i < found().size(); ++i)
    {
        const auto& p = found().getPreset (i);
        // Every result must mention "echo", ignoring case, in its URL, name, tags or author.
        EXPECT_TRUE ((p.url + p.name + p.tags + p.author).containsIgnoreCase ("echo")) << p.name;
    }
}

TEST_F (TreeTest, RestoreFactoryPresetsListsTheDeletedOnesAgain)
{
    // Two factory URLs are marked deleted, so the Factory search drops from 133 to 131.
    settings::setDeletedFactoryPresets (&settings(), URLs (juce::String ("[Fact]/1,[Fact]/2")));
    openTree();
    clickNode (*node ({ "Factory" }));
    ASSERT_TRUE (pumpUntilFound (131));

    // Position 0 of the Factory menu is restoreFactoryItem. Restoring brings the count back to 133
    // and empties the deleted list.
    ASSERT_TRUE (chooseFromMenu (*node ({ "Factory" }), 0));
    EXPECT_TRUE (pumpUntilFound (133));
    EXPECT_TRUE (settings::getDeletedFactoryPresets (&settings()).isEmpty());
}

//==============================================================================
class Confirmation : public ValidatorConfirmation
{
public:
    // Counts confirmations, so each case can check that the validator confirmed exactly once or
    // not at all.
    void confirm() override { ++count; }
    int count = 0;
};

// Name to validate, whether the validator should confirm it, and the warning expected when it does
// not.
struct RuleCase
{
    const char* name;
    bool confirmed;
    const char* message;
};

TEST_F (TreeTest, NameRulesOfCategoriesAndFolders)
{
    juce::Component owner;
    const auto categories = TagList::fromText ("Comb,Echo,Pitch");
    library().getChildFile ("Taken").createDirectory();
    const auto parent = library().getFullPathName();
    const char* taken = "A category with that name already exists. Please choose another name.";
    const char* invalid = "This name cannot be used because it contains invalid letters.";

    // Runs each case against a fresh Confirmation. A confirmed case waits only 100 ms, because no
    // alert should come; a refused one waits up to 3000 ms for the warning to appear.
    const auto check = [&] (GenericNameDialog::Validator& v, const std::vector<RuleCase>& cases, const char* what) {
        for (const auto& c : cases)
        {
            SCOPED_TRACE (testing::Message() << what << " '" << c.name << "'");
            alerts().clear();
            Confirmation confirmation;
            v.validate (owner, c.name, confirmation);
            pumpUntil ([&] { return ! alerts().empty(); }, c.confirmed ? 100 : 3000);
            EXPECT_EQ (confirmation.count, c.confirmed ? 1 : 0);
            if (c.confirmed)
            {
                EXPECT_TRUE (alerts().empty());
            }
            else
            {
                ASSERT_EQ (alerts().size(), 1u);
                EXPECT_EQ (alerts()[0].message, c.message);
                EXPECT_EQ (alerts()[0].title, "Pellin2");
                EXPECT_EQ (alerts()[0].icon, juce::MessageBoxIconType::WarningIcon);
            }
            // Closes any dialog or alert left from the case, so the next one starts with none
            // open.
            dialogtest::closeEverything();
        }
    };

    // A new category is refused when empty or when it matches an existing one ignoring case.
    // Commas are accepted, as "a, b" shows.
    NewGroupNameValidator newCategory (categories);
    check (newCategory,
           { { "", false, "Please specify a name for this category." },
             { "echo", false, taken },
             { "ECHO", false, taken },
             { "Stutter", true, nullptr },
             { "a, b", true, nullptr } },
           "new category");

    // Keeping the current name "Echo" is confirmed, but a case-only change to "echo" counts as
    // taken, as does "pitch".
    RenameGroupNameValidator renameCategory ("Echo", categories);
    check (renameCategory,
           { { "Echo", true, nullptr },
             { "echo", false, taken },
             { "", false, "Please specify a new name for this category." },
             { "pitch", false, taken },
             { "Delay", true, nullptr } },
           "rename category");

    // Unlike categories, a folder may be renamed to a case-only variant such as "mine". Names with
    // separators, "..", or a tab are rejected as invalid letters, and "Taken" clashes with the
    // directory made above.
    RenameFolderNameValidator renameFolder ("Mine", parent);
    check (renameFolder,
           { { "Mine", true, nullptr },
             { "mine", true, nullptr },
             { "", false, "Please specify a new name for this folder." },
             { "Taken", false, "A folder with that name already exists. Please choose another name." },
             { "..", false, invalid },
             { "../Outside", false, invalid },
             { "a/b", false, invalid },
             { "tab\there", false, invalid },
             { "Fresh", true, nullptr } },
           "rename folder");
}

//==============================================================================
TEST_F (TreeTest, NewFolderThroughTheMenuMakesTheUserNodeOpenable)
{
    openTree();
    auto* user = node ({ "User" });
    // The library starts with no folders, so User cannot expand until one is made.
    ASSERT_FALSE (user->mightContainSubItems());

    // Position 0 of the User menu is newFolderItem.
    ASSERT_TRUE (chooseFromMenu (*user, 0));
    enterName ("First");
    ASSERT_TRUE (pumpUntil ([&] { return library().getChildFile ("First").isDirectory(); }));
    // Looked up again after the folder appears, rather than reusing the earlier pointer.
    user = node ({ "User" });
    EXPECT_TRUE (user->mightContainSubItems());
    EXPECT_TRUE (user->isOpen());
    EXPECT_EQ (childNames (*user), juce::StringArray ({ "First" }));

    // Names that would leave the library are refused and the dialog stays open.
    ASSERT_TRUE (chooseFromMenu (*node ({ "User", "First" }), 0));
    for (const auto* bad : { "../Escape", "a/b", ".." })
    {
        alerts().clear();
        enterName (bad);
        ASSERT_TRUE (pumpUntil ([&] { return ! alerts().empty(); })) << bad;
        EXPECT_EQ (alerts().back().message, "This name cannot be used because it contains invalid letters.");
        auto* alert = dialogtest::waitForAlert();
        ASSERT_NE (alert, nullptr);
        // Dismisses the warning; the name dialog must still be open so another name can be
        // entered.
        alert->exitModalState (0);
        widgettest::pump (50);
        EXPECT_NE (dialogtest::currentDialog(), nullptr);
    }
    dialogtest::closeEverything();
    // None of the refused names may have created anything: not in the library, not beside it, and
    // not inside "First".
    EXPECT_FALSE (library().getChildFile ("Escape").exists());
    EXPECT_FALSE (library().getParentDirectory().getChildFile ("Escape").exists());
    EXPECT_FALSE (library().getChildFile ("First/a").exists());
}

TEST_F (TreeTest, RenameFolderMovesItAndSelectsTheNewNode)
{
    library().getChildFile ("Old/inside").createDirectory();
    library().getChildFile ("Old/p.xml").replaceWithText ("<Program/>");
    openTree();
    node ({ "User" })->setOpen (true);

    // Position 1 of a folder's menu is renameFolderItem. The folder moves along with its contents,
    // and the new node becomes selected.
    ASSERT_TRUE (chooseFromMenu (*node ({ "User", "Old" }), 1));
    enterName ("New");
    ASSERT_TRUE (pumpUntil ([&] { return library().getChildFile ("New").isDirectory(); }));
    EXPECT_FALSE (library().getChildFile ("Old").exists());
    EXPECT_TRUE (library().getChildFile ("New/p.xml").existsAsFile());
    EXPECT_EQ (childNames (*node ({ "User" })), juce::StringArray ({ "New" }));
    EXPECT_EQ (selectedUrl(), "[User]/New");

    // The same name again changes nothing; a path is refused.
    ASSERT_TRUE (chooseFromMenu (*node ({ "User", "New" }), 1));
    enterName ("New");
    // Entering the unchanged name closes the dialog without an alert and leaves the folder in
    // place.
    EXPECT_TRUE (pumpUntil ([] { return dialogtest::currentDialog() == nullptr; }));
    EXPECT_TRUE (library().getChildFile ("New").isDirectory());

    ASSERT_TRUE (chooseFromMenu (*node ({ "User", "New" }), 1));
    alerts().clear();
    enterName ("../Out");
    ASSERT_TRUE (pumpUntil ([&] { return ! alerts().empty(); }));
    dialogtest::closeEverything();
    EXPECT_TRUE (library().getChildFile ("New").isDirectory());
    EXPECT_FALSE (library().getSiblingFile ("Out").exists());
}

TEST_F (TreeTest, DeleteFolderMovesItToTheTrash)
{
    // Creates the files and info directories of the trash. The delete test needs them, and the
    // next test leaves them out to make the delete fail.
    trashHome().getChildFile ("files").createDirectory();
    trashHome().getChildFile ("info").createDirectory();
    library().getChildFile ("Gone/p.xml").create();
    library().getChildFile ("Gone/p.xml").replaceWithText ("<Program/>");
    library().getChildFile ("Stays").createDirectory();
    openTree();
    node ({ "User" })->setOpen (true);

    // "No" keeps everything.
    ASSERT_TRUE (chooseFromMenu (*node ({ "User", "Gone" }), 2));
    ASSERT_TRUE (pumpUntil ([&] { return ! alerts().empty(); }));
    EXPECT_EQ (alerts().back().message, "Would you like to delete this folder and all of its contents?");
    EXPECT_EQ (alerts().back().icon, juce::MessageBoxIconType::QuestionIcon);
    // Answering No to the question leaves the folder on disk and its node in the tree.
    answer (false);
    EXPECT_TRUE (library().getChildFile ("Gone/p.xml").existsAsFile());
    EXPECT_NE (node ({ "User" })->findChild ("Gone"), nullptr);

    ASSERT_TRUE (chooseFromMenu (*node ({ "User", "Gone" }), 2));
    answer (true);
    EXPECT_FALSE (library().getChildFile ("Gone").exists());
    const auto trashed = trashHome().getChildFile ("files/Gone");
    EXPECT_TRUE (trashed.getChildFile ("p.xml").existsAsFile());
    const auto info = trashHome().getChildFile ("info/Gone.trashinfo").loadFileAsString();
    // The trash info file records the original path under the library and a deletion date.
    EXPECT_TRUE (info.startsWith ("[Trash Info]\nPath=")) << info;
    EXPECT_TRUE (info.contains ("/Presets/Gone\n")) << info;
    EXPECT_TRUE (info.contains ("DeletionDate=")) << info;
    EXPECT_EQ (node ({ "User" })->findChild ("Gone"), nullptr);
    // After the delete, selection falls back to the User node, and sibling folders are untouched.
    EXPECT_EQ (selectedUrl(), "[User]");
    EXPECT_TRUE (library().getChildFile ("Stays").isDirectory());

    // A second folder of the same name takes a free name in the trash.
    library().getChildFile ("Gone").createDirectory();
    // reopen re-reads the disk so the recreated "Gone" gets a node to click.
    node ({ "User" })->reopen();
    ASSERT_TRUE (chooseFromMenu (*node ({ "User", "Gone" }), 2));
    answer (true);
    EXPECT_FALSE (library().getChildFile ("Gone").exists());
    EXPECT_TRUE (trashed.getChildFile ("p.xml").existsAsFile());
    // The first trashed "Gone" keeps its contents; the second lands under another name, leaving
    // two directories in files.
    EXPECT_EQ (trashHome().getChildFile ("files").getNumberOfChildFiles (juce::File::findDirectories), 2);
}

TEST_F (TreeTest, DeleteFolderWithoutATrashFailsAndKeepsTheFolder)
{
    // No trash directories are prepared here, so moving to the trash fails.
    library().getChildFile ("Kept/p.xml").create();
    openTree();
    node ({ "User" })->setOpen (true);

    ASSERT_TRUE (chooseFromMenu (*node ({ "User", "Kept" }), 2));
    alerts().clear();
    // Alerts are cleared first, so the one awaited next is the failure warning and not the earlier
    // question.
    answer (true);
    ASSERT_TRUE (pumpUntil ([&] { return ! alerts().empty(); }));
    EXPECT_EQ (alerts().back().message,
               "The folder could not be deleted. Please ensure that you have permission to delete this folder.");
    EXPECT_EQ (alerts().back().icon, juce::MessageBoxIconType::WarningIcon);
    dialogtest::closeEverything();
    EXPECT_TRUE (library().getChildFile ("Kept/p.xml").existsAsFile());
    // The failed delete keeps both the file on disk and the folder's node.
    EXPECT_NE (node ({ "User" })->findChild ("Kept"), nullptr);
}

//==============================================================================
TEST_F (TreeTest, CategoriesAreCreatedRenamedAndDeleted)
{
    openTree();
    auto* categories = node ({ "Categories" });
    categories->setOpen (true);
    EXPECT_EQ (childNames (*categories),
               juce::StringArray ({ "Comb", "Diatonic", "Echo", "Filter", "Harmony", "Pitch", "Stutter", "XY" }));
    EXPECT_EQ (node ({ "Categories", "Echo" })->getUrl(), "[Ctgr]/Echo");

    // Position 0 of the Categories menu is newCategoryItem; the new name lands at index 0 and in
    // the stored settings.
    ASSERT_TRUE (chooseFromMenu (*categories, 0));
    enterName ("Ambient, wide");
    ASSERT_TRUE (pumpUntil ([&] { return node ({ "Categories" })->findChild ("Ambient, wide") != nullptr; }));
    EXPECT_EQ (childNames (*node ({ "Categories" }))[0], "Ambient, wide");
    EXPECT_TRUE (settings::getPresetCategories (&settings()).contains ("Ambient, wide"));

    // A rename that differs only in case is refused.
    ASSERT_TRUE (chooseFromMenu (*node ({ "Categories", "Echo" }), 0));
    alerts().clear();
    enterName ("echo");
    ASSERT_TRUE (pumpUntil ([&] { return ! alerts().empty(); }));
    EXPECT_EQ (alerts().back().message, "A category with that name already exists. Please choose another name.");
    dialogtest::closeEverything();

    ASSERT_TRUE (chooseFromMenu (*node ({ "Categories", "Echo" }), 0));
    enterName ("Delay");
    // A successful rename selects the renamed node and drops the old name from settings.
    ASSERT_TRUE (pumpUntil ([&] { return selectedUrl() == "[Ctgr]/Delay"; }));
    EXPECT_FALSE (settings::getPresetCategories (&settings()).contains ("Echo"));

    // Deleting removes every entry equal ignoring case.
    settings().setValue ("PresetCategories", "Delay,delay,Pitch");
    node ({ "Categories" })->reopen();
    ASSERT_TRUE (chooseFromMenu (*node ({ "Categories", "Delay" }), 1));
    ASSERT_TRUE (pumpUntil (
        [&] { return ! alerts().empty() && alerts().back().message == "Would you like to delete this category?"; },
        3000));
    answer (true);
    EXPECT_EQ (settings::getPresetCategories (&settings()).toText(), "Pitch");
    // Selection moves to the Categories node after the delete.
    EXPECT_EQ (selectedUrl(), "[Ctgr]");
    EXPECT_EQ (childNames (*node ({ "Categories" })), juce::StringArray ({ "Pitch" }));
}

TEST_F (TreeTest, DeletingTheLastCategoryKeepsAnEmptyList)
{
    // A single category, so deleting it leaves the list empty.
    settings().setValue ("PresetCategories", "Only");
    openTree();
    node ({ "Categories" })->setOpen (true);

    ASSERT_TRUE (chooseFromMenu (*node ({ "Categories", "Only" }), 1));
    answer (true);
    EXPECT_TRUE (settings::getPresetCategories (&settings()).isEmpty());
    // With no categories left, the node is no longer expandable.
    EXPECT_FALSE (node ({ "Categories" })->mightContainSubItems());

    // Still empty after the settings are written and read again, and after reopening.
    settings().saveIfNeeded();
    node ({ "Categories" })->reopen();
    EXPECT_EQ (node ({ "Categories" })->getNumSubItems(), 0);
    EXPECT_TRUE (settings::getPresetCategories (&settings()).isEmpty());

    // A new category starts a new list.
    ASSERT_TRUE (chooseFromMenu (*node ({ "Categories" }), 0));
    enterName ("Fresh");
    // Adding a category to the empty list makes it the only entry.
    ASSERT_TRUE (pumpUntil ([&] { return settings::getPresetCategories (&settings()).toText() == "Fresh"; }));
}
} // namespace
