/*
 * Tests for MidiButler, which collects controller captures and, on timerCallback, turns the last
 * capture into a mapping action performed through the ActionHandler, but only when learning is on
 * and a learn target is set. KeepingHandler keeps each action and its meld flag so that tests can
 * inspect, undo and redo them. The fixture declares callback, mappings, handler and butler in that
 * order, and members are built in declaration order, so each one exists before the next refers to
 * it.
 */
#include "core/midi/MidiButler.h"
#include "core/midi/MidiMappings.h"
#include "core/undo/AbstractAction.h"
#include "core/undo/ActionHandler.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace
{
// Mapped controller values are ignored; these tests look only at the mapping table and the
// actions.
struct NoCallback : MidiMappings::Callback
{
    void mappedControllerChanged (int, int, float) override {}
};

/** Performs actions and keeps them, as the core does with its undo history. */
struct KeepingHandler : ActionHandler
{
    // Keeps the action after performing it so that the test can undo and redo it later.
    bool performAction (std::shared_ptr<AbstractAction> action, bool meld) override
    {
        melds.push_back (meld);
        const bool ok = action->perform();
        actions.push_back (std::move (action));
        return ok;
    }
    bool performWithoutHistory (std::shared_ptr<AbstractAction> action) override { return action->perform(); }
    void addAction (std::shared_ptr<AbstractAction> action, bool) override { actions.push_back (std::move (action)); }

    std::vector<std::shared_ptr<AbstractAction>> actions;
    std::vector<bool> melds;
};

class MidiButlerTest : public ::testing::Test
{
protected:
    NoCallback callback;
    MidiMappings mappings { callback };
    KeepingHandler handler;
    MidiButler butler { mappings, handler };
};
} // namespace

TEST_F (MidiButlerTest, NothingIsCapturedWhileLearningIsOff)
{
    // A target alone is not enough: with learning off the capture is never even pending.
    mappings.setLearnTarget (3);
    butler.captureController (74, 2);
    EXPECT_FALSE (butler.isPending());
    butler.timerCallback();
    EXPECT_TRUE (handler.actions.empty());
}

TEST_F (MidiButlerTest, WithoutTargetTheCaptureIsDropped)
{
    mappings.setLearning (true);
    butler.captureController (74, 2);
    EXPECT_TRUE (butler.isPending());
    butler.timerCallback();
    EXPECT_TRUE (handler.actions.empty());
    EXPECT_FALSE (butler.isPending());
}

TEST_F (MidiButlerTest, OmniLearnMapsTheLastControllerOnAnyChannel)
{
    mappings.setLearning (true);
    mappings.setLearnTarget (3);
    butler.captureController (10, 1);
    butler.captureController (74, 2); // the last before the tick wins
    butler.timerCallback();

    ASSERT_EQ (handler.actions.size(), 1u);
    EXPECT_FALSE (handler.melds[0]);
    // In omni learning channel 2 is stored as 0, the target resets to -1 while learning stays on,
    // and the action neither changes the document nor can be melded.
    EXPECT_EQ (mappings.getMapping (3), (MidiMappings::Mapping { 74, 0 }));
    EXPECT_EQ (mappings.getLearnTarget(), -1);
    EXPECT_TRUE (mappings.isLearning());
    EXPECT_FALSE (handler.actions[0]->changesDocument());
    EXPECT_EQ (handler.actions[0]->asMeldable(), nullptr);
}

TEST_F (MidiButlerTest, PerChannelLearnKeepsTheChannel)
{
    // Unlike the omni case, the captured channel 2 is kept.
    mappings.setPerChannel (true);
    mappings.setLearning (true);
    mappings.setLearnTarget (3);
    butler.captureController (74, 2);
    butler.timerCallback();
    EXPECT_EQ (mappings.getMapping (3), (MidiMappings::Mapping { 74, 2 }));
}

TEST_F (MidiButlerTest, UndoRestoresThePreviousMappingOrRemovesIt)
{
    mappings.setLearning (true);
    mappings.setLearnTarget (3);
    butler.captureController (20, 1);
    butler.timerCallback();

    // The first learn reset the target to -1, so it has to be set again.
    mappings.setLearnTarget (3);
    butler.captureController (21, 1);
    butler.timerCallback();
    ASSERT_EQ (handler.actions.size(), 2u);
    EXPECT_EQ (mappings.getMapping (3), (MidiMappings::Mapping { 21, 0 }));

    // Undoing the second action restores controller 20, and undoing the first removes the mapping
    // entirely.
    EXPECT_TRUE (handler.actions[1]->undo());
    EXPECT_EQ (mappings.getMapping (3), (MidiMappings::Mapping { 20, 0 }));
    EXPECT_TRUE (handler.actions[0]->undo());
    EXPECT_FALSE (mappings.isMapped (3));
    EXPECT_TRUE (handler.actions[0]->perform()); // redo
    EXPECT_EQ (mappings.getMapping (3), (MidiMappings::Mapping { 20, 0 }));
}
