/*
 * Tests the widget type registry, a widget's starting state and hover repainting, and the widget
 * factory: automatic ids, service injection before init, placement in parents, parameter binding,
 * id lookups and teardown. Most tests use the fixture, which registers the two test widget types
 * and initialises the factory with the doubles from WidgetTestDoubles.h. Each test then makes
 * widgets through create, createInParent or addWidget and checks findWidget, getNumRecorded and
 * the parameter registry's binding counts. Widgets made without a parent are owned by the test,
 * while nested widgets are expected to be deleted with their container, so the order of deletions
 * matters to the lookup checks.
 */
#include "editor/widgets/WidgetFactory.h"
#include "core/params/UsesParametersRegistry.h"
#include "editor/widgets/WidgetTypeRegistry.h"
#include "tests/editor/widgets/WidgetTestDoubles.h"
#include "tests/toolkit/GuiTestSupport.h"
#include "tests/toolkit/widgets/WidgetTestSupport.h"

#include <gtest/gtest.h>

#include <cstdio>

#include <memory>
#include <string>
#include <vector>

using namespace widgetdoubles;

namespace
{
// Type ids that the fixture registers; they only need to differ from each other and from
// missingType.
constexpr int plainType = 1;
constexpr int serviceType = 2;
// Never registered, so any creation with it must fail.
constexpr int missingType = 99;

/** A factory over test services with the two test widget types registered. */
struct WidgetFactoryTest : ::testing::Test
{
    // Both types go in through registerPlainType, yet the AddWidget test expects ServiceWidget to
    // receive every service, so that wiring is left to the factory rather than to the maker.
    WidgetFactoryTest()
    {
        types.registerPlainType<PlainWidget> (plainType);
        types.registerPlainType<ServiceWidget> (serviceType);
        // Arguments after the null first one: type registry, parameter registry, changer, reader,
        // command handler, core callback, undo handler and action handler;
        // AutomaticIdsStartAt30000AfterInit calls it a second time to restart the id counter.
        factory.init (nullptr, &types, &parameters, &changer, &reader, &commands, &core, &undo, &actions);
    }

    // The services are declared before the factory, and members are destroyed in reverse order, so
    // the factory goes first while everything it points to still exists.
    Reader reader;
    Changer changer;
    Commands commands;
    CoreCallback core;
    Actions actions;
    Undo undo;
    UsesParametersRegistry parameters;
    WidgetTypeRegistry types;
    WidgetFactory factory;
};

// Returns a square PlainWidget whose width and height both equal size, so a test can tell which
// maker built a widget by its width; makeTagged (4) gives a 4 by 4 widget.
std::unique_ptr<Widget> makeTagged (int size)
{
    auto w = std::make_unique<PlainWidget>();
    w->setSize (size, size);
    return w;
}
} // namespace

TEST (WidgetTypeRegistry, PlainMakerWinsAndFirstRegistrationStays)
{
    WidgetTypeRegistry types;
    types.registerType (5, WidgetTypeRegistry::PlainMaker { [] { return makeTagged (1); } });
    types.registerType (5, WidgetTypeRegistry::BoundMaker { [] { return makeTagged (2); } });
    types.registerType (5, WidgetTypeRegistry::PlainMaker { [] { return makeTagged (3); } });
    types.registerType (6, WidgetTypeRegistry::BoundMaker { [] { return makeTagged (4); } });
    types.registerType (6, WidgetTypeRegistry::BoundMaker { [] { return makeTagged (5); } });
    // An empty bound maker and a null plain maker: neither may leave type 7 counted as registered.
    types.registerType (7, WidgetTypeRegistry::BoundMaker {});
    types.registerType (7, WidgetTypeRegistry::PlainMaker { nullptr });

    struct Case
    {
        int type;
        int expectedSize; // 0: nothing made
    };
    // Type 5 keeps its first maker (size 1) despite a later bound and a later plain one; type 6
    // keeps its first bound maker (4, not 5); type 7 had only empty makers and type 8 none, so
    // both make nothing.
    const Case cases[] = { { 5, 1 }, { 6, 4 }, { 7, 0 }, { 8, 0 } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.type);
        const auto w = types.construct (c.type);
        if (c.expectedSize == 0)
        {
            EXPECT_EQ (w, nullptr);
            EXPECT_FALSE (types.isRegistered (c.type));
        }
        else
        {
            ASSERT_NE (w, nullptr);
            EXPECT_EQ (w->getWidth(), c.expectedSize);
            EXPECT_TRUE (types.isRegistered (c.type));
        }
    }
}

