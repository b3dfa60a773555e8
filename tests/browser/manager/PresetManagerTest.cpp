/*
 * Tests the preset manager page through the shared ManagerTest fixture: auditioning search
 * results, accepting or cancelling, keys, layout, and how the start folder is chosen. Each test
 * fills a Library with presets in the core and opens the page. It then drives the page with clicks
 * and keys and pumps the message loop until asynchronous loads reach the document. The checks read
 * the frame's reported results, the host's load log and snapshots of the document taken before and
 * after. Cancel must give back the document exactly, undo history included, while OK keeps the
 * auditioned preset and puts it first among the recents.
 */
#include "tests/browser/manager/ManagerTestSupport.h"

#include "core/undo/ActionHandler.h"
#include "core/undo/ParamChangeAction.h"
#include "tests/toolkit/GuiTestSupport.h"

using namespace managertest;

namespace
{
/** An undoable edit of a parameter, as a dragged control leaves it. */
void editParameter (PluginCore& core, int index, float value)
{
    // The current value is read before the change so that the action carries both ends, letting
    // undo return the parameter to it.
    auto& changer = static_cast<ParameterChanger&> (core);
    const auto old = static_cast<ParameterReader&> (core).getValue (index);
    std::shared_ptr<AbstractAction> action (makeParamChangeAction (changer, index, old, value));
    // ASSERT_TRUE in a void helper only returns from the helper; the calling test goes on, with
    // the failure recorded.
    ASSERT_TRUE (static_cast<ActionHandler&> (core).performAction (action, false));
}

// Tests compare this name with a row's name to see when an asynchronous load has reached the
// document.
juce::String documentName (PluginCore& core) { return core.getDocumentState().getAttributes().getName(); }
} // namespace

TEST_F (ManagerTest, AuditionThenCancelRestoresTheDocumentItsModifiedFlagAndUndoHistory)
{
    Library library (*core);
    library.add ("Qxalpha One", "Ann", 0.25);
    library.add ("Qxalpha Two", "Bob", 0.75);
    library.add ("Qxbeta", "Cy", 0.5);

    // An edited document with something to undo and something to redo.
    editParameter (*core, 1, 0.3f);
    // Two edits and one undo leave parameter 1 to undo and parameter 2 to redo, so both sides of
    // the history can be compared after cancel.
    editParameter (*core, 2, 0.6f);
    static_cast<UndoHandler&> (*core).undo();
    const auto before = DocumentPicture::of (*core);
    ASSERT_TRUE (before.modified);
    ASSERT_TRUE (before.canUndo);
    ASSERT_TRUE (before.canRedo);
    // Kept so that the audition can be shown to leave the recent list at its size.
    const int recents = core->getRecentPresets().size();

    open();
    // The text matches the two Qxalpha names and not Qxbeta, which is why two results are
    // expected.
    searchFor ("qxalpha", 2);

    clickRow (0);
    ASSERT_EQ (pane().getView().getNumSelected(), 1);
    const auto first = pane().getView().getSelected (0);
    // A selection loads asynchronously, so the loop is pumped until the document has the row's
    // name; the property fields then show that preset's texts.
    ASSERT_TRUE (pumpUntil ([&] { return documentName (*core) == first.name; }));
    EXPECT_EQ (page->getPropertyTexts().name, first.name);
    EXPECT_EQ (page->getPropertyTexts().author, first.author);
    EXPECT_TRUE (page->getOkButton().isEnabled());

    clickRow (1);
    const auto second = pane().getView().getSelected (0);
    ASSERT_NE (second.url, first.url);
    // A second click replaces the first audition with the other preset, so the document now
    // differs from the snapshot taken before browsing.
    ASSERT_TRUE (pumpUntil ([&] { return documentName (*core) == second.name; }));
    EXPECT_EQ (core->getRecentPresets().size(), recents) << "an audition is no recent preset";
    EXPECT_NE (DocumentPicture::of (*core).xml, before.xml);

    // Cancel reports false, exactly once, to the frame.
    clickCentre (page->getCancelButton());
    ASSERT_EQ (frame->results, std::vector<bool> { false });

    // Every part of the snapshot must match: content, name, path, modified flag, the actions and
    // cursor of the history, and both undo and redo availability.
    const auto after = DocumentPicture::of (*core);
    EXPECT_EQ (after.xml, before.xml);
    EXPECT_EQ (after.name, before.name);
    EXPECT_EQ (after.path, before.path);
    EXPECT_EQ (after.modified, before.modified);
    EXPECT_EQ (after.actions, before.actions);
    EXPECT_EQ (after.cursor, before.cursor);
    EXPECT_EQ (after.canUndo, before.canUndo);
    EXPECT_EQ (after.canRedo, before.canRedo);

    // The restored history still works: redo then undo the edit made before browsing.
    static_cast<UndoHandler&> (*core).redo();
    // The redo brings back the 0.6 set on parameter 2 before browsing, which proves the redo side
    // of the history survived the audition.
    EXPECT_NEAR (static_cast<ParameterReader&> (*core).getValue (2), 0.6f, 1e-6f);
}

