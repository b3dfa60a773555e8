/*
 * Checks UndoHistory: melding quick edits of one parameter into one action, dropping the redo
 * tail, the modified flag, compare mode, snapshots and a redo that throws. The fixture gives the
 * history a clock that reads nowMs, so each test moves time by adding to it instead of waiting.
 * Throwing and Counting are minimal actions for a failing redo and for counting calls, and edit
 * adds parameter changes on a FakeChanger, which the tests read back through lastValue.
 */
#include "core/undo/UndoHistory.h"
#include "core/undo/ParamChangeAction.h"
#include "core/util/AsyncBroadcaster.h"
#include "core/util/ModifiedFlag.h"
#include "tests/core/undo/FakeChanger.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace
{
// Its perform throws, which the redo test uses to check that the history catches the exception.
struct Throwing : AbstractAction
{
    bool perform() override { throw std::runtime_error ("broken"); }
    bool undo() override { return true; }
};

struct Counting : AbstractAction
{
    bool perform() override
    {
        ++performs;
        return true;
    }
    bool undo() override
    {
        ++undos;
        return true;
    }
    // Returning false lets a test check that undo and redo of this action leave the modified flag
    // alone.
    bool changesDocument() const override { return documentChange; }
    int performs = 0, undos = 0;
    bool documentChange = true;
};

class UndoHistoryTest : public ::testing::Test
{
protected:
    /** An edit of parameter index from the changer's last value to value, added at the current
        clock time, as a control does after its gesture ends. */
    void edit (int index, float from, float to, bool meld = true)
    {
        history.add (makeParamChangeAction (changer, index, from, to), meld);
    }

    AsyncBroadcaster status { 30 };
    ModifiedFlag modified { status };
    FakeChanger changer;
    // The fake clock in milliseconds; tests move it forward to place edits inside or outside the
    // meld window.
    std::uint32_t nowMs = 100000;
    // Declared after modified and nowMs, which it uses, so they are built first.
    UndoHistory history { modified, [this] { return nowMs; } };
};
} // namespace

TEST_F (UndoHistoryTest, EditsWithinTheWindowMeldIntoOne)
{
    edit (5, 0.1f, 0.2f);
    nowMs += 200;
    edit (5, 0.2f, 0.3f);
    nowMs += 200;
    edit (5, 0.3f, 0.4f);
    // Two 200 ms gaps, each inside the window, so the three edits become one action from 0.1 to
    // 0.4.
    EXPECT_EQ (history.getNumActions(), 1);

    history.undo();
    EXPECT_EQ (changer.lastValue, 0.1f); // back to before the first edit
    history.redo();
    EXPECT_EQ (changer.lastValue, 0.4f);
}

TEST_F (UndoHistoryTest, MeldWindowEdge)
{
    struct Case
    {
        std::uint32_t gapMs;
        int expectedActions;
    };
    // The window is inclusive: a 500 ms gap melds, 501 does not, and a 0 ms gap melds.
    for (const auto& c : { Case { 500, 1 }, Case { 501, 2 }, Case { 600, 2 }, Case { 0, 1 } })
    {
        SCOPED_TRACE (c.gapMs);
        history.clear();
        edit (5, 0.1f, 0.2f);
        nowMs += c.gapMs;
        edit (5, 0.2f, 0.3f);
        EXPECT_EQ (history.getNumActions(), c.expectedActions);
    }
}

TEST_F (UndoHistoryTest, EditsFurtherApartStaySeparate)
{
    edit (5, 0.1f, 0.2f);
    nowMs += 600;
    edit (5, 0.2f, 0.3f);
    nowMs += 600;
    edit (5, 0.3f, 0.4f);
    EXPECT_EQ (history.getNumActions(), 3);
}

TEST_F (UndoHistoryTest, MeldingWorksAcrossTheCounterWrap)
{
    // 256 ms below the 32 bit wrap; adding 300 leaves 44, yet the unsigned difference is still 300
    // and inside the window.
    nowMs = 0xffffff00u;
    edit (5, 0.1f, 0.2f);
    nowMs += 300; // wraps past zero
    edit (5, 0.2f, 0.3f);
    EXPECT_EQ (history.getNumActions(), 1);
}

