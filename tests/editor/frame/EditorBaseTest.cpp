/*
 * Checks EditorBase through the TestEditor helper over a fresh PluginCore per test. It covers the
 * 862x645 design size at scale 1, UI scales clamped to 0.5–4 and derived back from the width, and
 * the scale saved under a plug-in or stand-alone key. It also covers overlay pages, the tooltip
 * window shared by all editors, the frame timer that delivers parameter broadcasts, widgets made
 * by type id, and open/close logging. The fixture wipes stored settings before each test so that a
 * scale saved when an earlier editor closed is not restored. Tests that need timers or painting
 * drive the message loop with pump and pumpUntil and then check state.
 */
#include "core/params/UsesParameters.h"
#include "core/params/UsesParametersRegistry.h"
#include "core/util/AsyncBroadcaster.h"
#include "editor/frame/EditorUnits.h"
#include "editor/widgets/Widget.h"
#include "editor/widgets/WidgetFactory.h"
#include "storage/log/InstanceLog.h"
#include "storage/log/LogFile.h"
#include "tests/editor/frame/EditorTestSupport.h"
#include "tests/toolkit/GuiTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <limits>
#include <memory>
#include <thread>

using namespace editortest;

namespace
{
struct EditorBaseTest : ::testing::Test
{
    void SetUp() override
    {
        // Each editor saves its scale when it closes, so without removing these keys a test would
        // open at whatever scale the previous test left behind.
        core = makeProcessor();
        ASSERT_NE (core, nullptr);
        settingsOf (*core).removeValue (EditorBase::uiScaleKey);
        settingsOf (*core).removeValue (EditorBase::appUiScaleKey);
        settingsOf (*core).removeValue (EditorBase::gfxEngineKey);
    }

    // Editors are locals of the test bodies and are gone by now, so the core they refer to is
    // released last.
    void TearDown() override { core.reset(); }

    // The content is scaled by an affine transform, not resized; mat00 is its horizontal factor,
    // which equals the UI scale because the scaling is uniform.
    float contentScale (EditorBase& e) { return e.getContent().getTransform().mat00; }

    std::unique_ptr<PluginCore> core;
};

/** A continuous parameter, so that any value sticks as set. */
int findContinuousParameter (PluginCore& core)
{
    // Requires more than 1000 steps so a set value is not snapped to a coarse step, and skips
    // locked parameters; returns -1 when none qualifies, which the tests turn into a failed
    // assertion.
    for (int i = 0; i < core.getNumParameters(); ++i)
        if (core.getNumSteps (i) > 1000 && ! core.isLocked (i))
            return i;
    return -1;
}
} // namespace

TEST_F (EditorBaseTest, OpensAtTheDesignSizeAtScaleOne)
{
    TestEditor editor (*core);
    // 862x645 is the design size; every size below is a multiple of it.
    EXPECT_EQ (editor.getWidth(), 862);
    EXPECT_EQ (editor.getHeight(), 645);
    EXPECT_DOUBLE_EQ (editor.getUiScale(), 1.0);
    EXPECT_FLOAT_EQ (contentScale (editor), 1.0f);
    EXPECT_EQ (editor.getContent().getBounds(), juce::Rectangle<int> (0, 0, 862, 645));
    EXPECT_EQ (editor.getContent().getShown(), &editor.getBody());
    EXPECT_EQ (editor.getBody().getBounds(), juce::Rectangle<int> (0, 0, 862, 645));
    EXPECT_TRUE (editor.isOpaque());
    EXPECT_TRUE (editor.getWantsKeyboardFocus());

    // The editor reaches the core through its interfaces only.
    EXPECT_EQ (&editor.getParameterReader(), static_cast<ParameterReader*> (core.get()));
    EXPECT_EQ (&editor.getParameterChanger(), static_cast<ParameterChanger*> (core.get()));
    EXPECT_EQ (&editor.getUndoHandler(), static_cast<UndoHandler*> (core.get()));
    EXPECT_EQ (&editor.getActionHandler(), static_cast<ActionHandler*> (core.get()));
    EXPECT_EQ (&editor.getPresetLoader(), static_cast<PresetLoader*> (core.get()));
    EXPECT_EQ (&editor.getDocumentState(), &core->getDocumentState());
    EXPECT_EQ (&editor.getShortcuts(), &core->getShortcuts());
    EXPECT_EQ (editor.getInstanceLog(), &core->getInstanceLog());
    auto& factory = editor.getWidgetFactory();
    EXPECT_EQ (factory.getEditor(), &editor);
    EXPECT_EQ (factory.getUICommandHandler(), static_cast<UICommandHandler*> (core.get()));
    EXPECT_EQ (factory.getProcessCoreCallback(), static_cast<ProcessCoreCallback*> (core.get()));
    EXPECT_EQ (factory.getUndoHandler(), static_cast<UndoHandler*> (core.get()));
    EXPECT_EQ (factory.getParametersRegistry(), &editor.getParametersRegistry());
    EXPECT_EQ (factory.getTypeRegistry(), &editor.getTypeRegistry());
    // Automatic widget ids start at 30000; the widget test below gets 30000 and then 30001 for two
    // widgets of its own editor.
    EXPECT_EQ (factory.nextWidgetId(), 30000);

    // The limits are the scale range applied to the design size: 0.5 gives 431x322 (645/2 = 322.5
    // truncated), 4 gives 3448x2580, and the aspect ratio stays at the design's.
    auto& c = editor.getConstrainer();
    EXPECT_EQ (c.getMinimumWidth(), 431);
    EXPECT_EQ (c.getMinimumHeight(), 322);
    EXPECT_EQ (c.getMaximumWidth(), 3448);
    EXPECT_EQ (c.getMaximumHeight(), 2580);
    EXPECT_DOUBLE_EQ (c.getFixedAspectRatio(), 862.0 / 645.0);
}

