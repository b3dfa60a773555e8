/*
 * Tests the browser's list of partsets. They check which rows it fills from the kind's factory
 * list and user folder, and in what order. They also check how hidden factory partsets are left
 * out, how the box, title and buttons are laid out and painted, and when the root row's menu
 * reveals the folder. Most tests open the browser through the fixture's hook-up over a real
 * editor. The others build a browser directly around a RecordingLoader, and user files are always
 * written before the browser that should show them is made.
 */
#include "tests/browser/partsets/PartsetBrowserTestSupport.h"

#include "toolkit/theme/Theme.h"
#include "toolkit/widgets/TitleContainerComp.h"

using namespace partsettest;

namespace
{
/** A loader that only records what it was asked to load. */
struct RecordingLoader : PresetLoader
{
    bool loadPreset (const juce::String&) override { return false; }
    void loadMidiProgramList (const juce::String&) override {}
    // Records each request as the id, a space and the URL, so "7 [FPrt]/1" for id 7 and the first
    // factory partset; the other loader calls do nothing.
    bool loadPartset (int id, const juce::String& url) override
    {
        loads.add (juce::String (id) + " " + url);
        return true;
    }
    void saveCurrentPreset() override {}
    void writeCurrentPreset() override {}
    bool addRecentPreset (const juce::String&) override { return false; }

    // One entry per loadPartset call; the third test expects it to stay empty.
    juce::StringArray loads;
};
} // namespace

TEST_F (PartsetBrowserTest, FactoryPartsetsComeFirstInListOrderThenUserFilesByNameIgnoringCase)
{
    // The files are written out of order and with mixed case, so only a sort ignoring case gives
    // the expected Alpha, alphabet, beta, gamma.
    writeUserPartset (grainId, "beta.xml", { 0.1f, 0.2f, 0.3f });
    writeUserPartset (grainId, "Alpha.xml", { 0.2f, 0.3f, 0.4f });
    writeUserPartset (grainId, "gamma.xml", { 0.3f, 0.4f, 0.5f });
    writeUserPartset (grainId, "alphabet.xml", { 0.4f, 0.5f, 0.6f });
    // Neither another extension nor a sub-folder is a partset of the kind.
    userFolder ("Grain").getChildFile ("notes.txt").replaceWithText ("x");
    userFolder ("Grain").getChildFile ("old").createDirectory();
    // The nested file sits in the "old" sub-folder and must not appear: the expected list holds
    // only the four top-level names.
    writeUserPartset (grainId, "old/nested.xml", { 0.5f, 0.5f, 0.5f });
    // Partsets of another kind stay in their own browser.
    writeUserPartset (trackingId, "Elsewhere.xml", { 0.5f, 0.5f, 0.5f, 0.5f });

    auto& browser = open (grainId);

    const auto list = core->getPartsetRegistry().getFactoryPartsets ("Grain");
    ASSERT_NE (list, nullptr);
    // At least two factory entries are needed to show that their list order is kept.
    ASSERT_GT (list->getNumChildElements(), 1);

    std::vector<std::string> names, urls;
    for (int n = 1; n <= list->getNumChildElements(); ++n)
    {
        names.push_back (list->getChildElement (n - 1)->getStringAttribute ("Name").toStdString());
        // Factory URLs number the list's elements from 1, so element n - 1 has URL "[FPrt]/n".
        urls.push_back ("[FPrt]/" + std::to_string (n));
    }
    for (const auto* file : { "Alpha", "alphabet", "beta", "gamma" })
    {
        names.push_back (file);
        urls.push_back (std::string ("[Part]/Grain/") + file + ".xml");
    }

    EXPECT_EQ (rowNames (browser), names);
    EXPECT_EQ (rowUrls (browser), urls);
    EXPECT_TRUE (browser.getRootItem().isOpen());
    // The root is a row of its own, hence one more row than partsets.
    EXPECT_EQ (browser.getTree().getNumRowsInTree(), static_cast<int> (names.size()) + 1) << "the root row is shown";
}

TEST_F (PartsetBrowserTest, HiddenFactoryPartsetsAreLeftOutAndVoicesShareOneKind)
{
    // The first hidden URL is given in lower case to show that hiding ignores case.
    core->getPartsetRegistry().setDeletedFactoryPartsets ("Voice", { "[fprt]/2", "[FPrt]/4" });
    writeUserPartset (voice1Id, "Mine.xml", {});

    auto& browser = open (voice2Id);
    const auto urls = rowUrls (browser);

    EXPECT_EQ (std::count (urls.begin(), urls.end(), "[FPrt]/2"), 0) << "hidden ignoring case";
    EXPECT_EQ (std::count (urls.begin(), urls.end(), "[FPrt]/4"), 0);
    EXPECT_EQ (urls.front(), "[FPrt]/1");
    // With 2 and 4 hidden, factory entries 1 and 3 are the first two rows.
    EXPECT_EQ (urls[1], "[FPrt]/3");
    // The file was written under voice 1's descriptor, yet it shows for voice 2 because both use
    // the kind "Voice".
    EXPECT_EQ (urls.back(), "[Part]/Voice/Mine.xml") << "saved from voice 1, offered for voice 2";
    EXPECT_EQ (browser.getDescriptor().getTitle(), "Voice 2");
}

