/*
 * Checks that the partset browser auditions each partset the moment it is selected, and how it
 * then closes. OK, Return and a double click keep the last audition as a single undoable change;
 * Cancel and Escape restore values, modified flag, undo history and document name. The tests drive
 * the browser through the fixture's open, click, key and pump helpers. hookup->results gains one
 * entry per reported close, and isBoxGone tells when the browser's box has gone. Factory rows are
 * checked against values read from the factory data; user partsets are written with known values.
 */
#include "tests/browser/partsets/PartsetBrowserTestSupport.h"

using namespace partsettest;

namespace
{
/** Row numbers of three factory partsets whose values differ from each other and from the
    document's, so that every selection shows. */
std::vector<int> distinctRows (PartsetBrowserTest&, PartsetBrowserComponent& browser,
                               const std::function<std::vector<float> (int)>& valuesOfRow,
                               const std::vector<float>& start)
{
    // Rows start at 1 because row 0 is the root; the search stops after three finds or at the last
    // child of the root.
    std::vector<int> rows;
    // Seeding with the document's own values skips a partset whose selection would change nothing.
    std::vector<std::vector<float>> seen { start };
    for (int row = 1; row <= browser.getRootItem().getNumSubItems() && rows.size() < 3; ++row)
    {
        const auto v = valuesOfRow (row);
        if (std::none_of (seen.begin(), seen.end(), [&] (const auto& s) { return sameValues (s, v); }))
        {
            rows.push_back (row);
            seen.push_back (v);
        }
    }
    return rows;
}
} // namespace

class PartsetAudition : public PartsetBrowserTest
{
protected:
    std::vector<float> expectedForRow (int partsetId, int row)
    {
        // The root and any row that is not a node yields an empty vector.
        auto* node = dynamic_cast<NodePartsetTreeViewItem*> (hookup->browser->getTree().getItemOnRow (row));
        if (node == nullptr)
            return {};
        // The integer after the first "/" of the item's URL picks the factory element, e.g. "x/4"
        // gives element 4.
        const auto n = node->getUrl().fromFirstOccurrenceOf ("/", false, false).getIntValue();
        return valuesOf (factoryElement (partsetId, n), descriptorOf (partsetId), reader());
    }
};

TEST_F (PartsetAudition, SelectingAppliesAtOnceAndOkKeepsOneUndoableChange)
{
    const auto& descriptor = descriptorOf (voice2Id);
    const auto before = allValues (reader());
    const auto start = currentValues (descriptor, reader());
    // Starting with an empty history lets the later undo checks count only what the browser added.
    ASSERT_FALSE (history().canUndo());

    auto& browser = open (voice2Id);
    auto& tree = browser.getTree();
    const auto rows = distinctRows (
        *this, browser, [&] (int row) { return expectedForRow (voice2Id, row); }, start);
    ASSERT_EQ (rows.size(), 3u);

    for (const auto row : rows)
    {
        SCOPED_TRACE (row);
        click (tree, rowCentre (tree, row));
        EXPECT_TRUE (sameValues (currentValues (descriptor, reader()), expectedForRow (voice2Id, row)));
        EXPECT_TRUE (isModified());
        // Two clicks at one spot accept and close the browser (see the double-click test), so the
        // pointer leaves before the next row's click.
        moveAway (tree);
    }

    // Voice 2 was browsed: every other parameter keeps its value.
    const auto after = allValues (reader());
    // Only parameters outside the browsed part's indices are compared; those inside were meant to
    // change.
    for (int i = 0; i < reader().getNumParameters(); ++i)
    {
        const auto& indices = descriptor.parameterIndices;
        if (std::find (indices.begin(), indices.end(), i) == indices.end())
        {
            ASSERT_EQ (after[static_cast<size_t> (i)], before[static_cast<size_t> (i)]) << "parameter " << i;
        }
    }

    const auto last = expectedForRow (voice2Id, rows.back());
    click (browser.getOkButton(), browser.getOkButton().getLocalBounds().getCentre());
    ASSERT_TRUE (pumpUntil ([this] { return hookup->isBoxGone(); }));
    EXPECT_EQ (hookup->results, std::vector<bool> { true });

    EXPECT_TRUE (sameValues (currentValues (descriptor, reader()), last)) << "the last partset stays";
    EXPECT_TRUE (isModified());

    ASSERT_TRUE (history().canUndo());
    // A single undo bringing back every value shows the three auditions were folded into one
    // change.
    static_cast<UndoHandler&> (*core).undo();
    EXPECT_FALSE (history().canUndo()) << "one undoable partset change";
    EXPECT_EQ (allValues (reader()), before);
}

