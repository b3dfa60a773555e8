/*
 * Checks that CompoundAction performs its children in order and undoes them in reverse, and that a
 * failing child rolls the others back. Scripted logs each perform as "p" plus its name and each
 * undo as "u" plus its name, so one log vector shows the exact sequence, rollback included. The
 * meld test builds pairs of parameter changes on a FakeChanger to check when two compounds can
 * merge and which values a merged one applies.
 */
#include "core/undo/CompoundAction.h"
#include "core/undo/ParamChangeAction.h"
#include "tests/core/undo/FakeChanger.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace
{
/** Logs "p<name>" and "u<name>" and fails where told to. */
struct Scripted : AbstractAction
{
    Scripted (std::string n, std::vector<std::string>& l) : name (std::move (n)), log (l) {}
    bool perform() override
    {
        log.push_back ("p" + name);
        // The call is logged before the failure is reported, so the log shows the failing attempt
        // too.
        return ! failPerform;
    }
    bool undo() override
    {
        log.push_back ("u" + name);
        return ! failUndo;
    }

    std::string name;
    std::vector<std::string>& log;
    bool failPerform = false, failUndo = false;
};

struct CompoundFixture : ::testing::Test
{
    // Returns the shared child so a test can set its failure flags after it has been added.
    std::shared_ptr<Scripted> add (const char* name)
    {
        auto a = std::make_shared<Scripted> (name, log);
        compound.add (a);
        return a;
    }

    std::vector<std::string> log;
    CompoundAction compound;
};
} // namespace

TEST_F (CompoundFixture, PerformsInOrderAndUndoesInReverse)
{
    add ("1");
    add ("2");
    add ("3");
    EXPECT_TRUE (compound.perform());
    EXPECT_TRUE (compound.undo());
    EXPECT_EQ (log, (std::vector<std::string> { "p1", "p2", "p3", "u3", "u2", "u1" }));
}

TEST_F (CompoundFixture, FailedPerformRevertsTheDoneChildrenInReverse)
{
    add ("1");
    add ("2");
    add ("3")->failPerform = true;
    add ("4");
    // Child 3 fails, so 2 and 1 are undone in reverse; 3 is not undone and 4 never runs.
    EXPECT_FALSE (compound.perform());
    // The failed child is not undone and the later one never runs.
    EXPECT_EQ (log, (std::vector<std::string> { "p1", "p2", "p3", "u2", "u1" }));
}

TEST_F (CompoundFixture, SecondOfThreeFailingUndoesTheFirst)
{
    add ("1");
    add ("2")->failPerform = true;
    add ("3");
    EXPECT_FALSE (compound.perform());
    EXPECT_EQ (log, (std::vector<std::string> { "p1", "p2", "u1" }));
}

TEST_F (CompoundFixture, FailedUndoPerformsTheUndoneChildrenAgain)
{
    add ("1");
    add ("2")->failUndo = true;
    add ("3");
    add ("4");
    EXPECT_FALSE (compound.undo());
    // Undoing goes from 4 down; when 2 fails, 3 and 4 are performed again in forward order, so the
    // compound ends as it was before the undo. Child 2 is not performed again since its undo
    // failed.
    EXPECT_EQ (log, (std::vector<std::string> { "u4", "u3", "u2", "p3", "p4" }));
}

TEST_F (CompoundFixture, EmptyCompoundSucceeds)
{
    EXPECT_TRUE (compound.perform());
    EXPECT_TRUE (compound.undo());
    EXPECT_TRUE (log.empty());
}

TEST (CompoundActionMeld, NeedsTheSameShapeAndMeldableChildren)
{
    FakeChanger changer;
    // Builds a compound of two parameter changes from 0.0 to value, in the given order of indices.
    auto makePair = [&changer] (int first, int second, float value) {
        auto c = std::make_shared<CompoundAction>();
        c->add (makeParamChangeAction (changer, first, 0.0f, value));
        c->add (makeParamChangeAction (changer, second, 0.0f, value));
        return c;
    };

    auto xy = makePair (1, 2, 0.5f);
    // The same parameters in the same order meld; the values may differ.
    EXPECT_TRUE (xy->canMeld (makePair (1, 2, 0.7f).get()));
    EXPECT_FALSE (xy->canMeld (makePair (1, 3, 0.7f).get())); // one pair does not meld

    auto three = makePair (1, 2, 0.7f);
    three->add (makeParamChangeAction (changer, 4, 0.0f, 1.0f));
    EXPECT_FALSE (xy->canMeld (three.get())); // different sizes

    std::vector<std::string> log;
    auto plain = std::make_shared<CompoundAction>();
    plain->add (std::make_shared<Scripted> ("x", log));
    plain->add (makeParamChangeAction (changer, 2, 0.0f, 1.0f));
    EXPECT_FALSE (xy->canMeld (plain.get())); // a child that cannot meld
    EXPECT_FALSE (plain->canMeld (xy.get()));

    // Two empty compounds meld, but a null compound never does.
    EXPECT_TRUE (CompoundAction().canMeld (std::make_shared<CompoundAction>().get()));
    EXPECT_FALSE (xy->canMeld (nullptr));

    // After melding, the compound takes the later pair's new values, so performing sets both
    // parameters to 0.9, each inside its own begin and end gesture.
    xy->meld (*makePair (1, 2, 0.9f));
    changer.calls.clear();
    xy->perform();
    EXPECT_EQ (
        changer.calls,
        (std::vector<std::string> { "begin 1", "set 1 0.900000", "end 1", "begin 2", "set 2 0.900000", "end 2" }));
}