TEST_F (PartsetBrowserTest, WithoutFactoryListOrUserFolderTheOtherPartStillShows)
{
    RecordingLoader loader;
    PartsetDescriptor descriptor (7, "Grain", { 0 }, { "Size" }, "Grain", 0, 0);

    auto factory = std::make_shared<juce::XmlElement> ("Partsets");
    factory->createNewChildElement ("Partset")->setAttribute ("Name", "First");
    // A partset without a Name still gets a row, with an empty name.
    factory->createNewChildElement ("Partset"); // no name
    factory->createNewChildElement ("Partset")->setAttribute ("Name", "Third");

    writeUserPartset (grainId, "User one.xml", {});

    struct Case
    {
        const char* what;
        std::shared_ptr<const juce::XmlElement> list;
        bool userFolderThere;
        std::vector<std::string> names;
    };
    const std::vector<Case> cases {
        { "both", factory, true, { "First", "", "Third", "User one" } },
        { "no factory list", nullptr, true, { "User one" } },
        { "no user folder", factory, false, { "First", "", "Third" } },
        { "neither", nullptr, false, {} },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // The folder stays deleted for the later cases, so the cases that need it come first.
        if (! c.userFolderThere)
            userFolder ("Grain").deleteRecursively();

        // The browser is built with no hidden partsets and no listener, and is filled at
        // construction, since its rows are read right after.
        PartsetBrowserComponent browser (descriptor, {}, c.list, 7, loader, core->getFileSystem(), nullptr);
        EXPECT_EQ (rowNames (browser), c.names);
        EXPECT_EQ (browser.getDeletedFactoryPartsets().size(), 0);
    }

    EXPECT_TRUE (loader.loads.isEmpty()) << "filling the tree loads nothing";
}

TEST_F (PartsetBrowserTest, SizeTitleAndButtonsAreLaidOutAsDesigned)
{
    auto& browser = open (trackingId);

    EXPECT_EQ (browser.getWidth(), 230);
    EXPECT_EQ (browser.getHeight(), 300);
    // The box is one pixel larger on each side than the 230 by 300 browser.
    EXPECT_EQ (hookup->box->getBounds(), juce::Rectangle<int> (259, 189, 232, 302)) << "framed at the kind's anchor";
    EXPECT_TRUE (browser.isOpaque());

    auto* title = browser.getTree().findParentComponentOfClass<TitleContainerComp>();
    ASSERT_NE (title, nullptr);
    // The title container ends at 260, leaving 40 pixels at the bottom for the 24-pixel buttons at
    // y 268.
    EXPECT_EQ (title->getBounds(), juce::Rectangle<int> (0, 0, 230, 260));
    EXPECT_EQ (title->getTitle().getLabel().title, "Tracking");
    EXPECT_EQ (title->getTitle().getLabel().subtitle, "Settings");
    EXPECT_EQ (browser.getTree().getBounds(), juce::Rectangle<int> (0, 30, 230, 230));

    EXPECT_EQ (browser.getOkButton().getButtonText(), "OK");
    EXPECT_EQ (browser.getCancelButton().getButtonText(), "Cancel");
    // The buttons are placed from the right edge with 8-pixel gaps: Cancel at 230 - 8 - 64 = 158,
    // OK at 158 - 8 - 64 = 86.
    EXPECT_EQ (browser.getOkButton().getBounds(), juce::Rectangle<int> (86, 268, 64, 24));
    EXPECT_EQ (browser.getCancelButton().getBounds(), juce::Rectangle<int> (158, 268, 64, 24));
    EXPECT_EQ (browser.getTree().getExplicitFocusOrder(), 1);
    EXPECT_TRUE (browser.getTree().hasKeyboardFocus (true)) << "the box hands the focus to the tree";
    EXPECT_TRUE (browser.getOkButton().getWantsKeyboardFocus());

    // A larger browser keeps the buttons at the bottom right.
    browser.setSize (300, 400);
    // At 300 by 400 the same rule gives Cancel 300 - 72 = 228, OK 156, and y 400 - 32 = 368.
    EXPECT_EQ (browser.getOkButton().getBounds(), juce::Rectangle<int> (156, 368, 64, 24));
    EXPECT_EQ (browser.getCancelButton().getBounds(), juce::Rectangle<int> (228, 368, 64, 24));
    EXPECT_EQ (title->getBounds(), juce::Rectangle<int> (0, 0, 300, 360));
}