// The maker captures made by reference and runs again on every construct call: the first call
// gives width 1, the second width 2, so results are not cached.
TEST (WidgetTypeRegistry, BoundMakerUsesServicesBoundByReference)
{
    int made = 0;
    WidgetTypeRegistry types;
    types.registerType (13, WidgetTypeRegistry::BoundMaker { [&made] {
                            ++made;
                            return makeTagged (made);
                        } });
    EXPECT_EQ (types.construct (13)->getWidth(), 1);
    EXPECT_EQ (types.construct (13)->getWidth(), 2);
}

// A fresh widget has id 0, no editor, no factory and is hidden; the loop then shows that entering
// and leaving it repaints only when setRepaintsOnMouseActivity is on.
TEST (Widget, StartsUnattachedAndDoesNotRepaintOnMouseActivity)
{
    PlainWidget fresh;
    EXPECT_EQ (fresh.getWidgetId(), 0);
    EXPECT_EQ (fresh.getEditor(), nullptr);
    EXPECT_EQ (fresh.getFactory(), nullptr);
    EXPECT_FALSE (fresh.isVisible());

    // Counts paint calls so repaints can be observed directly.
    struct Probe : PlainWidget
    {
        void paint (juce::Graphics&) override { ++paints; }
        int paints = 0;
    };

    // The same hover over a widget that asks for mouse repaints (to show the probe sees them) and
    // over a plain widget.
    for (const bool repaintsOnHover : { true, false })
    {
        SCOPED_TRACE (repaintsOnHover);
        widgettest::TestWindow window (200, 100);
        Probe probe;
        if (repaintsOnHover)
            probe.setRepaintsOnMouseActivity (true);
        probe.setBounds (0, 0, 100, 100);
        window.addAndMakeVisible (probe);
        // Starts the pointer outside the probe, which covers x 0 to 99 of the 200 wide window,
        // then waits for the first paint and pumps further so later counts start from a settled
        // state.
        window.mouse ({ 150, 50 }, widgettest::noButtons);
        ASSERT_TRUE (pumpUntil ([&] { return probe.paints > 0; }));
        pump (200);
        const auto before = probe.paints;
        // Enters the probe and leaves it again; with hover repaints on the count must rise,
        // otherwise it must stay at before after more pumping.
        window.mouse ({ 50, 50 }, widgettest::noButtons);
        window.mouse ({ 150, 50 }, widgettest::noButtons);
        if (repaintsOnHover)
            EXPECT_TRUE (pumpUntil ([&] { return probe.paints > before; }));
        else
        {
            pump (300);
            EXPECT_EQ (probe.paints, before);
        }
    }
}

// Automatic ids count up by one from 30000, and the second init restarts them at 30000.
TEST_F (WidgetFactoryTest, AutomaticIdsStartAt30000AfterInit)
{
    EXPECT_EQ (factory.nextWidgetId(), 30000);
    EXPECT_EQ (factory.nextWidgetId(), 30001);
    EXPECT_EQ (factory.nextWidgetId(), 30002);
    factory.init (nullptr, &types, &parameters, &changer, &reader, &commands, &core, &undo, &actions);
    EXPECT_EQ (factory.nextWidgetId(), 30000);
}

TEST_F (WidgetFactoryTest, AddWidgetInjectsServicesBeforeInitAndKeepsTheSize)
{
    PlainWidget parent;
    parent.setSize (300, 200);
    // Asks for parameter 7 at (12, 34) under parent; init is expected to see the services, id,
    // parameter and position already set but no parent yet, so placing in the parent comes after
    // init.
    auto* w = dynamic_cast<ServiceWidget*> (factory.create (&parent, serviceType, 30000, { 7 }, 12, 34, true));
    ASSERT_NE (w, nullptr);

    EXPECT_EQ (w->initCalls, 1);
    EXPECT_TRUE (w->hadServicesAtInit);
    EXPECT_EQ (w->idAtInit, 30000);
    EXPECT_EQ (w->parameterAtInit, 7);
    EXPECT_EQ (w->positionAtInit, juce::Point<int> (12, 34));
    EXPECT_FALSE (w->hadParentAtInit);

    // The bounds keep the 30 by 16 size that ServiceWidget's constructor set, moved to the
    // requested position.
    EXPECT_EQ (w->getBounds(), juce::Rectangle<int> (12, 34, 30, 16));
    EXPECT_EQ (w->getFactory(), &factory);
    EXPECT_EQ (w->getParameterReader(), &reader);
    EXPECT_EQ (w->getParameterChanger(), &changer);
    EXPECT_EQ (w->getParametersRegistry(), &parameters);
    EXPECT_EQ (w->getUICommandHandler(), &commands);
    EXPECT_EQ (w->getProcessCoreCallback(), &core);
    EXPECT_EQ (w->getActionHandler(), &actions);
    EXPECT_EQ (factory.findWidget (30000), w);
    EXPECT_EQ (w->getParentComponent(), &parent);
    EXPECT_EQ (factory.getUndoHandler(), &undo);
}

