/*
 * Tests the page's program-list and save modes with ProgramLinkPanes, which record the folder they
 * were asked to open, the selected folder they report and the current program row. In program mode
 * the presets selected in the search results are linked to consecutive programs from the current
 * row, with no audition and OK always enabled. In save mode the page has no search field, OK
 * depends on the folder the panes report, and a save that fails leaves the page open.
 */
#include "tests/browser/manager/ManagerTestSupport.h"

#include "tests/toolkit/GuiTestSupport.h"

using namespace managertest;

TEST_F (ManagerTest, ProgramModeLinksSelectedPresetsToConsecutiveProgramsUpTo127)
{
    Library library (*core);
    library.add ("Qxprog A", "Ann", 0.1);
    library.add ("Qxprog B", "Ann", 0.2);
    library.add ("Qxprog C", "Ann", 0.3);

    open (PresetManagerComponent::programListMode);
    auto owned = std::make_unique<ProgramLinkPanes>();
    auto& panes = *owned;
    // setPanes takes ownership, so the reference taken before the move is how the test keeps
    // reaching the panes.
    page->setPanes (std::move (owned));
    // The panes show the page's preset pane inside their own layout.
    panes.area.addAndMakeVisible (pane());
    pane().setBounds (panes.area.getLocalBounds().withTrimmedRight (250));
    // Handing the panes to the page opens them on "[Fact]" in this mode.
    EXPECT_EQ (panes.opened, "[Fact]");
    EXPECT_TRUE (page->getOkButton().isEnabled()) << "always in program mode";

    searchFor ("qxprog", 3);
    clickRow (0);
    // A shift-click on row 2 extends the selection from row 0, so all three presets are selected.
    click (table(), table().getRowPosition (2, true).getCentre(),
           juce::ModifierKeys (juce::ModifierKeys::shiftModifier));
    ASSERT_EQ (pane().getView().getNumSelected(), 3);
    EXPECT_TRUE (host->loads.empty()) << "no audition in this mode";

    // From row 126 with three presets selected, programs 126 and 127 get links, row 125 gets none,
    // and the row ends on 127 rather than moving past it.
    panes.programs.row = 126;
    page->assignSelectedPresets();
    EXPECT_TRUE (page->hasProgramLink (126));
    EXPECT_TRUE (page->hasProgramLink (127));
    EXPECT_FALSE (page->hasProgramLink (125));
    EXPECT_EQ (page->getProgramName (126), pane().getView().getSelected (0).name);
    EXPECT_EQ (page->getProgramUrl (127), pane().getView().getSelected (1).url);
    EXPECT_EQ (panes.programs.row, 127);

    // A double click with no row selected links program 0 and moves on to row 1.
    panes.programs.clearAll();
    panes.programs.row = -1;
    doubleClickRow (1);
    // With no row selected, the double-clicked preset goes to program 0, and the row then moves on
    // to 1.
    EXPECT_EQ (page->getProgramUrl (0), pane().getView().getSelected (0).url);
    EXPECT_EQ (panes.programs.row, 1);
    EXPECT_TRUE (frame->results.empty()) << "assigning does not close the page";

    clickCentre (page->getOkButton());
    EXPECT_EQ (frame->results, std::vector<bool> { true });
}

TEST_F (ManagerTest, SaveModeHasNoSearchFieldAndAcceptsOnlyIntoAUserFolder)
{
    open (PresetManagerComponent::saveMode);
    EXPECT_EQ (page->getSearch(), nullptr);

    auto owned = std::make_unique<ProgramLinkPanes>();
    auto& panes = *owned;
    panes.folder = "[BkCk]";
    page->setPanes (std::move (owned));
    // With "[BkCk]" as the selected folder, the panes open on "[User]" and OK stays disabled.
    EXPECT_EQ (panes.opened, "[User]");
    EXPECT_FALSE (page->getOkButton().isEnabled());

    panes.folder = "[User]/A";
    // The page does not see the folder change by itself; updateOkButton re-reads the panes, which
    // now report a user folder.
    page->updateOkButton();
    EXPECT_TRUE (page->getOkButton().isEnabled());

    // A save that fails keeps the page open: the folder does not exist yet.
    const auto folder = juce::File (core->getFileSystem().getDataFolder ("Presets")).getChildFile ("A");
    folder.deleteRecursively();
    page->fillSaveForm ("New Name");
    clickCentre (page->getOkButton());
    // The failed save shows a modal alert; Return is sent through its peer to dismiss it, and the
    // loop is pumped until no modal component is left.
    auto* alert = dynamic_cast<juce::AlertWindow*> (juce::Component::getCurrentlyModalComponent());
    ASSERT_NE (alert, nullptr);
    ASSERT_NE (alert->getPeer(), nullptr);
    alert->getPeer()->handleKeyPress (juce::KeyPress (juce::KeyPress::returnKey));
    pumpUntil ([] { return juce::Component::getCurrentlyModalComponent() == nullptr; });
    EXPECT_TRUE (frame->results.empty()) << "a save that failed keeps the page open";
    // The failed save did not create the folder.
    EXPECT_FALSE (folder.exists());

    // Once the folder is there, Return saves the form's name into it and closes the page.
    ASSERT_TRUE (folder.createDirectory());
    ASSERT_TRUE (widgettest::focusOn (*page));
    window->key (juce::KeyPress (juce::KeyPress::returnKey));
    EXPECT_EQ (frame->results, std::vector<bool> { true });
    EXPECT_TRUE (folder.getChildFile ("New Name.xml").existsAsFile());
    EXPECT_EQ (core->getDocumentState().getAttributes().getPath(), "[User]/A/New Name.xml");
    // After the save, the page's selected url is the folder, not the new file.
    EXPECT_EQ (page->getSelectedUrl(), "[User]/A");
}