TEST_F (PartsetBrowserTest, TheSelectedRowIsFilledFromTheLeftEdgeInTheFocusedOrUnfocusedColour)
{
    auto& browser = open (grainId);
    auto& tree = browser.getTree();
    click (tree, rowCentre (tree, 1));
    ASSERT_TRUE (tree.getItemOnRow (1)->isSelected());
    // Lets the repaint after the selection run before the snapshots are taken.
    pump (30);

    const auto selectedArea = rowArea (tree, 1);
    const auto rootArea = rowArea (tree, 0);

    auto countIn = [&] (juce::Colour colour, juce::Rectangle<int> area) {
        // A fresh snapshot on each call, so the count follows the current focus.
        const auto image = tree.createComponentSnapshot (tree.getLocalBounds(), true, 1.0f);
        return countPixels (image.convertedToFormat (juce::Image::ARGB), colour, area);
    };

    const juce::Colour focused (0xff1565c0), unfocused (0xff484848);
    // A strip 3 pixels wide at x 0 proves the fill starts at the tree's edge and is not indented.
    const juce::Rectangle<int> leftEdge (0, selectedArea.getY(), 3, selectedArea.getHeight());

    EXPECT_EQ (countIn (focused, leftEdge), leftEdge.getWidth() * leftEdge.getHeight())
        << "filled from the tree's left edge";
    // More than half of the row's pixels must carry the focused colour.
    EXPECT_GT (countIn (focused, selectedArea), selectedArea.getWidth() * selectedArea.getHeight() / 2);
    EXPECT_EQ (countIn (focused, rootArea), 0) << "the root is not selected";
    EXPECT_EQ (countIn (theme::colour (1), { 0, rootArea.getY(), 3, rootArea.getHeight() }), 3 * rootArea.getHeight())
        << "unselected rows show the tree's background";

    // With the focus on a button the selection turns grey.
    ASSERT_TRUE (focus (browser.getCancelButton()));
    pump (30);
    // Once the focus leaves the tree, no pixel of the selected row keeps the focused colour.
    EXPECT_EQ (countIn (focused, selectedArea), 0);
    EXPECT_EQ (countIn (unfocused, leftEdge), leftEdge.getWidth() * leftEdge.getHeight());
}

TEST_F (PartsetBrowserTest, ShowDirectoryRevealsTheKindsFolderOnlyWhenItExists)
{
    struct Revealing : PartsetBrowserComponent
    {
        Revealing (const PartsetDescriptor& d, PresetLoader& l, const filesystem::FileSystem& f, juce::StringArray& r)
            : PartsetBrowserComponent (d, {}, nullptr, grainId, l, f, nullptr), revealed (r)
        {}
        // Records the folder's path instead of the base class's reveal, so the test can see each
        // request.
        void revealFolder (const juce::File& folder) override { revealed.add (folder.getFullPathName()); }
        juce::StringArray& revealed;
    };

    RecordingLoader loader;
    juce::StringArray revealed;
    writeUserPartset (grainId, "One.xml", {});
    auto made = std::make_unique<Revealing> (descriptorOf (grainId), loader, core->getFileSystem(), revealed);
    auto& browser = *made;
    // The browser is shown in a box of its own, with no hook-up listening, so the test deletes the
    // box itself at the end.
    juce::Component::SafePointer<HoverBox> box (
        HoverBox::show (std::move (made), &editor->getBody(), { 10, 10, 232, 302 }, false));
    ASSERT_NE (box, nullptr);
    ASSERT_TRUE (focus (browser.getTree()));

    // Row 0 is the root; the second item of its menu is the one that reveals the folder.
    rightClick (browser.getTree(), rowCentre (browser.getTree(), 0));
    ASSERT_TRUE (chooseMenuItem (2));
    EXPECT_EQ (revealed, juce::StringArray (userFolder ("Grain").getFullPathName()));

    userFolder ("Grain").deleteRecursively();
    rightClick (browser.getTree(), rowCentre (browser.getTree(), 0));
    ASSERT_TRUE (chooseMenuItem (2));
    // Still one entry: with the folder gone, choosing the item reveals nothing.
    EXPECT_EQ (revealed.size(), 1) << "a missing folder is not shown";

    delete box.getComponent();
}