TEST_F (WidgetFactoryTest, NewChildGoesInFrontOfItsSiblings)
{
    // Made with a null parent, so owner deletes it; createInParent then finds it by id 20001.
    auto* parent = factory.create (nullptr, plainType, 20001, {}, 0, 0, true);
    std::unique_ptr<Widget> owner (parent);
    // nextWidgetId is evaluated before each call, giving the children the automatic ids 30000 and
    // 30001.
    auto* first = factory.createInParent (20001, plainType, factory.nextWidgetId(), {}, 0, 0, true);
    auto* second = factory.createInParent (20001, plainType, factory.nextWidgetId(), {}, 0, 0, true);
    ASSERT_EQ (parent->getNumChildComponents(), 2);
    EXPECT_EQ (parent->getChildComponent (0), first);
    // Each new child is appended after its siblings, and in JUCE's order a higher child index is
    // drawn in front.
    EXPECT_EQ (parent->getChildComponent (1), second);
}

TEST_F (WidgetFactoryTest, CreateInParentCases)
{
    struct Case
    {
        const char* name;
        int parentId;
        int type;
        bool visible;
        bool made;
        bool inParent;
        bool expectVisible;
    };
    // An unknown parent, including parent id 0 when no widget has id 0, still makes and records
    // the widget but leaves it unparented and hidden even when visible is true; an unregistered
    // type makes and records nothing.
    const Case cases[] = {
        { "registered type, known parent, visible", 20001, plainType, true, true, true, true },
        { "registered type, known parent, hidden", 20001, plainType, false, true, true, false },
        { "unknown parent keeps default visibility", 12345, plainType, true, true, false, false },
        { "parent id 0 without widget 0", 0, serviceType, true, true, false, false },
        { "type not registered", 20001, missingType, true, false, false, false },
        { "type not registered, unknown parent", 4242, missingType, false, false, false, false },
    };

    std::unique_ptr<Widget> parent (factory.create (nullptr, plainType, 20001, {}, 0, 0, true));
    int widgetId = 31000;

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto recordedBefore = factory.getNumRecorded();
        const auto childrenBefore = parent->getNumChildComponents();
        // A fresh id per case, starting at 31001, so one case's lookups never see another's
        // widget.
        ++widgetId;
        auto* w = factory.createInParent (c.parentId, c.type, widgetId, {}, 5, 6, c.visible);
        // Takes ownership of widgets left without a parent so they are deleted at the end of the
        // iteration; parented ones go with parent.
        std::unique_ptr<Widget> orphan (w != nullptr && w->getParentComponent() == nullptr ? w : nullptr);

        EXPECT_EQ (w != nullptr, c.made);
        // The recorded count rises by exactly one when a widget was made, and not at all
        // otherwise.
        EXPECT_EQ (factory.getNumRecorded(), recordedBefore + (c.made ? 1 : 0));
        EXPECT_EQ (parent->getNumChildComponents(), childrenBefore + (c.inParent ? 1 : 0));
        if (w != nullptr)
        {
            EXPECT_EQ (w->getParentComponent() == parent.get(), c.inParent);
            EXPECT_EQ (w->isVisible(), c.expectVisible);
            // The position is applied whether or not a parent was found.
            EXPECT_EQ (w->getPosition(), juce::Point<int> (5, 6));
            EXPECT_EQ (factory.findWidget (widgetId), w);
        }
        else
        {
            EXPECT_EQ (factory.findWidget (widgetId), nullptr);
        }
    }

    // Failed creations used up no automatic id.
    EXPECT_EQ (factory.nextWidgetId(), 30000);
}