TEST_F (EditorBaseTest, EveryMenuScaleSizesTheEditorAndIsSaved)
{
    TestEditor editor (*core);

    // Steps 0 to 15 cover the scales 0.5, 0.6 and so on up to 2.0.
    for (int step = 0; step <= 15; ++step)
    {
        const auto s = 0.5 + 0.1 * step;
        SCOPED_TRACE (s);
        editor.setUiScale (s);

        // The width is truncated, so the scale read back is width/862 rather than s: for s = 0.7
        // the width is 603 (603.4 truncated) and the scale 603/862 = 0.69954, which is why the
        // check below allows 1/862.
        const auto width = static_cast<int> (s * 862);
        EXPECT_EQ (editor.getWidth(), width);
        EXPECT_EQ (editor.getHeight(), static_cast<int> (s * 645));
        // resized derived the scale again from the width.
        EXPECT_DOUBLE_EQ (editor.getUiScale(), std::max (0.5, width / 862.0));
        EXPECT_NEAR (editor.getUiScale(), s, 1.0 / 862.0);
        EXPECT_FLOAT_EQ (contentScale (editor), static_cast<float> (editor.getUiScale()));
        // The scale is written to the settings while the editor is still open, not only when it
        // closes.
        EXPECT_DOUBLE_EQ (settingsOf (*core).getDoubleValue (EditorBase::uiScaleKey), editor.getUiScale());
        // The content keeps its design size; only its transform changes.
        EXPECT_EQ (editor.getContent().getBounds(), juce::Rectangle<int> (0, 0, 862, 645));
    }
}

TEST_F (EditorBaseTest, ScalesOutsideTheRangeAreClampedButSizeTheEditorAsAsked)
{
    struct Case
    {
        double requested;
        int width, height;
        double scale;
    };
    // The size follows the request within limits, but the stored scale is clamped: 5.0 gives 5 x
    // 862 = 4310 wide at scale 4, and 0.25 gives 215x161 (215.5 and 161.25 truncated) at scale
    // 0.5. The size stops at 8x the design (6896x5160 for 1e9) and at the 0.25 result below it.
    const Case cases[] = {
        { 5.0, 4310, 3225, 4.0 },
        { 0.25, 215, 161, 0.5 },
        { 4.0, 3448, 2580, 4.0 },
        { 0.5, 431, 322, 0.5 },
        // No positive number: as if 1 was asked for.
        { 0.0, 862, 645, 1.0 },
        { -3.0, 862, 645, 1.0 },
        { std::numeric_limits<double>::quiet_NaN(), 862, 645, 1.0 },
        { std::numeric_limits<double>::infinity(), 862, 645, 1.0 },
        // Absurd requests do not make windows no screen can hold.
        { 1.0e9, 6896, 5160, 4.0 },
        { 1.0e-9, 215, 161, 0.5 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.requested);
        TestEditor editor (*core);
        // Starting from 1.5 makes even the cases that end at scale 1 go through a real resize, so
        // an unchanged size cannot pass by accident.
        editor.setUiScale (1.5); // so that every case changes the size
        editor.setUiScale (c.requested);
        EXPECT_EQ (editor.getWidth(), c.width);
        EXPECT_EQ (editor.getHeight(), c.height);
        EXPECT_DOUBLE_EQ (editor.getUiScale(), c.scale);
        EXPECT_FLOAT_EQ (contentScale (editor), static_cast<float> (c.scale));
        EXPECT_DOUBLE_EQ (settingsOf (*core).getDoubleValue (EditorBase::uiScaleKey), c.scale);
    }
}