TEST_F (ManagerTest, OkKeepsTheAuditionedPresetAndAddsItToTheRecents)
{
    Library library (*core);
    library.add ("Qxalpha One", "Ann", 0.25);
    library.add ("Qxalpha Two", "Bob", 0.75);

    open();
    EXPECT_FALSE (page->getOkButton().isEnabled()) << "nothing selected yet";
    searchFor ("qxalpha", 2);
    clickRow (1);
    const auto chosen = pane().getView().getSelected (0);
    ASSERT_TRUE (pumpUntil ([&] { return documentName (*core) == chosen.name; }));

    // OK reports true, and the document keeps the auditioned name and path; the preset's url goes
    // to the front of the recents and the host's last load is a "keep" of it.
    clickCentre (page->getOkButton());
    ASSERT_EQ (frame->results, std::vector<bool> { true });
    EXPECT_EQ (documentName (*core), chosen.name);
    EXPECT_EQ (core->getDocumentState().getAttributes().getPath(), chosen.url);
    ASSERT_GT (core->getRecentPresets().size(), 0);
    EXPECT_EQ (core->getRecentPresets().get (0), chosen.url);
    EXPECT_EQ (host->loads.back(), "keep " + chosen.url.toStdString());
    // Accepting does not clear the search results: both hits are still listed.
    EXPECT_EQ (page->getFoundPresetUrls().size(), 2);

    // A second close is not reported again.
    page->close (false);
    // The frame still holds the single result from OK.
    EXPECT_EQ (frame->results.size(), 1u);
}

TEST_F (ManagerTest, DoubleClickLoadsKeepsAndCloses)
{
    Library library (*core);
    library.add ("Qxalpha One", "Ann", 0.25);

    open();
    searchFor ("qxalpha", 1);
    doubleClickRow (0);
    // The double click closes the page with OK and no separate button press.
    ASSERT_EQ (frame->results, std::vector<bool> { true });
    EXPECT_TRUE (page->isPresetLoaded());
    // Each click selects (an audition), the second also activates (a load for keeps).
    ASSERT_GE (host->loads.size(), 2u);
    // rfind with start 0 is a prefix test; every load but the last must begin with "audition ",
    // and the last with "keep ".
    for (std::size_t i = 0; i + 1 < host->loads.size(); ++i)
        EXPECT_EQ (host->loads[i].rfind ("audition ", 0), 0u) << host->loads[i];
    EXPECT_EQ (host->loads.back().rfind ("keep ", 0), 0u);
    EXPECT_EQ (documentName (*core), "Qxalpha One");
}

TEST_F (ManagerTest, KeysOfThePageAndOfTheSearchField)
{
    Library library (*core);
    library.add ("Qxalpha One", "Ann", 0.25);
    library.add ("Qxbeta", "Bob", 0.5);

    open();
    // The page lists the factory bank it opened on; start from an empty list.
    page->getFinder().stop();
    auto& field = page->getSearch()->getEditor();
    ASSERT_TRUE (widgettest::focusOn (field));

    // Typing alone never searches.
    type ("qxbeta");
    // Pumping first gives any search that typing might start a chance to begin, so an empty list
    // shows that typing did not search.
    widgettest::pump (200);
    EXPECT_EQ (found().size(), 0);
    EXPECT_FALSE (page->getFinder().isSearching());

    // Return in the field searches and never accepts.
    window->key (juce::KeyPress (juce::KeyPress::returnKey));
    // Return in the field does start the search, and the one Qxbeta hit comes back, yet the frame
    // has no result.
    ASSERT_TRUE (pumpUntilFound (1));
    EXPECT_TRUE (frame->results.empty());

    // Return on the page with nothing selected does nothing; the page stays open.
    ASSERT_TRUE (widgettest::focusOn (*page));
    window->key (juce::KeyPress (juce::KeyPress::returnKey));
    EXPECT_TRUE (frame->results.empty());

    // The list key switches the view and is kept for the next page.
    page.reset();
    // The stored view mode is set to 0 before opening, so the new page starts without the list and
    // the key has something to switch.
    settings().setValue (PresetManagerComponent::viewModeKey, 0);
    frame->results.clear();
    open();
    EXPECT_FALSE (pane().isShowingList());
    ASSERT_TRUE (widgettest::focusOn (*page));
    // Ctrl+L shows the list; once the page is deleted the setting holds 1, which the next page
    // would read.
    window->key (juce::KeyPress ('l', juce::ModifierKeys::ctrlModifier, 'l'));
    EXPECT_TRUE (pane().isShowingList());
    page.reset();
    EXPECT_EQ (settings().getIntValue (PresetManagerComponent::viewModeKey), 1);

    // Escape in the search field cancels the page.
    frame->results.clear();
    open();
    ASSERT_TRUE (widgettest::focusOn (page->getSearch()->getEditor()));
    window->key (juce::KeyPress (juce::KeyPress::escapeKey));
    // The field reports its Escape key through a posted message.
    ASSERT_TRUE (pumpUntil ([&] { return ! frame->results.empty(); }));
    EXPECT_EQ (frame->results, std::vector<bool> { false });
}

