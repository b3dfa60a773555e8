/*
 * Tests ListenerVector's rules for changes made during a notification: removing, adding, nested
 * calls, duplicates, a listener that throws, and a list deleted by its own listener. Probe writes
 * its name and the value into a shared log and then runs an optional action, which is how each
 * case changes the list in the middle of a pass. The log of each pass and the list's size
 * afterwards show which entries were called and when the removed ones were compacted away.
 */
#include "toolkit/widgets/ListenerVector.h"
#include "toolkit/widgets/Block.h"

#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

namespace
{
// A listener that logs name + value and can run an action that changes the list mid-call.
struct Probe
{
    std::string name;
    std::vector<std::string>* log;
    std::function<void()> action;

    void changed (int value)
    {
        log->push_back (name + std::to_string (value));

        // A copy, so that an action may replace itself while it runs.
        if (auto act = action)
            act();
    }
};
} // namespace

TEST (ListenerVector, ChangesDuringANotificationFollowTheRules)
{
    // setUp installs the actions; firstPass and secondPass are the expected logs of calls with 1
    // and 2, and sizeAfter is the size after the first pass.
    struct Case
    {
        const char* name;
        std::function<void (ListenerVector<Probe>&, Probe&, Probe&, Probe&)> setUp;
        std::vector<std::string> firstPass, secondPass;
        std::size_t sizeAfter;
    };

    const std::vector<Case> cases {
        { "a listener removing itself is not called again and its entry goes",
          [] (auto& list, auto& a, auto&, auto&) { a.action = [&] { list.remove (&a); }; },
          { "a1", "b1", "c1" },
          { "b2", "c2" },
          2 },
        { "removing a listener not yet called prevents its call",
          [] (auto& list, auto& a, auto&, auto& c) { a.action = [&] { list.remove (&c); }; },
          { "a1", "b1" },
          { "a2", "b2" },
          2 },
        { "a listener added during a notification is first called by the next one",
          [] (auto& list, auto& a, auto&, auto& c) {
              // Removes c before c's turn and adds it again, so the new entry waits for the next
              // pass; clearing the action keeps the second pass from doing this again.
              a.action = [&] {
                  list.remove (&c);
                  list.add (&c);
                  a.action = nullptr;
              };
          },
          { "a1", "b1" },
          { "a2", "b2", "c2" },
          3 },
        { "a nested notification sees the same entries and compaction waits for the outer pass",
          [] (auto& list, auto& a, auto& b, auto&) {
              // Inside b's call, a is removed and a nested pass runs with 9: it calls b and c but
              // skips a. The outer pass then resumes with c1, and the size drops to 2 only after
              // it ends.
              b.action = [&] {
                  b.action = nullptr;
                  list.remove (&a);
                  list.call (&Probe::changed, 9);
              };
          },
          { "a1", "b1", "b9", "c9", "c1" },
          { "b2", "c2" },
          2 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        std::vector<std::string> log;
        // Named third so it does not shadow the loop's Case variable c.
        Probe a { "a", &log, {} }, b { "b", &log, {} }, third { "c", &log, {} };
        ListenerVector<Probe> list;
        list.add (&a);
        list.add (&b);
        list.add (&third);
        c.setUp (list, a, b, third);

        list.call (&Probe::changed, 1);
        EXPECT_EQ (log, c.firstPass);
        EXPECT_EQ (list.size(), c.sizeAfter);

        log.clear();
        list.call (&Probe::changed, 2);
        EXPECT_EQ (log, c.secondPass);
    }
}

TEST (ListenerVector, DuplicatesAreCalledTwiceAndRemovedTogether)
{
    std::vector<std::string> log;
    Probe a { "a", &log, {} };
    ListenerVector<Probe> list;
    list.add (&a);
    // The same listener added twice is called twice per pass.
    list.add (&a);
    list.call (&Probe::changed, 1);
    EXPECT_EQ (log, (std::vector<std::string> { "a1", "a1" }));

    // One remove drops both entries; a second remove is a no-op.
    list.remove (&a);
    EXPECT_TRUE (list.isEmpty());
    list.remove (&a);
    EXPECT_TRUE (list.isEmpty());
}

TEST (ListenerVector, AThrowingListenerLeavesTheListUsable)
{
    std::vector<std::string> log;
    ListenerVector<Probe> list;
    Probe a { "a", &log, {} }, b { "b", &log, {} };
    // Removes b during the pass, then throws out of call.
    a.action = [&] {
        list.remove (&b);
        throw std::runtime_error ("listener failed");
    };
    list.add (&a);
    list.add (&b);

    EXPECT_THROW (list.call (&Probe::changed, 1), std::runtime_error);

    // The pass ended, so the nulled entry was compacted and removal is immediate again.
    EXPECT_EQ (list.size(), 1u);
    a.action = nullptr;
    log.clear();
    list.call (&Probe::changed, 2);
    EXPECT_EQ (log, (std::vector<std::string> { "a2" }));
}

// The first listener deletes the list; call must stop without calling b or touching the freed
// list.
TEST (ListenerVector, AListDeletedByItsListenerStopsTheNotification)
{
    std::vector<std::string> log;
    auto list = std::make_unique<ListenerVector<Probe>>();
    Probe a { "a", &log, {} }, b { "b", &log, {} };
    a.action = [&] { list.reset(); };
    list->add (&a);
    list->add (&b);

    list->call (&Probe::changed, 1);
    EXPECT_EQ (log, (std::vector<std::string> { "a1" }));
    EXPECT_EQ (list, nullptr);
}

// A Block is opaque only when its colour has full alpha; a translucent one takes no clicks itself,
// so hit-testing finds the component behind it.
TEST (Block, OpacityAndClicksFollowTheColour)
{
    components::Block solid (juce::Colour (0xff102030)), glass (juce::Colour (0x80102030));
    EXPECT_TRUE (solid.isOpaque());
    EXPECT_FALSE (glass.isOpaque());

    bool self = true, children = false;
    glass.getInterceptsMouseClicks (self, children);
    EXPECT_FALSE (self);
    EXPECT_TRUE (children);

    juce::Component behind;
    behind.setBounds (0, 0, 50, 50);
    behind.setVisible (true);
    glass.setBounds (0, 0, 50, 50);
    behind.addAndMakeVisible (glass);
    EXPECT_EQ (behind.getComponentAt (10, 10), &behind);

    glass.setSize (4, 4);
    juce::Image image (juce::Image::ARGB, 4, 4, true);
    juce::Graphics g (image);
    solid.setSize (4, 4);
    // Painting the solid block fills it with its colour exactly.
    solid.paintEntireComponent (g, false);
    EXPECT_EQ (image.getPixelAt (2, 2).getARGB(), 0xff102030u);
}