TEST_F (EditorBaseTest, ResizingDerivesTheScaleFromTheWidthAlone)
{
    struct Case
    {
        int width, height;
        double scale;
    };
    // The height is ignored: 1724x10 still gives 2.0 and 862x3000 gives 1.0. Widths below 431
    // clamp to 0.5 (300/862 = 0.348, and 0x0); widths above 3448 clamp to 4 (4000/862 = 4.64).
    const Case cases[] = { { 862, 645, 1.0 }, { 300, 645, 0.5 },  { 4000, 645, 4.0 },
                           { 862, 100, 1.0 }, { 862, 3000, 1.0 }, { 1724, 10, 2.0 },
                           { 431, 322, 0.5 }, { 1293, 967, 1.5 }, { 0, 0, 0.5 } };

    TestEditor editor (*core);
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.width) + "x" + juce::String (c.height));
        editor.setSize (c.width, c.height);
        EXPECT_DOUBLE_EQ (editor.getUiScale(), c.scale);
        EXPECT_FLOAT_EQ (contentScale (editor), static_cast<float> (c.scale));
        EXPECT_DOUBLE_EQ (settingsOf (*core).getDoubleValue (EditorBase::uiScaleKey), c.scale);
    }
}

TEST_F (EditorBaseTest, StoredScaleIsRestoredUnderTheKeyOfTheDeliverable)
{
    struct Case
    {
        bool standalone;
        const char* stored; // null: key absent
        int width, height;
        double scale;
    };
    // Anything that is not a positive number in range falls back to 1, including "0", "nan", "inf"
    // and "1e400". Values out of range clamp as in setUiScale, so "5" opens at 4310x3225 with
    // scale 4.
    const Case cases[] = {
        { false, "1.5", 1293, 967, 1.5 }, { false, "2", 1724, 1290, 2.0 },    { false, "0.25", 215, 161, 0.5 },
        { false, "5", 4310, 3225, 4.0 },  { false, nullptr, 862, 645, 1.0 },  { false, "garbage", 862, 645, 1.0 },
        { false, "", 862, 645, 1.0 },     { false, "0", 862, 645, 1.0 },      { false, "-1.5", 862, 645, 1.0 },
        { false, "nan", 862, 645, 1.0 },  { false, "inf", 862, 645, 1.0 },    { false, "1e400", 862, 645, 1.0 },
        { true, "1.5", 1293, 967, 1.5 },  { true, "garbage", 862, 645, 1.0 }, { true, nullptr, 862, 645, 1.0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.standalone ? "stand-alone " : "plug-in ") + (c.stored ? c.stored : "(absent)"));
        auto processor = makeProcessor (c.standalone);
        ASSERT_NE (processor, nullptr);
        auto& settings = settingsOf (*processor);
        // A plug-in reads and writes uiScaleKey, and the stand-alone app reads and writes
        // appUiScaleKey.
        const auto* key = c.standalone ? EditorBase::appUiScaleKey : EditorBase::uiScaleKey;
        const auto* otherKey = c.standalone ? EditorBase::uiScaleKey : EditorBase::appUiScaleKey;
        // The other key is removed so the check after closing can show that nothing was written
        // there.
        settings.removeValue (otherKey);
        if (c.stored != nullptr)
            settings.setValue (key, juce::String (c.stored));
        else
            settings.removeValue (key);

        {
            TestEditor editor (*processor);
            EXPECT_STREQ (editor.getUiScaleKey(), key);
            EXPECT_EQ (editor.getWidth(), c.width);
            EXPECT_EQ (editor.getHeight(), c.height);
            EXPECT_DOUBLE_EQ (editor.getUiScale(), c.scale);
            // Opening writes the sanitized scale back: a stored "5" or "garbage" reads back as 4
            // or 1 right away.
            EXPECT_DOUBLE_EQ (settings.getDoubleValue (key), c.scale);
            // 1.2 gives width 1034 (1034.4 truncated), hence scale 1034/862 = 1.19954 and the
            // tolerance below.
            editor.setUiScale (1.2);
        }

        // Closing saved the last scale under the deliverable's key only.
        EXPECT_NEAR (settings.getDoubleValue (key), 1.2, 1.0 / 862.0);
        EXPECT_FALSE (settings.containsKey (otherKey));
    }
}