TEST_F (ManagerTest, DeletingThePageUnclosedReportsCancelOnce)
{
    open();
    // A page deleted without being closed reports one cancel.
    page.reset();
    EXPECT_EQ (frame->results, std::vector<bool> { false });
}

TEST_F (ManagerTest, LayoutLeavesAGapAboveTheBarAndNoPanesBelowItsHeight)
{
    open();
    auto* bar = page->getOkButton().getParentComponent();
    ASSERT_NE (bar, nullptr);

    struct Case
    {
        int height, paneHeight, barY, barHeight;
    };

    // Each case is page height, pane height, bar top and bar height. At 600 the panes take 563, a
    // 1-pixel gap follows and the 36-pixel bar sits at 564 (563 + 1 + 36 = 600). At 37 the panes
    // are 0 and the gap is kept, with the bar at 1. At 36 the gap goes, and at 20 the bar itself
    // shrinks to 20.
    for (const auto c :
         { Case { 600, 563, 564, 36 }, Case { 37, 0, 1, 36 }, Case { 36, 0, 0, 36 }, Case { 20, 0, 0, 20 } })
    {
        page->setBounds (0, 0, 900, c.height);
        EXPECT_EQ (page->getPanes()->getComponent().getHeight(), c.paneHeight) << c.height;
        EXPECT_EQ (bar->getY(), c.barY) << c.height;
        EXPECT_EQ (bar->getHeight(), c.barHeight) << c.height;
    }

    page->setBounds (0, 0, 900, 600);
    // The search field sits at the left, with an 8-pixel margin. The buttons are right-aligned
    // from 900 with 8-pixel margins and gaps: Cancel at 900 - 8 - 64 = 828, OK at 828 - 8 - 64 =
    // 756.
    EXPECT_EQ (page->getSearch()->getBounds(), juce::Rectangle<int> (8, 5, 250, 24));
    EXPECT_EQ (page->getOkButton().getBounds(), juce::Rectangle<int> (756, 5, 64, 24));
    EXPECT_EQ (page->getCancelButton().getBounds(), juce::Rectangle<int> (828, 5, 64, 24));
}

TEST (PresetManagerStartFolder, OpensWhereTheUserLastChoseAndSavesOnlyIntoTheUserLibrary)
{
    struct Case
    {
        int mode;
        const char* last;
        const char* current;
        const char* start;
    };

    const Case cases[] = {
        { 0, "", "[Fact]/41", "[Fact]" },
        { 1, "", "[Fact]/41", "[User]" },
        { 0, "[User]/A", "", "[User]/A" },
        { 0, "[Fvrt]", "", "[Fvrt]" },
        { 1, "[Fvrt]", "[User]/A/b.xml", "[User]/A" },
        { 1, "[Rcnt]", "[Fact]/3", "[User]" },
        { 1, "[Ctgr]/Echo", "", "[User]" }, // untitled: no folder, still the user library
        { 0, "[UsBk]/A/bank.xml", "", "[User]/A/bank.xml" },
        { 1, "[UsBk]/A/bank.xml", "", "[User]/A/bank.xml" },
        { 0, "[BkCk]", "", "[User]" },
        { 1, "[Fact]", "[Fact]/4", "[User]" },
        { 0, "[Fact]", "", "[Fact]" },
    };

    // The cases show a pattern. A "[UsBk]" path maps to the same path under "[User]" in both
    // modes. Mode 0 keeps a non-empty last choice, except "[BkCk]", which gives "[User]". With no
    // last choice, mode 0 takes the root of the current path. Mode 1 takes the folder of a current
    // path under "[User]" and otherwise gives "[User]".
    for (const auto& c : cases)
        EXPECT_EQ (PresetManagerComponent::chooseStartFolder (c.mode, c.last, c.current), juce::String (c.start))
            << c.mode << " " << c.last << " " << c.current;
}
