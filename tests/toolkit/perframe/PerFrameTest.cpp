/*
 * Tests for PerFrame's listener list. Each test registers Probe listeners, whose onFrame counts
 * calls and can run a callback that changes the list while a pass is running. The test then drives
 * callListeners and checks call counts and getListeners. Together the tests set the rules for
 * changes made during a pass: a removal takes effect at once, an addition waits for the next pass,
 * and the list is compacted only when the outermost pass ends. An exception thrown from a listener
 * still leaves the list usable for later passes.
 */
#include "toolkit/perframe/PerFrame.h"

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>

namespace
{
// Test listener that counts every onFrame call and then runs the optional action, which the tests
// use to add or remove listeners in the middle of a pass.
struct Probe : PerFrame::Listener
{
    std::function<void()> action;
    int calls = 0;

    void onFrame() override
    {
        // The count goes up before the action runs, so an action sees calls == 1 on its first
        // pass; the adder tests rely on this.
        ++calls;

        if (action)
            action();
    }
};

// Counts how often one pointer appears in the list, so duplicate registrations and leftover null
// slots can be checked.
size_t countOf (const PerFrame& frame, const PerFrame::Listener* listener)
{
    size_t n = 0;
    for (auto* l : frame.getListeners())
        n += l == listener ? 1u : 0u;
    return n;
}
} // namespace

// Duplicate registrations are kept: a is added twice, so it is called twice per pass, giving 4
// calls over two passes against b's 2.
TEST (PerFrame, CallsEachRegistrationOncePerPass)
{
    PerFrame frame;
    Probe a, b;
    frame.addListener (&a);
    frame.addListener (&b);
    frame.addListener (&a);

    frame.callListeners();
    frame.callListeners();

    EXPECT_EQ (a.calls, 4);
    EXPECT_EQ (b.calls, 2);
}

TEST (PerFrame, ListenerRemovingItselfIsNotCalledAgain)
{
    PerFrame frame;
    Probe self, other;
    self.action = [&] { frame.removeListener (&self); };
    frame.addListener (&self);
    frame.addListener (&other);

    frame.callListeners();
    // Once the pass has ended, the removed entry is gone and only other remains.
    EXPECT_EQ (countOf (frame, &self), 0u);
    EXPECT_EQ (frame.getListeners().size(), 1u);

    frame.callListeners();
    EXPECT_EQ (self.calls, 1);
    EXPECT_EQ (other.calls, 2);
}

// first runs before third in the same pass and removes it, so third is never called even though it
// was registered when the pass began.
TEST (PerFrame, ListenerRemovedDuringPassIsSkippedAtOnce)
{
    PerFrame frame;
    Probe first, second, third;
    first.action = [&] { frame.removeListener (&third); };
    frame.addListener (&first);
    frame.addListener (&second);
    frame.addListener (&third);

    frame.callListeners();

    EXPECT_EQ (first.calls, 1);
    EXPECT_EQ (second.calls, 1);
    EXPECT_EQ (third.calls, 0);
    EXPECT_EQ (frame.getListeners().size(), 2u);
}

TEST (PerFrame, ListenerAddedDuringPassWaitsForNextPass)
{
    PerFrame frame;
    Probe adder, late;
    adder.action = [&] {
        if (adder.calls == 1)
            frame.addListener (&late);
    };
    frame.addListener (&adder);

    frame.callListeners();
    // late was added during the first pass, so it is first called on the second.
    EXPECT_EQ (late.calls, 0);

    frame.callListeners();
    EXPECT_EQ (late.calls, 1);
}

TEST (PerFrame, ManyAdditionsDuringPassDoNotDisturbIt)
{
    // Growing the vector moves its storage while the pass still reads it.
    PerFrame frame;
    Probe grower, tail;
    // 200 additions during the first pass force the vector to reallocate; the pass must still
    // reach tail and must call none of the new probes.
    std::vector<Probe> added (200);
    grower.action = [&] {
        if (grower.calls == 1)
            for (auto& p : added)
                frame.addListener (&p);
    };
    frame.addListener (&grower);
    frame.addListener (&tail);

    frame.callListeners();
    EXPECT_EQ (tail.calls, 1);
    EXPECT_EQ (added.front().calls, 0);

    frame.callListeners();
    EXPECT_EQ (added.back().calls, 1);
}

TEST (PerFrame, EmptyPassLeavesListEmpty)
{
    PerFrame frame;
    frame.callListeners();
    EXPECT_TRUE (frame.getListeners().empty());
}

TEST (PerFrame, RemovingUnknownListenerDoesNothing)
{
    PerFrame frame;
    Probe a, stranger;
    frame.addListener (&a);
    frame.removeListener (&stranger);
    // Removing a null pointer is also a no-op.
    frame.removeListener (nullptr);
    EXPECT_EQ (frame.getListeners().size(), 1u);
}

// a is registered twice, and removing it outside a pass drops both entries while b and c keep
// their order.
TEST (PerFrame, RemovalOutsidePassErasesEveryRegistrationKeepingOrder)
{
    PerFrame frame;
    Probe a, b, c;
    for (auto* l : { &a, &b, &a, &c })
        frame.addListener (l);

    frame.removeListener (&a);
    ASSERT_EQ (frame.getListeners().size(), 2u);
    EXPECT_EQ (frame.getListeners()[0], &b);
    EXPECT_EQ (frame.getListeners()[1], &c);
}

TEST (PerFrame, NestedPassCompactsOnlyAtOutermostEnd)
{
    PerFrame frame;
    Probe outer, victim;
    bool nested = false;
    // The flag lets the nested pass run only once; without it, outer's inner call would recurse
    // again.
    outer.action = [&] {
        if (nested)
            return;

        nested = true;
        frame.removeListener (&victim);
        // The inner pass calls outer a second time and skips victim, which was removed just
        // before.
        frame.callListeners();
        // The inner pass has ended but the outer one still indexes the slots.
        EXPECT_EQ (frame.getListeners().size(), 2u);
    };
    frame.addListener (&outer);
    frame.addListener (&victim);

    frame.callListeners();

    // victim is skipped in both passes, outer runs once per pass, and the outer pass's end
    // compacts the list down to outer alone.
    EXPECT_EQ (victim.calls, 0);
    EXPECT_EQ (outer.calls, 2);
    EXPECT_EQ (frame.getListeners().size(), 1u);
}

TEST (PerFrame, ThrowingListenerLeavesListUsable)
{
    PerFrame frame;
    Probe remover, thrower, after;
    // remover runs first and removes after, so the pass throws while a removal is still pending.
    remover.action = [&] { frame.removeListener (&after); };
    thrower.action = [] { throw std::runtime_error ("failed"); };
    frame.addListener (&remover);
    frame.addListener (&thrower);
    frame.addListener (&after);

    EXPECT_THROW (frame.callListeners(), std::runtime_error);
    EXPECT_EQ (after.calls, 0);

    // The pass ended, so a removal now erases at once and later passes run normally.
    frame.removeListener (&thrower);
    // This pass must call remover again, skip after, and leave neither a null slot nor a stale
    // entry for after.
    frame.callListeners();
    EXPECT_EQ (countOf (frame, nullptr), 0u);
    EXPECT_EQ (countOf (frame, &after), 0u);
    EXPECT_EQ (after.calls, 0);
    EXPECT_EQ (remover.calls, 2);
}