TEST_F (EditorBaseTest, WithoutRestoreTheScaleIsOneAndTheEditorUnsized)
{
    // The false argument skips restoring the stored scale, leaving scale 1 and no size.
    // applyUiScaleTransform still sets the content's transform from that scale.
    TestEditor editor (*core, false);
    EXPECT_DOUBLE_EQ (editor.getUiScale(), 1.0);
    EXPECT_EQ (editor.getWidth(), 0);
    editor.applyUiScaleTransform();
    EXPECT_FLOAT_EQ (contentScale (editor), 1.0f);
}

TEST_F (EditorBaseTest, OverlayPageReplacesTheBodyUntilClosed)
{
    TestEditor editor (*core);
    auto& content = editor.getContent();

    editor.closeOverlay(); // body shown: nothing changes
    EXPECT_EQ (content.getShown(), &editor.getBody());
    EXPECT_EQ (content.getNumChildComponents(), 1);

    // The content holds the page by shared_ptr; the weak_ptr shows when that reference is dropped.
    auto page = std::make_shared<juce::Component>();
    std::weak_ptr<juce::Component> watch = page;
    editor.showOverlay (page);
    EXPECT_EQ (content.getShown(), page.get());
    EXPECT_EQ (page->getParentComponent(), &content);
    EXPECT_TRUE (page->isVisible());
    EXPECT_EQ (page->getBounds(), content.getLocalBounds());
    // The body is taken out of the content while an overlay shows, so the content holds a single
    // child.
    EXPECT_EQ (editor.getBody().getParentComponent(), nullptr);

    editor.showOverlay (page); // already shown: nothing changes
    EXPECT_EQ (content.getShown(), page.get());
    EXPECT_EQ (content.getNumChildComponents(), 1);

    auto second = std::make_shared<juce::Component>();
    editor.showOverlay (second);
    EXPECT_EQ (content.getShown(), second.get());
    // Replacing an overlay removes the earlier page from the content.
    EXPECT_EQ (page->getParentComponent(), nullptr);
    EXPECT_EQ (content.getNumChildComponents(), 1);

    page.reset();
    EXPECT_TRUE (watch.expired()); // the content let go of the first page

    std::weak_ptr<juce::Component> watchSecond = second;
    second.reset();
    EXPECT_FALSE (watchSecond.expired()); // shown: the content keeps it alive

    // The core closes overlays through the interface it knows.
    auto* host = dynamic_cast<OverlayHost*> (static_cast<juce::AudioProcessorEditor*> (&editor));
    ASSERT_NE (host, nullptr);
    host->closeOverlay();
    // Closing drops the content's last reference, so the second page is destroyed here, and the
    // body comes back visible.
    EXPECT_TRUE (watchSecond.expired());
    EXPECT_EQ (content.getShown(), &editor.getBody());
    EXPECT_EQ (editor.getBody().getParentComponent(), &content);
    EXPECT_TRUE (editor.getBody().isVisible());
}

TEST_F (EditorBaseTest, CommandsGoToTheProduct)
{
    TestEditor editor (*core);
    // TestEditor records the command and accepts it; vetoQuit returns false, so quitting is not
    // held back.
    EXPECT_TRUE (editor.handleCommand (4711, 0));
    EXPECT_EQ (editor.commands, std::vector<int> { 4711 });
    EXPECT_FALSE (editor.vetoQuit());
}

TEST_F (EditorBaseTest, FindParameterAsksTheCore)
{
    TestEditor editor (*core);
    for (int i = 0; i < core->getNumParameters(); ++i)
    {
        const auto address = core->getParameterAddress (i);
        const auto found = editor.findParameter (address);
        EXPECT_EQ (found, core->findParameter (address));
    }
    // An address that matches no parameter yields -1.
    EXPECT_EQ (editor.findParameter ({ 12345, 6789 }), -1);
}