TEST_F (PartsetAudition, CancelAndEscapeRestoreTheDocumentExactly)
{
    struct Case
    {
        const char* how;
        bool modifiedBefore;
        std::function<void (PartsetBrowserComponent&)> cancel;
    };
    // Each case gives a way to cancel and whether the document is edited beforehand, so the
    // restore must bring back a modified flag as well as a saved one.
    const std::vector<Case> cases {
        { "Cancel button, saved document", false,
          [] (PartsetBrowserComponent& b) {
              click (b.getCancelButton(), b.getCancelButton().getLocalBounds().getCentre());
          } },
        { "Escape in the tree, edited document", true,
          [] (PartsetBrowserComponent& b) { key (b.getTree(), juce::KeyPress (juce::KeyPress::escapeKey)); } },
        { "Escape with the focus on OK", true,
          [] (PartsetBrowserComponent& b) {
              ASSERT_TRUE (focus (b.getOkButton()));
              key (b.getTree(), juce::KeyPress (juce::KeyPress::escapeKey));
          } },
    };

    const auto& descriptor = descriptorOf (grainId);
    writeUserPartset (grainId, "Mine.xml", { 0.11f, 0.22f, 0.33f });

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.how);
        // The hookup lives across the loop, so its results are cleared for each case.
        hookup->results.clear();

        if (c.modifiedBefore)
        {
            const auto index = descriptor.parameterIndices.front();
            static_cast<ParameterChanger&> (*core).setValueNotifyingHost (index, 0.375f);
            ASSERT_TRUE (isModified());
        }

        const auto before = allValues (reader());
        const auto modifiedBefore = isModified();
        const auto undoBefore = history().getNumActions();
        const auto nameBefore = document().getAttributes().getName();

        auto& browser = open (grainId);
        auto& tree = browser.getTree();
        // Two partsets are auditioned in turn, so cancelling must undo both and not just the last.
        click (tree, rowCentre (tree, 2));
        moveAway (tree);
        click (tree, rowCentre (tree, rowOf (browser, "[Part]/Grain/Mine.xml")));
        ASSERT_TRUE (sameValues (currentValues (descriptor, reader()), { 0.11f, 0.22f, 0.33f }));
        moveAway (tree);

        c.cancel (browser);
        ASSERT_TRUE (pumpUntil ([this] { return hookup->isBoxGone(); }));
        EXPECT_EQ (hookup->results, std::vector<bool> { false });

        EXPECT_EQ (allValues (reader()), before);
        EXPECT_EQ (isModified(), modifiedBefore);
        EXPECT_EQ (history().getNumActions(), undoBefore);
        EXPECT_EQ (document().getAttributes().getName(), nameBefore);
        // The message loop runs a little more before the next case opens another browser.
        pump (30);
    }
}

TEST_F (PartsetAudition, ReturnAndDoubleClickAcceptTheAudition)
{
    const auto& descriptor = descriptorOf (trackingId);
    writeUserPartset (trackingId, "a.xml", { 0.1f, 0.9f, 0.2f, 1.0f });
    writeUserPartset (trackingId, "b.xml", { 0.7f, 0.3f, 0.6f, 0.5f });

    // Return with the selection on a partset.
    {
        // results is not cleared between these blocks, so after the second close it holds two
        // entries.
        auto& browser = open (trackingId);
        auto& tree = browser.getTree();
        click (tree, rowCentre (tree, rowOf (browser, "[Part]/Tracking/a.xml")));
        EXPECT_TRUE (key (tree, juce::KeyPress (juce::KeyPress::returnKey)));
        ASSERT_TRUE (pumpUntil ([this] { return hookup->isBoxGone(); }));
        EXPECT_EQ (hookup->results, std::vector<bool> { true });
        EXPECT_TRUE (sameValues (currentValues (descriptor, reader()), { 0.1f, 0.9f, 0.2f, 1.0f }));
        moveAway (*editor);
    }

    // A double click with the left button.
    {
        auto& browser = open (trackingId);
        auto& tree = browser.getTree();
        const auto at = rowCentre (tree, rowOf (browser, "[Part]/Tracking/b.xml"));
        click (tree, at);
        click (tree, at);
        ASSERT_TRUE (pumpUntil ([this] { return hookup->isBoxGone(); }));
        EXPECT_EQ (hookup->results, (std::vector<bool> { true, true }));
        EXPECT_TRUE (sameValues (currentValues (descriptor, reader()), { 0.7f, 0.3f, 0.6f, 0.5f }));
        moveAway (*editor);
    }

    // A double click on the root folds the list away and back, and keeps the browser open.
    {
        // Double-clicking the root toggles it rather than accepting, so no third close is
        // reported.
        auto& browser = open (trackingId);
        auto& tree = browser.getTree();
        const auto rows = tree.getNumRowsInTree();
        const auto at = rowCentre (tree, 0);
        click (tree, at);
        click (tree, at);
        EXPECT_FALSE (browser.getRootItem().isOpen());
        // With the root folded only the root row remains.
        EXPECT_EQ (tree.getNumRowsInTree(), 1);
        moveAway (tree);
        click (tree, at);
        click (tree, at);
        EXPECT_TRUE (browser.getRootItem().isOpen());
        EXPECT_EQ (tree.getNumRowsInTree(), rows);
        pump (50);
        EXPECT_FALSE (hookup->isBoxGone());
        EXPECT_EQ (hookup->results.size(), 2u);
    }
}

