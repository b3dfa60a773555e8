/*
 * Checks that a parameter change performs and undoes as complete host gestures, and melds only
 * with a change of the same parameter.
 */
#include "core/undo/ParamChangeAction.h"
#include "core/undo/MeldableAction.h"
#include "tests/core/undo/FakeChanger.h"

#include <gtest/gtest.h>

TEST (ParamChangeAction, PerformsAndUndoesAsHostGestures)
{
    FakeChanger changer;
    auto action = makeParamChangeAction (changer, 5, 0.25f, 0.75f);
    EXPECT_TRUE (action->perform());
    EXPECT_TRUE (action->undo());
    // Each perform and each undo is one begin, set and end on the same index. std::to_string
    // prints the float with six decimals, so 0.75 shows as 0.750000.
    EXPECT_EQ (
        changer.calls,
        (std::vector<std::string> { "begin 5", "set 5 0.750000", "end 5", "begin 5", "set 5 0.250000", "end 5" }));
    EXPECT_TRUE (action->changesDocument());
}

TEST (ParamChangeAction, MeldsOnlyWithTheSameParameter)
{
    FakeChanger changer;
    auto first = makeParamChangeAction (changer, 5, 0.1f, 0.2f);
    auto same = makeParamChangeAction (changer, 5, 0.2f, 0.3f);
    auto other = makeParamChangeAction (changer, 6, 0.2f, 0.3f);
    auto* meldable = first->asMeldable();
    ASSERT_NE (meldable, nullptr);
    EXPECT_TRUE (meldable->canMeld (same->asMeldable()));
    EXPECT_FALSE (meldable->canMeld (other->asMeldable()));
    EXPECT_FALSE (meldable->canMeld (nullptr));

    meldable->meld (*same->asMeldable());
    first->perform();
    EXPECT_EQ (changer.lastValue, 0.3f);
    first->undo();
    // Melding 0.1 to 0.2 with 0.2 to 0.3 gives 0.1 to 0.3: the later new value and the earlier old
    // value.
    EXPECT_EQ (changer.lastValue, 0.1f); // the first old value stays
}