TEST_F (EditorBaseTest, TooltipWindowIsSharedByAllEditorsAndGoesWithTheLast)
{
    // The window is static and counted by live editors. It must be absent here, so no editor from
    // an earlier test may still exist.
    ASSERT_EQ (EditorBase::getSharedTooltipWindow(), nullptr);
    auto second = makeProcessor();

    auto a = std::make_unique<TestEditor> (*core);
    auto* shared = EditorBase::getSharedTooltipWindow();
    ASSERT_NE (shared, nullptr);
    EXPECT_EQ (EditorBase::getSharedTooltipUsers(), 1);
    // It has no parent, so it is not a child of either editor and deleting one editor does not
    // take it along.
    EXPECT_EQ (shared->getParentComponent(), nullptr);

    auto b = std::make_unique<TestEditor> (*second);
    EXPECT_EQ (EditorBase::getSharedTooltipWindow(), shared);
    EXPECT_EQ (EditorBase::getSharedTooltipUsers(), 2);

    a.reset();
    EXPECT_EQ (EditorBase::getSharedTooltipWindow(), shared);
    EXPECT_EQ (EditorBase::getSharedTooltipUsers(), 1);

    juce::Component::SafePointer<juce::Component> watch (shared);
    b.reset();
    EXPECT_EQ (EditorBase::getSharedTooltipWindow(), nullptr);
    EXPECT_EQ (EditorBase::getSharedTooltipUsers(), 0);
    // The SafePointer shows the window was deleted with its last user, not merely forgotten; the
    // next editor makes a new one.
    EXPECT_EQ (watch.getComponent(), nullptr);

    TestEditor third (*core);
    EXPECT_NE (EditorBase::getSharedTooltipWindow(), nullptr);
    EXPECT_EQ (EditorBase::getSharedTooltipUsers(), 1);
}

TEST_F (EditorBaseTest, FirstFrameTickDeliversAPendingParameterBroadcast)
{
    const auto index = findContinuousParameter (*core);
    ASSERT_GE (index, 0);

    // Only the frame tick may deliver: the broadcaster's own timer is held.
    auto& broadcaster = core->getParameterBroadcaster();
    broadcaster.stopTimer();

    TestEditor editor (*core);
    // The first tick waits firstFrameDelayMs; after it the timer runs at frameIntervalMs, as
    // checked below.
    EXPECT_EQ (editor.getTimerInterval(), EditorBase::firstFrameDelayMs);

    // The new value lies on the other side of 0.5 from the current one, so it is a real change and
    // the broadcaster has something pending.
    const auto value = core->getValue (index) < 0.5f ? 0.8f : 0.2f;
    core->setValueNotifyingHost (index, value);
    ASSERT_TRUE (broadcaster.isPending());

    ASSERT_TRUE (pumpUntil ([&] { return editor.frameTicks >= 1; }));
    EXPECT_TRUE (editor.broadcastDeliveredByTick);
    // A count of 1 shows the pending change went out with the very first tick, which also
    // refreshed the editor once.
    EXPECT_EQ (editor.tickOfFirstBroadcast, 1);
    EXPECT_FALSE (broadcaster.isPending());
    ASSERT_FALSE (editor.parameterChanges.empty());
    EXPECT_EQ (editor.parameterChanges.front().first, index);
    EXPECT_NEAR (editor.parameterChanges.front().second, value, 1.0e-6);
    EXPECT_EQ (editor.refreshes, 1);
    EXPECT_EQ (editor.getTimerInterval(), EditorBase::frameIntervalMs);

    // A tick without a change polls nothing.
    const auto ticks = editor.frameTicks;
    ASSERT_TRUE (pumpUntil ([&] { return editor.frameTicks >= ticks + 3; }));
    EXPECT_EQ (editor.parameterBroadcasts, 1);
    EXPECT_EQ (editor.refreshes, 1);

    // Restarts the broadcaster's timer, which was stopped above, at 30.
    broadcaster.startTimer (30);
}