// The first index becomes the parameter index, the rest go in order into the further indices with
// duplicates kept, and each occurrence is its own binding in the registry.
TEST_F (WidgetFactoryTest, SetParametersBindsFirstIndexThenFurtherOnesWithDuplicates)
{
    struct Case
    {
        std::vector<int> indices;
        int expectedIndex;
        std::vector<int> expectedFurther;
        int boundTo5;
        int boundTo131;
    };
    // For { 131, 5, 5 }: index 131, further { 5, 5 }, 5 bound twice and 131 once; an empty list
    // leaves the index at -1 and binds nothing.
    const Case cases[] = {
        { { 131, 5, 5 }, 131, { 5, 5 }, 2, 1 },
        { {}, -1, {}, 0, 0 },
        { { 5 }, 5, {}, 1, 0 },
        { { 5, 131, 5, 131 }, 5, { 131, 5, 131 }, 2, 2 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::PrintToString (c.indices));
        {
            // The inner block deletes the widget before getNumIndices is checked.
            std::unique_ptr<Widget> owner (
                factory.create (nullptr, serviceType, factory.nextWidgetId(), c.indices, 0, 0, true));
            auto& w = dynamic_cast<ServiceWidget&> (*owner);
            EXPECT_EQ (w.getParameterIndex(), c.expectedIndex);
            EXPECT_EQ (w.getFurtherIndices(), c.expectedFurther);
            EXPECT_EQ (parameters.getNumBound (5), c.boundTo5);
            EXPECT_EQ (parameters.getNumBound (131), c.boundTo131);

            // A change to 5 reaches the widget once per binding, so with two bindings it records
            // the same pair twice.
            parameters.parameterChanged (5, 0.25f);
            EXPECT_EQ (static_cast<int> (w.changes.size()), c.boundTo5);
            for (const auto& change : w.changes)
                EXPECT_EQ (change, std::make_pair (5, 0.25f));
        }
        // Every binding left with the widget: a later change reaches nothing dead.
        EXPECT_EQ (parameters.getNumIndices(), 0);
        // Sent after the widget is gone, to exercise that no binding still refers to it.
        parameters.parameterChanged (5, 0.5f);
        parameters.parameterChanged (131, 0.5f);
    }
}

TEST_F (WidgetFactoryTest, SetParametersCalledAgainAppendsToFurtherIndices)
{
    ServiceWidget w;
    // Only the UsesParameters part is initialised, directly and without the factory.
    w.UsesParameters::init (&parameters, &changer, &reader);
    w.setParameters ({ 3 });
    // The second call keeps index 3 and appends its whole list, repeat of 3 included, so 3 ends up
    // bound twice.
    w.setParameters ({ 4, 3 });
    EXPECT_EQ (w.getParameterIndex(), 3);
    EXPECT_EQ (w.getFurtherIndices(), (std::vector<int> { 4, 3 }));
    EXPECT_EQ (parameters.getNumBound (3), 2);
}

TEST_F (WidgetFactoryTest, UsesParametersWithoutRegistryBindsLocallyOnly)
{
    ServiceWidget w;
    // Without init there is no registry: the index is stored on the widget but the fixture's
    // registry stays empty.
    w.setParameters ({ 9, 10 });
    EXPECT_EQ (w.getParameterIndex(), 9);
    EXPECT_EQ (parameters.getNumIndices(), 0);
}

TEST_F (WidgetFactoryTest, DuplicateWidgetIdKeepsTheEarlierWidgetFindable)
{
    std::unique_ptr<Widget> parent (factory.create (nullptr, plainType, 20001, {}, 0, 0, true));
    auto* earlier = factory.createInParent (20001, serviceType, 20002, { 1 }, 0, 0, true);
    // The same id 20002 again: the later widget is still made, initialised once and parented, but
    // findWidget keeps returning the earlier one.
    auto* later = factory.createInParent (20001, serviceType, 20002, { 2 }, 0, 0, false);
    ASSERT_NE (later, nullptr);

    // The later one is still wired, initialised and placed.
    EXPECT_EQ (dynamic_cast<ServiceWidget*> (later)->initCalls, 1);
    EXPECT_EQ (later->getParentComponent(), parent.get());
    EXPECT_EQ (later->getWidgetId(), 20002);
    EXPECT_EQ (factory.findWidget (20002), earlier);

    // The later one going must not make the earlier one unfindable.
    delete later;
    // Deleting the later widget must leave the earlier one's entry; only deleting the earlier one
    // clears it.
    EXPECT_EQ (factory.findWidget (20002), earlier);
    delete earlier;
    EXPECT_EQ (factory.findWidget (20002), nullptr);
}