TEST_F (PartsetAudition, ReturnWithoutSelectionAcceptsAndChangesNothing)
{
    // With nothing selected Return still closes with true, but no value, flag or history entry may
    // change.
    const auto before = allValues (reader());
    const auto modifiedBefore = isModified();
    const auto undoBefore = history().getNumActions();

    auto& browser = open (grainId);
    ASSERT_EQ (browser.getTree().getNumSelectedItems(), 0);
    EXPECT_TRUE (key (browser.getTree(), juce::KeyPress (juce::KeyPress::returnKey)));
    ASSERT_TRUE (pumpUntil ([this] { return hookup->isBoxGone(); }));

    EXPECT_EQ (hookup->results, std::vector<bool> { true });
    EXPECT_EQ (allValues (reader()), before);
    EXPECT_EQ (isModified(), modifiedBefore);
    EXPECT_EQ (history().getNumActions(), undoBefore);
}

TEST_F (PartsetAudition, ArrowKeysWalkThroughThePartsetsAndAuditionEach)
{
    const auto& descriptor = descriptorOf (grainId);
    // The name sorts after the other partsets, so End reaches it and its values are known.
    writeUserPartset (grainId, "zz last.xml", { 0.25f, 0.5f, 0.75f });
    const auto before = allValues (reader());

    auto& browser = open (grainId);
    auto& tree = browser.getTree();
    const auto rows = tree.getNumRowsInTree();

    // Home selects the root, which applies nothing.
    key (tree, juce::KeyPress (juce::KeyPress::homeKey));
    ASSERT_TRUE (tree.getItemOnRow (0)->isSelected());
    EXPECT_EQ (allValues (reader()), before);

    // The loop stops before the last row, which is the user partset; expectedForRow reads factory
    // data only.
    for (int row = 1; row < rows - 1; ++row)
    {
        SCOPED_TRACE (row);
        key (tree, juce::KeyPress (juce::KeyPress::downKey));
        ASSERT_TRUE (tree.getItemOnRow (row)->isSelected());
        EXPECT_EQ (tree.getNumSelectedItems(), 1);
        EXPECT_TRUE (sameValues (currentValues (descriptor, reader()), expectedForRow (grainId, row)));
    }

    key (tree, juce::KeyPress (juce::KeyPress::endKey));
    EXPECT_TRUE (sameValues (currentValues (descriptor, reader()), { 0.25f, 0.5f, 0.75f }));
    // Up from the last row lands on the final factory row, rows - 2.
    key (tree, juce::KeyPress (juce::KeyPress::upKey));
    EXPECT_TRUE (sameValues (currentValues (descriptor, reader()), expectedForRow (grainId, rows - 2)));

    // Every step took back the step before: one partset change in the history.
    key (tree, juce::KeyPress (juce::KeyPress::returnKey));
    ASSERT_TRUE (pumpUntil ([this] { return hookup->isBoxGone(); }));
    static_cast<UndoHandler&> (*core).undo();
    EXPECT_EQ (allValues (reader()), before);
}

TEST_F (PartsetAudition, AnUnreadablePartsetLeavesTheBrowserOpenAndTheSelectionInPlace)
{
    // The XML is cut off, so the partset cannot be read; the browser must stay open, keep the row
    // selected, apply nothing and report no close.
    userFolder ("Grain").getChildFile ("Broken.xml").replaceWithText ("<Partset Version=\"2\" Application=");
    const auto before = allValues (reader());

    auto& browser = open (grainId);
    auto& tree = browser.getTree();
    const auto row = rowOf (browser, "[Part]/Grain/Broken.xml");
    click (tree, rowCentre (tree, row));
    pump (50);

    EXPECT_FALSE (hookup->isBoxGone());
    EXPECT_TRUE (tree.getItemOnRow (row)->isSelected());
    EXPECT_EQ (allValues (reader()), before);
    EXPECT_TRUE (hookup->results.empty());
}

TEST_F (PartsetAudition, EscapeTypedWithTheFocusOutsideTheBrowserStillCancels)
{
    const auto before = allValues (reader());
    auto& browser = open (grainId);
    auto& tree = browser.getTree();
    click (tree, rowCentre (tree, 2));
    ASSERT_NE (allValues (reader()), before);

    // A control of the editor kept the focus; the hover box blocks it and takes its keys.
    editor->setWantsKeyboardFocus (true);
    editor->grabKeyboardFocus();
    ASSERT_TRUE (pumpUntil ([this] { return editor->hasKeyboardFocus (false); }));

    EXPECT_TRUE (key (*editor, juce::KeyPress (juce::KeyPress::escapeKey)));
    ASSERT_TRUE (pumpUntil ([this] { return hookup->isBoxGone(); }));
    EXPECT_EQ (hookup->results, std::vector<bool> { false });
    EXPECT_EQ (allValues (reader()), before);
}

TEST_F (PartsetAudition, OnlyTheFirstCloseIsReported)
{
    auto& browser = open (grainId);
    // The later close call and the Return key must add nothing, so results keeps only the first
    // outcome.
    browser.close (true);
    browser.close (false);
    browser.getTree().keyPressed (juce::KeyPress (juce::KeyPress::returnKey));
    EXPECT_EQ (hookup->results, std::vector<bool> { true });
    EXPECT_TRUE (pumpUntil ([this] { return hookup->isBoxGone(); }));
}