TEST_F (EditorBaseTest, DocumentChangesRefreshAndTellTheProduct)
{
    const auto index = findContinuousParameter (*core);
    ASSERT_GE (index, 0);
    core->getParameterBroadcaster().stopTimer();

    TestEditor editor (*core);
    editor.stopFrameTimer(); // only the document may deliver here
    const auto defaultValue = core->getDefaultValue (index);
    core->setValueNotifyingHost (index, defaultValue < 0.5f ? 0.9f : 0.1f);
    // With both timers stopped, the pending change stays undelivered however long the loop runs.
    pump (100);
    EXPECT_TRUE (editor.parameterChanges.empty());
    // Calling the broadcaster's timer callback directly delivers exactly the one pending change.
    // The list is then cleared so that what follows counts only the reset's effects.
    core->getParameterBroadcaster().timerCallback(); // delivered by hand
    ASSERT_EQ (editor.parameterChanges.size(), 1u);
    editor.parameterChanges.clear();
    const auto refreshesBefore = editor.refreshes;

    // The load polls first: the widgets show the new values before the product hears of the
    // document.
    core->resetToDefaultState();
    // No pump ran since the reset, so the delivery and the document notification both happened
    // inside resetToDefaultState.
    EXPECT_GE (editor.documentChanges, 1);
    const auto found = std::find_if (editor.parameterChanges.begin(), editor.parameterChanges.end(),
                                     [index] (const auto& change) { return change.first == index; });
    ASSERT_NE (found, editor.parameterChanges.end());
    EXPECT_NEAR (found->second, defaultValue, 1.0e-6);
    EXPECT_GT (editor.refreshes, refreshesBefore);

    core->getParameterBroadcaster().startTimer (30);
}

TEST_F (EditorBaseTest, OpeningAndClosingAreLogged)
{
    const auto log = logging::getDefaultLogFile();
    // The log file is shared across runs, so only text appended after this length is searched.
    const auto before = log.loadFileAsString().length();
    {
        TestEditor editor (*core);
    }
    const auto added = log.loadFileAsString().substring (before);
    // Both lines carry the instance's tag, and the closing line must come after the opening one.
    const auto tag = core->getInstanceLog().getTag();
    const auto opened = added.indexOf (tag + " Creating UI");
    const auto closed = added.indexOf (tag + " Closing UI");
    EXPECT_GE (opened, 0) << added;
    EXPECT_GT (closed, opened) << added;
}

TEST_F (EditorBaseTest, StoppedFrameTimerTicksNoMore)
{
    TestEditor editor (*core);
    // Two ticks first, so the timer is known to be running before it is stopped.
    ASSERT_TRUE (pumpUntil ([&] { return editor.frameTicks >= 2; }));
    editor.stopFrameTimer();
    const auto ticks = editor.frameTicks;
    // Pumping for a while would add ticks if the timer still ran.
    pump (150);
    EXPECT_EQ (editor.frameTicks, ticks);
    EXPECT_FALSE (editor.isTimerRunning());
}

namespace
{
/** A widget that shows its parameter: repaints when the value it shows changed. */
struct BoundWidget : Widget, UsesParameters
{
    // A non-zero size so the widget gets painted once the window shows.
    BoundWidget() { setSize (40, 40); }

    void init() override
    {
        // Takes the value at creation when a reader is available; otherwise shown stays -1.
        if (auto* parameters = getParameterReader())
            shown = parameters->getValue (getParameterIndex());
    }

    void parameterChanged (int index, float value) override
    {
        // Sticky: a single call off the message thread leaves it false for good.
        onMessageThread = onMessageThread && juce::MessageManager::getInstance()->isThisTheMessageThread();
        ++changes;
        lastIndex = index;
        // Repaints only when the value differs from the shown one by more than 1e-6, so a repeated
        // value draws nothing new.
        if (std::abs (value - shown) > 1.0e-6f)
        {
            shown = value;
            repaint();
        }
    }

    void paint (juce::Graphics& g) override
    {
        ++paints;
        // The red channel carries the value, so a repaint after a change draws a different colour.
        g.fillAll (juce::Colour::fromFloatRGBA (shown, 0.0f, 0.0f, 1.0f));
    }

    float shown = -1.0f;
    int changes = 0;
    int lastIndex = -1;
    int paints = 0;
    bool onMessageThread = true;
};
} // namespace