TEST_F (WidgetFactoryTest, DeletingAContainerDeletesItsWidgetsAndTheyLeaveTheIdMap)
{
    int deleted = 0;
    // Type 50 makes CountedWidgets that increment deleted when destroyed.
    types.registerType (50, WidgetTypeRegistry::BoundMaker { [&deleted] {
                            return std::unique_ptr<Widget> (std::make_unique<CountedWidget> (deleted));
                        } });

    // Tree: 20010 holds 20011 and 20012, and 20011 holds 20013 and 20014, which binds parameter
    // 77; five widgets recorded.
    auto* container = factory.create (nullptr, plainType, 20010, {}, 0, 0, true);
    auto* inner = factory.createInParent (20010, plainType, 20011, {}, 0, 0, true);
    factory.createInParent (20010, 50, 20012, {}, 0, 0, true);
    factory.createInParent (20011, 50, 20013, {}, 0, 0, true);
    factory.createInParent (20011, serviceType, 20014, { 77 }, 0, 0, true);
    ASSERT_NE (inner, nullptr);
    EXPECT_EQ (factory.getNumRecorded(), 5);
    EXPECT_EQ (parameters.getNumBound (77), 1);

    // Deleting only the top widget must destroy both counted widgets at their different depths,
    // clear all five ids and release the binding on 77.
    delete container;
    EXPECT_EQ (deleted, 2);
    EXPECT_EQ (factory.getNumRecorded(), 0);
    for (const int id : { 20010, 20011, 20012, 20013, 20014 })
        EXPECT_EQ (factory.findWidget (id), nullptr) << id;
    EXPECT_EQ (parameters.getNumIndices(), 0);
}

TEST_F (WidgetFactoryTest, ChildrenAreDeletedLastFirst)
{
    std::vector<int> order;
    struct Logged : Widget
    {
        // Appends its tag to the shared log when destroyed, recording destruction order.
        Logged (std::vector<int>& logToUse, int tagToUse) : log (logToUse), tag (tagToUse) {}
        ~Logged() override { log.push_back (tag); }
        std::vector<int>& log;
        int tag;
    };

    auto* container = factory.create (nullptr, plainType, 20020, {}, 0, 0, true);
    for (int tag = 1; tag <= 3; ++tag)
        factory.addWidget (container, new Logged (order, tag), factory.nextWidgetId(), {}, 0, 0, true);
    delete container;
    // Children added with tags 1, 2 and 3 are destroyed in reverse: 3, 2, 1.
    EXPECT_EQ (order, (std::vector<int> { 3, 2, 1 }));
}

TEST_F (WidgetFactoryTest, AddWidgetWithoutParentLeavesPlacingToTheCaller)
{
    auto owned = std::make_unique<ServiceWidget>();
    // With a null parent addWidget still wires, initialises and records the widget but leaves it
    // hidden even though visible is true; deleting the widget removes its id.
    auto* w = factory.addWidget (nullptr, owned.get(), 777, { 4 }, 9, 8, true);
    EXPECT_EQ (w, owned.get());
    EXPECT_EQ (w->getParentComponent(), nullptr);
    EXPECT_FALSE (w->isVisible());
    EXPECT_EQ (owned->initCalls, 1);
    EXPECT_EQ (factory.findWidget (777), w);
    owned.reset();
    EXPECT_EQ (factory.findWidget (777), nullptr);
}

TEST_F (WidgetFactoryTest, ReaddingAWidgetUnderANewIdDropsTheOldEntry)
{
    auto owned = std::make_unique<PlainWidget>();
    factory.addWidget (nullptr, owned.get(), 801, {}, 0, 0, true);
    // Adding the same widget under 802 moves its record, so 801 no longer finds it.
    factory.addWidget (nullptr, owned.get(), 802, {}, 0, 0, true);
    EXPECT_EQ (factory.findWidget (801), nullptr);
    EXPECT_EQ (factory.findWidget (802), owned.get());
}

// A factory destroyed while widgets it recorded still exist prints each such widget's address on
// its own line to stdout and clears their factory pointer.
TEST (WidgetFactoryTeardown, ListsWidgetsStillRecordedAndDetachesThem)
{
    WidgetTypeRegistry types;
    types.registerPlainType<PlainWidget> (1);
    auto factory = std::make_unique<WidgetFactory>();
    // Only the type registry is given; every service is null.
    factory->init (nullptr, &types, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);

    std::unique_ptr<Widget> gone (factory->create (nullptr, 1, 1, {}, 0, 0, true));
    std::unique_ptr<Widget> survivor (factory->create (nullptr, 1, 2, {}, 0, 0, true));
    // Deleted before the factory, so only survivor should be listed.
    gone.reset();

    testing::internal::CaptureStdout();
    factory.reset();
    const auto printed = testing::internal::GetCapturedStdout();

    char expected[64];
    // Builds the expected line with the same %p formatting; 64 bytes leaves ample room for one
    // pointer.
    std::snprintf (expected, sizeof (expected), "%p\n", static_cast<const void*> (survivor.get()));
    EXPECT_EQ (printed, std::string (expected));
    EXPECT_EQ (survivor->getFactory(), nullptr);
    survivor.reset(); // must not reach back into the dead factory
}