TEST_F (UndoHistoryTest, LongRunOfQuickEditsStaysOneAction)
{
    for (int i = 0; i < 20; ++i)
    {
        edit (5, 0.0f, static_cast<float> (i) / 20.0f);
        nowMs += 400;
    }
    // The gap is measured from the previous edit, not the first: 19 gaps of 400 ms span 7600 ms
    // but each stays in the window.
    EXPECT_EQ (history.getNumActions(), 1);
}

TEST_F (UndoHistoryTest, DifferentParametersOrNoMeldRequestStaySeparate)
{
    edit (5, 0.1f, 0.2f);
    nowMs += 100;
    edit (6, 0.1f, 0.2f);
    nowMs += 100;
    // Same parameter and within the window, but meld is false, so it stays a third action.
    edit (6, 0.2f, 0.3f, false);
    EXPECT_EQ (history.getNumActions(), 3);
}

TEST_F (UndoHistoryTest, AddingAfterUndoDropsTheRedoTailAndDoesNotMeld)
{
    edit (5, 0.1f, 0.2f);
    nowMs += 600;
    edit (5, 0.2f, 0.3f);
    history.undo();
    EXPECT_TRUE (history.canRedo());

    nowMs += 100;
    edit (5, 0.2f, 0.9f);
    // The undone action is dropped when the new edit is added, leaving the first edit and the new
    // one.
    EXPECT_EQ (history.getNumActions(), 2);
    EXPECT_FALSE (history.canRedo());
    EXPECT_TRUE (history.canUndo());
    history.undo();
    EXPECT_EQ (changer.lastValue, 0.2f); // the new edit, not a meld with the dropped one
}

TEST_F (UndoHistoryTest, UndoingToTheStartClearsModifiedAndRedoSetsIt)
{
    modified.setModified (true);
    edit (5, 0.1f, 0.2f);
    history.undo();
    // Undoing to the start clears the flag even though it was set before the edit.
    EXPECT_FALSE (modified.isModified());
    EXPECT_FALSE (history.canUndo());
    EXPECT_TRUE (history.canRedo());
    history.redo();
    EXPECT_TRUE (modified.isModified());
    EXPECT_TRUE (history.canUndo());
    EXPECT_FALSE (history.canRedo());
}

TEST_F (UndoHistoryTest, ActionsThatDoNotChangeTheDocumentLeaveTheFlag)
{
    auto mapping = std::make_shared<Counting>();
    mapping->documentChange = false;
    history.add (std::make_shared<Counting>(), false);
    history.add (mapping, false);
    history.undo();
    history.redo();
    EXPECT_FALSE (modified.isModified());
    // The action that does not change the document is still undone and performed once each; only
    // the flag is left alone.
    EXPECT_EQ (mapping->performs, 1);
    EXPECT_EQ (mapping->undos, 1);
}

TEST_F (UndoHistoryTest, ThrowingRedoLeavesTheCursorAfterIt)
{
    history.add (std::make_shared<Throwing>(), false);
    history.undo();
    EXPECT_TRUE (history.canRedo());
    EXPECT_NO_THROW (history.redo());
    // The cursor still moves past the throwing action, and the flag stays clear.
    EXPECT_EQ (history.getCursor(), 1);
    EXPECT_FALSE (history.canRedo());
    EXPECT_FALSE (modified.isModified());
}

