/*
 * Checks that preset tree nodes refuse operations that would reach outside the user library or
 * land in the wrong place, and that they draw correctly. The TreeTest fixture builds a real tree
 * in a window of its own, with an empty library and an empty trash. Folder deletion is driven on
 * nodes built by hand whose URLs point outside the library or at it. Drag acceptance and drop
 * routing are checked on the opened tree, rows are rendered and sampled pixel by pixel, and a
 * category rename goes through the real context menu and name dialog.
 */
#include "tests/browser/tree/TreeTestSupport.h"

#include "tests/toolkit/GuiTestSupport.h"
#include "toolkit/theme/Theme.h"

namespace
{
using treetest::TreeTest;
using Item = PresetTreeViewItem;

TEST_F (TreeTest, FolderOperationsStayInsideTheLibrary)
{
    // The trash's files folder exists and is empty beforehand, so the final count shows that no
    // deletion sent anything to the trash.
    trashHome().getChildFile ("files").createDirectory();
    auto& p = open();
    // A sibling of the library sits in its parent, where an escaping URL such as
    // "[User]/../Partner" would lead.
    const auto outside = library().getParentDirectory();
    outside.getChildFile ("Partner").createDirectory();

    // Nodes whose URL would lead out of the library, or at the library itself, delete nothing.
    for (const auto* url : { "[User]/..", "[User]/../Partner", "[User]", "[User]/." })
    {
        // The node is built directly rather than found in the tree, so its URL can be any string.
        // It shares the page's found presets, finder and recent presets.
        Item n ("x", url, Item::folderKind, &p, editor.get(), p.getFoundPresets(), &p.getFinder(),
                &p.getRecentPresets());
        n.deleteFolder();
        // Any dialog the delete opened is pumped and then closed unanswered, so the checks see
        // only what happened without a confirmation.
        widgettest::pump (50);
        dialogtest::closeEverything();
        EXPECT_TRUE (library().isDirectory()) << url;
        EXPECT_TRUE (outside.getChildFile ("Partner").isDirectory()) << url;
    }
    EXPECT_EQ (trashHome().getChildFile ("files").getNumberOfChildFiles (juce::File::findFilesAndDirectories), 0);
}

TEST_F (TreeTest, OnlyUserFoldersTakePresetsFoundElsewhere)
{
    library().getChildFile ("A").createDirectory();
    openTree();
    node ({ "User" })->setOpen (true);

    const auto details = [] (const juce::String& text) {
        return juce::DragAndDropTarget::SourceDetails (text, nullptr, {});
    };
    // Drag descriptions hold the source folder, each preset URL and then copy or move, one per
    // line, as the views' drag tests produce them.
    const juce::String fromA = "[User]/A\n[User]/A/p.xml\nmove\n";
    const juce::String fromFactory = "[Fact]\n[Fact]/3\ncopy\n";

    // A preset is refused by the folder it came from but accepted by that folder's parent, and an
    // empty description is refused everywhere.
    EXPECT_FALSE (node ({ "User", "A" })->isInterestedInDragSource (details (fromA)));
    EXPECT_TRUE (node ({ "User" })->isInterestedInDragSource (details (fromA)));
    EXPECT_TRUE (node ({ "User", "A" })->isInterestedInDragSource (details (fromFactory)));
    EXPECT_FALSE (node ({ "User", "A" })->isInterestedInDragSource (details ({})));

    for (const auto* name : { "Factory", "Favourites", "Recents", "Categories" })
        EXPECT_FALSE (node ({ name })->isInterestedInDragSource (details (fromFactory))) << name;

    // Stands in for the drop handler and keeps each drop's text, destination URL and force-copy
    // flag, in order.
    struct Recorder : PresetDropHandler
    {
        void dropPresets (const juce::String& text, const juce::String& destination, bool forceCopy,
                          PresetTreeViewItem&) override
        {
            drops.push_back ({ text, destination, forceCopy });
        }
        std::vector<std::tuple<juce::String, juce::String, bool>> drops;
    } recorder;

    // The handler set on a node passes to the children it makes when it opens.
    node ({ "User" })->setDropHandler (&recorder);
    // Reopening rebuilds the children, so "A" is made again and receives the handler that was just
    // set on "User".
    node ({ "User" })->reopen();
    node ({ "User", "A" })->itemDropped (details (fromFactory), 0);
    // A drop on Factory reaches no handler, which is why only two drops are recorded below.
    node ({ "Factory" })->itemDropped (details (fromFactory), 0);
    // Holding shift during the drop makes the handler receive true for force-copy, even though the
    // description says move.
    juce::ModifierKeys::currentModifiers = juce::ModifierKeys (juce::ModifierKeys::shiftModifier);
    node ({ "User" })->itemDropped (details (fromA), 0);
    // Clears the faked modifier so later drops and tests do not see shift held.
    juce::ModifierKeys::currentModifiers = {};
    ASSERT_EQ (recorder.drops.size(), 2u);
    EXPECT_EQ (std::get<1> (recorder.drops[0]), "[User]/A");
    EXPECT_FALSE (std::get<2> (recorder.drops[0]));
    EXPECT_EQ (std::get<1> (recorder.drops[1]), "[User]");
    EXPECT_TRUE (std::get<2> (recorder.drops[1]));
}

TEST_F (TreeTest, NodesDrawTheirIconNameAndSelection)
{
    openTree();
    auto* factory = node ({ "Factory" });
    // The row's rectangle within the tree view, used to clip each snapshot to this row.
    const auto row = factory->getItemPosition (true);

    const auto drawn = [&] {
        treeView->repaint();
        widgettest::pump (30);
        return widgettest::snapshot (*treeView).getClippedImage (row);
    };

    const auto plain = drawn();
    clickNode (*factory);
    ASSERT_TRUE (factory->isSelected());
    const auto selected = drawn();

    // The folder icon in palette colour 15 sits in the 16 by 16 square at (3, 3).
    int iconPixels = 0;
    for (int y = 3; y < 19; ++y)
        for (int x = 3; x < 19; ++x)
            iconPixels += editortest::near (plain.getPixelAt (x, y), theme::colour (15), 40) ? 1 : 0;
    // More than 20 of the square's 256 pixels must lie within 40 of the palette colour, which
    // leaves room for antialiased edges.
    EXPECT_GT (iconPixels, 20);

    // White text right of x = 24.
    int textPixels = 0;
    for (int y = 0; y < row.getHeight(); ++y)
        for (int x = 24; x < 90; ++x)
            textPixels += plain.getPixelAt (x, y).getBrightness() > 0.8f ? 1 : 0;
    EXPECT_GT (textPixels, 20);

    // The selection fills the row's background right to its end.
    const auto background = selected.getPixelAt (row.getWidth() - 3, row.getHeight() / 2);
    // Either colour passes: the grid and list tests see the first when the view has the focus and
    // the second when it does not.
    EXPECT_TRUE (editortest::near (background, juce::Colour (0xff1565c0)) ||
                 editortest::near (background, juce::Colour (0xff484848)))
        << background.toDisplayString (true);
    // The unselected row differs at the same point, so the colour comes from the selection.
    EXPECT_FALSE (editortest::near (plain.getPixelAt (row.getWidth() - 3, row.getHeight() / 2), background));
}

TEST_F (TreeTest, RenamingACategoryToItsOwnNameSelectsItAgain)
{
    openTree();
    node ({ "Categories" })->setOpen (true);
    // The category's first menu entry opens the name dialog, and the current name is typed back
    // unchanged.
    ASSERT_TRUE (chooseFromMenu (*node ({ "Categories", "Pitch" }), 0));
    enterName ("Pitch");
    ASSERT_TRUE (pumpUntil ([&] { return selectedUrl() == "[Ctgr]/Pitch"; }));
    // SetUp removed the stored categories, so the list read here holds "Pitch" once, in its sorted
    // place.
    EXPECT_EQ (settings().getValue ("PresetCategories"), "Comb,Diatonic,Echo,Filter,Harmony,Pitch,Stutter,XY");
}
} // namespace
