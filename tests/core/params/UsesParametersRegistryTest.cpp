/*
 * Tests UsesParametersRegistry, which binds widgets to parameter indices and forwards
 * parameterChanged to the widgets bound to that index. Widget and RebindingWidget push their id
 * onto a shared log on each call, so the log shows dispatch order. The first two tests cover
 * binding order, indices with no widget, and how remove takes one binding per index and drops
 * indices left empty. The parameterised test lets a callback remove or add widgets of the same
 * index in the middle of a dispatch. It checks which widgets that pass still calls and what the
 * next pass sees.
 */
#include "core/params/UsesParametersRegistry.h"
#include "core/params/UsesParameters.h"

#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <string>
#include <vector>

namespace
{
struct Widget : UsesParameters
{
    Widget (int idToUse, std::vector<int>& logToUse) : id (idToUse), log (logToUse) {}
    void parameterChanged (int, float) override { log.push_back (id); }
    int id;
    std::vector<int>& log;
};
} // namespace

TEST (UsesParametersRegistry, ForwardsToWidgetsInOrder)
{
    std::vector<int> log;
    Widget a (1, log), b (2, log);
    UsesParametersRegistry r;
    // b is bound before a, so index 10 dispatches 2 then 1: insertion order, not widget order.
    r.add (10, &b);
    r.add (10, &a);
    r.add (11, &a);
    r.parameterChanged (10, 0.5f);
    EXPECT_EQ (log, (std::vector<int> { 2, 1 }));
    r.parameterChanged (12, 0.5f); // nobody bound
    EXPECT_EQ (log.size(), 2u);
}

TEST (UsesParametersRegistry, RemoveTakesOneEntryPerIndexAndDropsEmptyIndices)
{
    std::vector<int> log;
    Widget a (1, log), b (2, log);
    UsesParametersRegistry r;
    r.add (10, &a);
    r.add (10, &a);
    r.add (11, &a);
    r.add (12, &b);
    // a is bound twice to 10 and once to 11. One remove takes one binding from each index, leaving
    // 10 with one and 11 empty. Index 11 is dropped, leaving indices 10 and 12.
    r.remove (&a);
    EXPECT_EQ (r.getNumBound (10), 1);
    EXPECT_EQ (r.getNumBound (11), 0);
    EXPECT_EQ (r.getNumIndices(), 2);
    // The second remove takes a's last binding on 10, so only index 12 is left.
    r.remove (&a);
    EXPECT_EQ (r.getNumIndices(), 1);
    r.parameterChanged (12, 1.0f);
    EXPECT_EQ (log, (std::vector<int> { 2 }));
}

namespace
{
/** A widget whose change callback rebinds widgets, as a page rebuilding its controls does. */
struct RebindingWidget : UsesParameters
{
    RebindingWidget (int idToUse, std::vector<int>& logToUse) : id (idToUse), log (logToUse) {}
    void parameterChanged (int, float) override
    {
        log.push_back (id);
        if (onChange)
        {
            // Works on a copy, so clearing onChange does not destroy the callable while it runs,
            // and a nested notification finds no action to run again.
            auto action = onChange;
            onChange = nullptr; // once only
            action();
        }
    }
    int id;
    std::vector<int>& log;
    std::function<void()> onChange;
};

struct RebindCase
{
    const char* name;
    // Widgets 0, 1 and 2 are bound to index 7 in that order; widget 3 exists but is unbound.
    // The action runs inside the callback of widget `actor`.
    int actor;
    // Runs inside the actor's callback, with the registry and all four widgets.
    std::function<void (UsesParametersRegistry&, std::vector<RebindingWidget>&)> action;
    // Widget ids in the order they were called during the first notification.
    std::vector<int> expectedCalls;
    // Number of bindings on index 7 after that notification. It is also the call count of the next
    // pass.
    int expectedBoundAfter;
};

// Lets gtest print a failing case by its name instead of its raw bytes.
void PrintTo (const RebindCase& c, std::ostream* os) { *os << c.name; }

class UsesParametersRegistryRebindTest : public ::testing::TestWithParam<RebindCase>
{};
} // namespace

TEST_P (UsesParametersRegistryRebindTest, CallbackMayUnbindAndBindWidgetsOfTheSameParameter)
{
    const auto& c = GetParam();
    std::vector<int> log;
    std::vector<RebindingWidget> w;
    // Reserving first means the four emplace_back calls never reallocate, so the widget addresses
    // given to the registry stay valid.
    w.reserve (4);
    for (int i = 0; i < 4; ++i)
        w.emplace_back (i, log);

    UsesParametersRegistry r;
    for (int i = 0; i < 3; ++i)
        r.add (7, &w[static_cast<size_t> (i)]);
    // Captures by reference. The registry, widgets and parameter all outlive the notifications
    // below.
    w[static_cast<size_t> (c.actor)].onChange = [&r, &w, &c] { c.action (r, w); };

    r.parameterChanged (7, 0.25f);
    EXPECT_EQ (log, c.expectedCalls);
    EXPECT_EQ (r.getNumBound (7), c.expectedBoundAfter);

    // The next notification sees the list as the callback left it.
    log.clear();
    r.parameterChanged (7, 0.5f);
    EXPECT_EQ (static_cast<int> (log.size()), c.expectedBoundAfter);
}

// Outcomes of the cases: a widget that removes itself is still followed by the rest (0, 1, 2). A
// removed widget that has not been called yet is skipped ({0, 1}). Widgets added during the pass
// are not called in that pass, but they count afterwards: PageRebuilt leaves 1 binding and
// LastBindsMore leaves 3 + 40 = 43.
INSTANTIATE_TEST_SUITE_P (
    Cases, UsesParametersRegistryRebindTest,
    ::testing::Values (
        RebindCase { "FirstUnbindsItself", 0, [] (auto& r, auto& w) { r.remove (&w[0]); }, { 0, 1, 2 }, 2 },
        RebindCase { "MiddleUnbindsItself", 1, [] (auto& r, auto& w) { r.remove (&w[1]); }, { 0, 1, 2 }, 2 },
        RebindCase { "FirstUnbindsALaterOne", 0, [] (auto& r, auto& w) { r.remove (&w[2]); }, { 0, 1 }, 2 },
        RebindCase { "FirstUnbindsEveryone",
                     0,
                     [] (auto& r, auto& w) {
                         // Removes all three widgets while widget 0's call is running, so neither
                         // 1 nor 2 is called.
                         for (int i = 0; i < 3; ++i)
                             r.remove (&w[static_cast<size_t> (i)]);
                     },
                     { 0 },
                     0 },
        RebindCase { "PageRebuiltWithANewWidget",
                     1,
                     [] (auto& r, auto& w) {
                         // Widget 1 clears the page after 0 and 1 have run. Widget 2 is then
                         // skipped.
                         for (int i = 0; i < 3; ++i)
                             r.remove (&w[static_cast<size_t> (i)]);
                         // The new binding is not reached in this pass. It is the only one the
                         // next pass calls.
                         r.add (7, &w[3]);
                     },
                     { 0, 1 },
                     1 },
        RebindCase { "LastBindsMore",
                     2,
                     [] (auto& r, auto& w) {
                         for (int i = 0; i < 40; ++i) // enough to make the list grow
                             r.add (7, &w[3]);
                     },
                     { 0, 1, 2 },
                     43 }),
    [] (const ::testing::TestParamInfo<RebindCase>& param) { return std::string (param.param.name); });