TEST_F (UndoHistoryTest, CompareModeMovesOnlyTheCursor)
{
    auto a = std::make_shared<Counting>();
    auto b = std::make_shared<Counting>();
    history.add (a, false);
    history.add (b, false);
    history.undo();
    ASSERT_EQ (history.getCursor(), 1);

    // Compare mode moves only the cursor: neither a nor b is performed or undone, and b's single
    // undo comes from the earlier history.undo().
    history.setComparePosition (0);
    EXPECT_EQ (history.getCursor(), 0);
    EXPECT_FALSE (history.canUndo());
    EXPECT_TRUE (history.canRedo());

    history.setComparePosition (1);
    EXPECT_EQ (history.getCursor(), 1);
    EXPECT_TRUE (history.canUndo());
    EXPECT_TRUE (history.canRedo());
    EXPECT_EQ (a->performs + a->undos, 0);
    EXPECT_EQ (b->performs, 0);
    EXPECT_EQ (b->undos, 1);
}

TEST_F (UndoHistoryTest, SnapshotRestoresTheListAndCountsAdditions)
{
    edit (5, 0.1f, 0.2f);
    history.saveSnapshot();
    nowMs += 1000;
    edit (6, 0.1f, 0.2f);
    nowMs += 1000;
    edit (7, 0.1f, 0.2f);
    // Both edits come 1000 ms apart on other parameters, so neither melds and each counts.
    EXPECT_EQ (history.countSinceSnapshot(), 2);

    history.restoreSnapshot();
    EXPECT_EQ (history.getNumActions(), 1);
    // Restoring drops both later actions and puts the cursor after the one that remains.
    EXPECT_EQ (history.getCursor(), 1);
    EXPECT_TRUE (history.canUndo());
    EXPECT_FALSE (history.canRedo());
}

TEST_F (UndoHistoryTest, ClearForgetsEverything)
{
    edit (5, 0.1f, 0.2f);
    nowMs += 1000;
    edit (6, 0.1f, 0.2f);
    history.undo();
    history.clear();
    EXPECT_EQ (history.getNumActions(), 0);
    EXPECT_FALSE (history.canUndo());
    EXPECT_FALSE (history.canRedo());
    // With nothing left, undo and redo must simply do nothing.
    history.undo(); // nothing to do
    history.redo();
}

TEST_F (UndoHistoryTest, AnEditRightAfterASnapshotNeverMeldsIntoTheSharedAction)
{
    // An audition edit arriving soon after the snapshot must stay an action of its own, so that
    // cancelling the audition brings back the action exactly as it was.
    const std::uint32_t delays[] = { 0, 1, 200, UndoHistory::meldWindowMs, UndoHistory::meldWindowMs + 1 };
    // The delays include 0 and the window itself, where the edit would otherwise meld into the
    // action from before the snapshot.
    for (const auto delay : delays)
    {
        SCOPED_TRACE (testing::Message() << "audition edit " << delay << " ms after the snapshot");
        history.clear();
        nowMs += 10000;
        edit (5, 0.1f, 0.3f);
        history.saveSnapshot();
        nowMs += delay;
        edit (5, 0.3f, 0.9f); // auditioned
        EXPECT_EQ (history.countSinceSnapshot(), 1);
        EXPECT_EQ (history.getNumActions(), 2);

        history.restoreSnapshot();
        ASSERT_EQ (history.getNumActions(), 1);
        history.undo();
        EXPECT_EQ (changer.lastValue, 0.1f);
        history.redo();
        // Redo gives 0.3, so the restored action never took in the auditioned 0.9.
        EXPECT_EQ (changer.lastValue, 0.3f); // not the cancelled 0.9
    }
}

TEST_F (UndoHistoryTest, AuditionEditsStillMeldAmongThemselves)
{
    edit (5, 0.1f, 0.3f);
    history.saveSnapshot();
    nowMs += 100;
    edit (5, 0.3f, 0.5f);
    nowMs += 100;
    edit (5, 0.5f, 0.7f);
    // The two audition edits 100 ms apart meld into one action after the snapshot; the first undo
    // returns to 0.3, the second to 0.1.
    EXPECT_EQ (history.countSinceSnapshot(), 1);
    history.undo();
    EXPECT_EQ (changer.lastValue, 0.3f);
    history.undo();
    EXPECT_EQ (changer.lastValue, 0.1f);
}