TEST_F (EditorBaseTest, WidgetsByTypeIdRepaintWhenTheirParameterChangesOnAnotherThread)
{
    const auto index = findContinuousParameter (*core);
    ASSERT_GE (index, 0);

    TestEditor editor (*core);
    // Type id 100 now builds a BoundWidget.
    editor.getTypeRegistry().registerPlainType<BoundWidget> (100);
    // An unknown type makes nothing and takes no automatic id.
    EXPECT_EQ (editor.createChildWidget (&editor.getBody(), 999, 29999, { index }, 0, 0), nullptr);
    EXPECT_EQ (editor.getParametersRegistry().getNumBound (index), 0);

    // nextWidgetId is read before each creation, and the widgets get 30000 and 30001, so each
    // creation takes the id it was handed.
    auto* first = dynamic_cast<BoundWidget*> (
        editor.createChildWidget (&editor.getBody(), 100, editor.getWidgetFactory().nextWidgetId(), { index }, 10, 20));
    auto* second = dynamic_cast<BoundWidget*> (editor.createHiddenChildWidget (
        &editor.getBody(), 100, editor.getWidgetFactory().nextWidgetId(), { index }, 60, 20));
    ASSERT_NE (first, nullptr);
    ASSERT_NE (second, nullptr);
    EXPECT_EQ (first->getWidgetId(), 30000);
    EXPECT_EQ (second->getWidgetId(), 30001);
    EXPECT_EQ (first->getEditor(), &editor);
    EXPECT_EQ (first->getParentComponent(), &editor.getBody());
    EXPECT_TRUE (first->isVisible());
    // The hidden widget is still bound, so it receives the same change notifications below.
    EXPECT_FALSE (second->isVisible());
    EXPECT_EQ (editor.getWidgetFactory().findWidget (30000), first);
    EXPECT_EQ (editor.getParametersRegistry().getNumBound (index), 2);
    // init ran during creation and took the parameter's current value.
    EXPECT_NEAR (first->shown, core->getValue (index), 1.0e-6);

    // Paints need a window on screen; the wait plus a short pump lets the first paints settle
    // before counting.
    EditorWindow window (editor);
    ASSERT_TRUE (pumpUntil ([&] { return first->paints > 0; }));
    pump (100);
    const auto paintsBefore = first->paints;

    const auto value = core->getValue (index) < 0.5f ? 0.9f : 0.1f;
    std::atomic<bool> setterDone { false };
    // The change comes from a plain thread, while widgets may only hear of it on the message
    // thread.
    std::thread setter ([&] {
        core->setValueNotifyingHost (index, value);
        setterDone = true;
    });
    setter.join();
    ASSERT_TRUE (setterDone);
    // Nothing reached the widgets from the other thread itself.
    EXPECT_EQ (first->changes, 0);

    // Pumping lets the delivery run; the extra paint shows the widget saw a new value.
    ASSERT_TRUE (pumpUntil ([&] { return first->paints > paintsBefore; }));
    EXPECT_TRUE (first->onMessageThread);
    EXPECT_EQ (first->changes, 1);
    EXPECT_EQ (second->changes, 1);
    EXPECT_EQ (first->lastIndex, index);
    EXPECT_NEAR (first->shown, value, 1.0e-6);

    // The same value again tells nobody.
    core->setValueNotifyingHost (index, value);
    pump (200);
    EXPECT_EQ (first->changes, 1);

    // A widget deleted by the product leaves the registry and the factory.
    delete second;
    EXPECT_EQ (editor.getParametersRegistry().getNumBound (index), 1);
    EXPECT_EQ (editor.getWidgetFactory().findWidget (30001), nullptr);
}

TEST_F (EditorBaseTest, WidgetsInsideTheBodyGoWithTheEditor)
{
    const auto index = findContinuousParameter (*core);
    auto editor = std::make_unique<TestEditor> (*core);
    editor->getTypeRegistry().registerPlainType<BoundWidget> (100);
    // A SafePointer notices the widget's deletion without owning it.
    juce::Component::SafePointer<Widget> w (editor->createChildWidget (
        &editor->getBody(), 100, editor->getWidgetFactory().nextWidgetId(), { index }, 0, 0));
    ASSERT_NE (w.getComponent(), nullptr);

    testing::internal::CaptureStdout();
    editor.reset();
    // Deleted with the body, before the factory: the factory had nothing left to list.
    EXPECT_EQ (testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ (w.getComponent(), nullptr);
}
