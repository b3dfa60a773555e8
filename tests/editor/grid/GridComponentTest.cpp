/*
 * Drives a real GridComponent, built by the widget factory on a page inside a shown window, with
 * synthetic mouse events and parameter changes, and checks node placement, the values it writes,
 * undo steps and host gestures. SetUp puts the processor in a known state, routes a
 * ParameterMonitor through the Forwarder into the registry the grid follows, and clears the undo
 * history and gesture counts last so that its own edits aren't counted. Values changed with set()
 * reach the nodes only at refresh(), which polls and then places. Mouse input goes through the
 * window's peer with its own event clock, so presses are told apart from double clicks by time.
 */
#include "editor/product/GridComponent.h"

#include "core/params/ParameterManager.h"
#include "core/params/ParameterMonitor.h"
#include "core/params/UsesParametersRegistry.h"
#include "core/plugin/PluginCore.h"
#include "core/undo/UndoHistory.h"
#include "editor/product/ProductLook.h"
#include "editor/widgets/WidgetFactory.h"
#include "processor/params/ParameterIndex.h"
#include "tests/toolkit/GuiTestSupport.h"

#include <gtest/gtest.h>

#include <juce_audio_processors/juce_audio_processors.h>

#include <cmath>
#include <map>
#include <memory>
#include <set>

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter();

namespace
{
using P = ParameterIndex;
using V = VoiceParameter;

// The grid's top-left on the page, passed to addWidget and checked against its bounds.
constexpr int gridX = 30;
constexpr int gridY = 12;

int voiceParam (int voice, V kind) { return P::voice (voice, kind); }

/** Counts the host gestures the processor announces, per parameter. */
struct GestureCounter final : juce::AudioProcessorListener
{
    void audioProcessorParameterChanged (juce::AudioProcessor*, int index, float) override { ++changes[index]; }
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}
    void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int index) override { ++begins[index]; }
    void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int index) override { ++ends[index]; }

    void clear()
    {
        begins.clear();
        ends.clear();
        changes.clear();
    }

    // count comes first because at() throws on a missing key; a parameter that was never seen
    // gives 0.
    int begun (int index) const { return begins.count (index) != 0 ? begins.at (index) : 0; }
    int ended (int index) const { return ends.count (index) != 0 ? ends.at (index) : 0; }
    int changed (int index) const { return changes.count (index) != 0 ? changes.at (index) : 0; }

    // Keyed by parameter index; clear() empties all three so that a test counts only what comes
    // after it.
    std::map<int, int> begins, ends, changes;
};

/** Hands every polled change to the widgets registered for it, as the editor frame does. */
struct Forwarder final : ParameterMonitor::Listener
{
    explicit Forwarder (UsesParametersRegistry& r) : registry (r) {}
    // Polled values go to the registry, which hands them to the widgets added for that index, here
    // the grid.
    void parameterValueChanged (int index, float value) override { registry.parameterChanged (index, value); }
    UsesParametersRegistry& registry;
};

/** The page the grid sits on. */
struct Page : juce::Component
{
    // The page owns its children, so the grid is deleted with it unless a test has taken it out
    // first.
    ~Page() override { deleteAllChildren(); }
    void paint (juce::Graphics& g) override { g.fillAll (juce::Colour (0xff00ff00)); }
};

class GridComponentTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        processor.reset (createPluginFilter());
        core = dynamic_cast<PluginCore*> (processor.get());
        // A fatal failure here ends SetUp, and gtest then skips the test body.
        ASSERT_NE (core, nullptr);

        // A known state: voices 1 and 2 on, the rest off, cutoff against resonance, no locks.
        for (int r = 0; r < 5; ++r)
            set (voiceParam (r, V::on), r < 2 ? 1.0f : 0.0f);

        // On the horizontal axis 0 picks time, 0.5 cutoff and 1 pan; on the vertical axis 0 picks
        // feedback, 1/3 tune, 2/3 resonance and 1 volume, as the axis cases below show.
        set (P::gridHorizontal, 0.5f);
        set (P::gridVertical, 2.0f / 3.0f);
        set (P::gridHorizLock, 0.0f);
        set (P::gridVertLock, 0.0f);
        set (P::tempoSync, 0.0f);
        set (P::visibleVoice, 0.0f);
        // Voice 0 sits at (76, 152) on the 324-pixel grid: 0.25 × 304 = 76 and (1 − 0.5) × 304 =
        // 152; voice 1 sits at (228, 228).
        placeVoice (0, 0.25f, 0.5f);
        placeVoice (1, 0.75f, 0.25f);

        factory.init (nullptr, nullptr, &registry, core, core, core, core, core, core);
        monitor = std::make_unique<ParameterMonitor> (*core);
        monitor->addListener (&forwarder);

        page = std::make_unique<Page>();
        // 20010 is the id that findWidget later returns the grid by.
        grid = dynamic_cast<GridComponent*> (
            factory.addWidget (page.get(), createGridComponent(), 20010, {}, gridX, gridY, true));
        ASSERT_NE (grid, nullptr);

        // Registering each followed index is what lets the Forwarder's polled changes reach the
        // grid.
        for (const int index : GridComponent::followedParameters())
            registry.add (index, grid);

        // The window gives the grid a peer, which send() needs in order to inject mouse events.
        window = std::make_unique<ShownWindow> (*page, 400, 400);
        // Cleared after setup's own sets so that undo counts start at 0; the gesture listener is
        // added only now for the same reason.
        core->getUndoHistory()->clear();
        processor->addListener (&gestures);
        gestures.clear();
    }

    void TearDown() override
    {
        // send() writes the global modifiers, which would otherwise leak into the next test.
        juce::ModifierKeys::currentModifiers = {};

        if (processor != nullptr)
            processor->removeListener (&gestures);

        // The window shows the page and the grid on the page works with the processor, so each is
        // destroyed before what it uses.
        window.reset();
        page.reset();
        monitor.reset();
        processor.reset();
    }

    // Goes through the host notification path, the way an automation write does.
    void set (int index, float value) { core->setValueNotifyingHost (index, value); }
    float value (int index) { return core->getValue (index); }

    /** Sets the cutoff and resonance of a voice. */
    void placeVoice (int voice, float cutoff, float resonance)
    {
        set (voiceParam (voice, V::fltrCutoff), cutoff);
        set (voiceParam (voice, V::fltrRes), resonance);
    }

    /** One editor refresh: the parameter poll, then the node placement. */
    void refresh()
    {
        // The poll has to come first so that the grid sees the new values; the other order would
        // leave the nodes one refresh behind.
        monitor->update();
        grid->updateNodePositions();
    }

    juce::Rectangle<int> nodeBounds (int voice) { return grid->getNode (voice).getBounds(); }
    juce::Point<int> nodeCentre (int voice) { return nodeBounds (voice).getCentre(); }

    // The undo cursor, read as the number of steps since the history was cleared.
    int undoSteps() const { return core->getUndoHistory()->getCursor(); }

    /** Sends a mouse event of the main source at a point of the grid, through the window. */
    void send (juce::Point<int> local, juce::ModifierKeys mods)
    {
        auto* peer = grid->getPeer();
        ASSERT_NE (peer, nullptr);
        // Peer coordinates belong to the top-level component, so the grid point is converted
        // through the hierarchy.
        const auto at = peer->getComponent().getLocalPoint (grid, local).toFloat();
        // Keyboard modifiers are read from the global state, buttons from the event.
        juce::ModifierKeys::currentModifiers = mods.withoutMouseButtons();
        // Each event is 20 ms after the one before, which keeps spacing independent of the wall
        // clock.
        eventTime += 20;
        peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, at, mods,
                                juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                                eventTime);
    }

    /** Presses at from, moves through each point with the button held and releases at the last. */
    void drag (juce::Point<int> from, std::initializer_list<juce::Point<int>> path, juce::ModifierKeys keys = {},
               bool afterAPause = true)
    {
        // Presses in quick succession at one spot would make a double click.
        if (afterAPause)
            eventTime += 1000;

        // The same keys with the left button held.
        const auto down = keys.withFlags (juce::ModifierKeys::leftButtonModifier);
        // A move without a button comes first, so the press lands where the pointer already is.
        send (from, keys);
        send (from, down);
        auto last = from;

        for (auto p : path)
        {
            send (p, down);
            last = p;
        }

        // The release carries no button flag.
        send (last, keys);
        // Leaves no keys down for whatever event comes next.
        juce::ModifierKeys::currentModifiers = {};
    }

    void click (juce::Point<int> at, juce::ModifierKeys keys = {}) { drag (at, {}, keys); }

    void doubleClick (juce::Point<int> at)
    {
        // With no pause, the second press comes 60 ms after the first at the same spot, so it
        // counts as a double click.
        drag (at, {});
        drag (at, {}, {}, false);
    }

    /** The grid as drawn, at twice its size so that the 1-pixel outlines cover whole pixels. */
    juce::Image snapshot() { return grid->createComponentSnapshot (grid->getLocalBounds(), true, 2.0f); }

    std::unique_ptr<juce::AudioProcessor> processor;
    PluginCore* core = nullptr;
    UsesParametersRegistry registry;
    // Declared after registry, which it holds by reference, so it is constructed after it.
    Forwarder forwarder { registry };
    std::unique_ptr<ParameterMonitor> monitor;
    WidgetFactory factory;
    std::unique_ptr<Page> page;
    GridComponent* grid = nullptr;
    std::unique_ptr<ShownWindow> window;
    GestureCounter gestures;
    // Starts at the wall clock and is then advanced only by the helpers.
    juce::int64 eventTime = juce::Time::currentTimeMillis();
};

/** Pixels of the area within a few steps of the colour in every channel. */
int countNear (const juce::Image& image, juce::Colour colour, juce::Rectangle<int> area, int tolerance = 6)
{
    int count = 0;
    // Clipped to the image so that callers can pass areas running off its edges.
    area = area.getIntersection (image.getBounds());

    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            if (isNear (image.getPixelAt (x, y), colour, tolerance))
                ++count;

    return count;
}

//==============================================================================
TEST (GridNodePosition, IsTheValueScaledOverTheTravelAndTruncated)
{
    struct Case
    {
        float h, v;
        int width, height, left, top;
    };

    // Travel is the size less the 20-pixel node: 304 for 324. Left comes from h × travel and top
    // from (1 − v) × travel, both truncated, so v = 0.1 gives 273.6 → 273 and h = 0.999 gives
    // 303.696 → 303; a 20×20 grid has no travel and puts every node at (0, 0).
    const Case cases[] = {
        { 0.0f, 0.0f, 324, 324, 0, 304 },      { 1.0f, 1.0f, 324, 324, 304, 0 },
        { 0.5f, 0.5f, 324, 324, 152, 152 },    { 0.1f, 0.1f, 324, 324, 30, 273 },
        { 0.999f, 0.25f, 324, 324, 303, 228 }, { 0.625f, 212.0f / 304.0f, 324, 324, 190, 92 },
        { 0.5f, 0.5f, 120, 60, 50, 20 },       { 0.3f, 0.7f, 20, 20, 0, 0 },
    };

    for (const auto& c : cases)
    {
        const auto p = GridComponent::nodePosition (c.h, c.v, c.width, c.height);
        EXPECT_EQ (p, juce::Point<int> (c.left, c.top)) << c.h << ", " << c.v << " in " << c.width << " x " << c.height;
    }
}

TEST_F (GridComponentTest, IsBuiltHiddenAndShowsTheVoicesThatAreOnWhereTheirValuesPutThem)
{
    EXPECT_EQ (grid->getBounds(), juce::Rectangle<int> (gridX, gridY, 324, 324));
    EXPECT_EQ (factory.findWidget (20010), grid);

    EXPECT_TRUE (grid->getNode (0).isVisible());
    EXPECT_TRUE (grid->getNode (1).isVisible());

    for (int r = 2; r < 5; ++r)
        EXPECT_FALSE (grid->getNode (r).isVisible()) << r;

    EXPECT_EQ (nodeBounds (0), juce::Rectangle<int> (76, 152, 20, 20));
    EXPECT_EQ (nodeBounds (1), juce::Rectangle<int> (228, 228, 20, 20));
    bool selfClicks = true, childClicks = true;
    // Nodes take no clicks themselves, so every press goes to the grid.
    grid->getNode (0).getInterceptsMouseClicks (selfClicks, childClicks);
    EXPECT_FALSE (selfClicks || childClicks);
}

TEST_F (GridComponentTest, NodesFollowTheAxisParametersAtEachRefresh)
{
    struct Case
    {
        float horizontalChoice, verticalChoice; // normalised choices of the two axis parameters
        float h, v;                             // the voice's values on those axes
        int left, top;
    };

    // Time against feedback, cutoff against tune, pan against resonance and against volume.
    const Case cases[] = {
        { 0.0f, 0.0f, 0.1f, 0.1f, 30, 273 },
        { 0.5f, 1.0f / 3.0f, 0.5f, 0.5f, 152, 152 },
        { 1.0f, 2.0f / 3.0f, 0.999f, 0.25f, 303, 228 },
        { 1.0f, 1.0f, 1.0f, 1.0f, 304, 0 },
        { 0.5f, 0.0f, 0.0f, 0.0f, 0, 304 },
    };

    for (const auto& c : cases)
    {
        // The axis choices are set and polled first, so horizontalParameter and verticalParameter
        // already name the new axes when the voice values are written.
        set (P::gridHorizontal, c.horizontalChoice);
        set (P::gridVertical, c.verticalChoice);
        refresh();

        const int horizontal = grid->horizontalParameter (0);
        const int vertical = grid->verticalParameter (0);
        set (horizontal, c.h);
        set (vertical, c.v);
        refresh();

        EXPECT_EQ (nodeBounds (0).getPosition(), juce::Point<int> (c.left, c.top))
            << "axes " << c.horizontalChoice << ", " << c.verticalChoice;
    }

    // The Time axis edits the free delay time, Tune the linear or diatonic tune by shift mode.
    set (P::gridHorizontal, 0.0f);
    set (P::gridVertical, 1.0f / 3.0f);
    set (voiceParam (0, V::shiftMode), 0.0f);
    refresh();
    // With tempo sync off, the Time axis is delayTime; with shift mode 0, the Tune axis is tune.
    EXPECT_EQ (grid->horizontalParameter (0), voiceParam (0, V::delayTime));
    EXPECT_EQ (grid->verticalParameter (0), voiceParam (0, V::tune));
    set (voiceParam (0, V::shiftMode), 1.0f);
    set (P::tempoSync, 1.0f);
    refresh();
    EXPECT_EQ (grid->horizontalParameter (0), voiceParam (0, V::syncTime));
    EXPECT_EQ (grid->verticalParameter (0), voiceParam (0, V::diatonicTune));
}

TEST_F (GridComponentTest, AVoiceSwitchedOffElsewhereDisappearsAtTheNextRefreshAndCannotBeHit)
{
    set (voiceParam (1, V::on), 0.0f);
    // set() alone doesn't hide the node; the poll in refresh does.
    EXPECT_TRUE (grid->getNode (1).isVisible());
    refresh();
    EXPECT_FALSE (grid->getNode (1).isVisible());

    const auto where = nodeCentre (1);
    // Once hidden, the spot is empty: no drag, no selection gesture and no undo step.
    click (where);
    EXPECT_FALSE (grid->isDragging());
    EXPECT_EQ (gestures.begun (P::visibleVoice), 0);
    EXPECT_EQ (undoSteps(), 0);
}

TEST_F (GridComponentTest, DraggingOnTheSnappedTimeAxisPlacesTheNodeOnTheSnapGrid)
{
    // Time against feedback with tempo sync at 1/16: 33 places over the width.
    set (P::gridHorizontal, 0.0f);
    set (P::gridVertical, 0.0f);
    // timeSnap 5/7 is the 1/16 setting: 32 steps, so 33 places counting both ends.
    set (P::tempoSync, 1.0f);
    set (P::timeSnap, 5.0f / 7.0f);
    set (voiceParam (0, V::syncTime), 0.25f);
    set (voiceParam (0, V::feedback), 0.5f);
    refresh();
    core->getUndoHistory()->clear();
    gestures.clear();
    // syncTime 0.25 × 304 = 76, and feedback 0.5 puts the top at 152.
    ASSERT_EQ (nodeBounds (0).getPosition(), juce::Point<int> (76, 152));

    // Grabbed at the centre and let go 117 pixels right and 60 up: 193 / 304 lies nearest to 20/32.
    drag ({ 86, 162 }, { { 120, 140 }, { 160, 120 }, { 203, 102 } });
    // 193/304 ≈ 0.635, or 20.3 thirty-seconds, which snaps to 20/32 = 0.625 and a left of 0.625 ×
    // 304 = 190; the vertical 152 − 60 = 92 isn't snapped, so feedback is (304 − 92)/304.
    EXPECT_EQ (nodeBounds (0).getPosition(), juce::Point<int> (190, 92));
    EXPECT_FLOAT_EQ (value (voiceParam (0, V::syncTime)), 0.625f);
    EXPECT_NEAR (value (voiceParam (0, V::feedback)), 212.0f / 304.0f, 1e-6);

    refresh();
    EXPECT_EQ (nodeBounds (0).getPosition(), juce::Point<int> (190, 92));
    // A drag with several moves still makes a single undo step.
    EXPECT_EQ (undoSteps(), 1);

    core->undo();
    refresh();
    EXPECT_FLOAT_EQ (value (voiceParam (0, V::syncTime)), 0.25f);
    EXPECT_FLOAT_EQ (value (voiceParam (0, V::feedback)), 0.5f);
    EXPECT_EQ (nodeBounds (0).getPosition(), juce::Point<int> (76, 152));
    core->redo();
    refresh();
    EXPECT_EQ (nodeBounds (0).getPosition(), juce::Point<int> (190, 92));

    // Every step lands on a multiple of 1/32 of the travel; all 33 of them are reached.
    std::set<int> positions;
    // Each pass presses at the node and releases at x on the node's row, with x running in steps
    // of 7 across the whole width.
    for (int x = 0; x <= 324; x += 7)
    {
        drag (nodeCentre (0), { { x, 102 } });
        const float synced = value (voiceParam (0, V::syncTime));
        EXPECT_FLOAT_EQ (synced * 32.0f, std::round (synced * 32.0f)) << x;
        // The node sits at the truncated snapped value, the same mapping that nodePosition uses.
        EXPECT_EQ (nodeBounds (0).getX(), static_cast<int> (synced * 304.0f)) << x;
        positions.insert (nodeBounds (0).getX());
    }

    // Getting all 33 shows that both ends, 0 and 304, can be reached.
    EXPECT_EQ (positions.size(), 33u);
}

TEST_F (GridComponentTest, UndoingASnappedDragRestoresTheTimeThatWasOffTheSnapGrid)
{
    set (P::gridHorizontal, 0.0f);
    set (P::tempoSync, 1.0f);
    set (P::timeSnap, 5.0f / 7.0f);
    // 0.3 is off the 1/32 grid: 9.6 thirty-seconds.
    set (voiceParam (0, V::syncTime), 0.3f);
    refresh();
    core->getUndoHistory()->clear();
    // Shown on the nearest sixteenth: 10 of 32.
    ASSERT_EQ (nodeBounds (0).getX(), 95);

    // The node shows at 10/32, a left of 95 and a centre x of 105; 145 pixels to the right gives
    // 240/304 ≈ 25.26/32, which snaps to 25/32 = 0.78125.
    drag (nodeCentre (0), { { 250, 162 } });
    EXPECT_FLOAT_EQ (value (voiceParam (0, V::syncTime)), 0.78125f);
    refresh();

    core->undo();
    // Undo gives back the exact 0.3, not the snapped 0.3125 that the node showed.
    EXPECT_FLOAT_EQ (value (voiceParam (0, V::syncTime)), 0.3f);
    core->redo();
    EXPECT_FLOAT_EQ (value (voiceParam (0, V::syncTime)), 0.78125f);
}

TEST_F (GridComponentTest, ResizingPlacesTheNodesOverTheNewTravel)
{
    // The travel becomes 144 × 104: voice 0 at 0.25 × 144 = 36 and 0.5 × 104 = 52, voice 1 at 108
    // and 0.75 × 104 = 78.
    grid->setSize (164, 124);
    EXPECT_EQ (grid->getChildComponent (0)->getBounds(), juce::Rectangle<int> (0, 0, 164, 124));
    EXPECT_EQ (nodeBounds (0).getPosition(), juce::Point<int> (36, 52));
    EXPECT_EQ (nodeBounds (1).getPosition(), juce::Point<int> (108, 78));
    EXPECT_FALSE (grid->getNode (2).isVisible());

    // Drags measure against the new size too.
    drag (nodeCentre (0), { { 84, 10 } });
    // From centre (46, 62) to (84, 10): the left becomes 36 + 38 = 74 of 144 and the top 52 − 52 =
    // 0, which is full resonance.
    EXPECT_NEAR (value (voiceParam (0, V::fltrCutoff)), 74.0f / 144.0f, 1e-6);
    EXPECT_EQ (value (voiceParam (0, V::fltrRes)), 1.0f);
}

TEST_F (GridComponentTest, SnapOffLeavesStepsOfOne4096thOfTheTravel)
{
    set (P::gridHorizontal, 0.0f);
    set (P::tempoSync, 1.0f);
    set (P::timeSnap, 0.0f);
    set (voiceParam (0, V::syncTime), 0.25f);
    refresh();

    // Moving the centre from 86 to 150 puts the left at 140; with snap off, the value is 140/304
    // rounded to the nearest 1/4096.
    drag (nodeCentre (0), { { 150, 162 } });
    const float synced = value (voiceParam (0, V::syncTime));
    EXPECT_FLOAT_EQ (synced, std::floor (4096.0f * 140.0f / 304.0f + 0.5f) / 4096.0f);
}

TEST_F (GridComponentTest, DraggingBeyondTheGridClampsTheNodeToTheMargins)
{
    const int cutoff = voiceParam (0, V::fltrCutoff);
    const int resonance = voiceParam (0, V::fltrRes);

    // Far past the bottom-left corner: both values clamp to 0 and the node to (0, 304).
    drag (nodeCentre (0), { { -25, 360 } });
    EXPECT_EQ (value (cutoff), 0.0f);
    EXPECT_EQ (value (resonance), 0.0f);
    EXPECT_EQ (nodeBounds (0).getPosition(), juce::Point<int> (0, 304));

    drag (nodeCentre (0), { { 360, -10 } });
    EXPECT_EQ (value (cutoff), 1.0f);
    EXPECT_EQ (value (resonance), 1.0f);
    EXPECT_EQ (nodeBounds (0).getPosition(), juce::Point<int> (304, 0));
    // Its centre sits on the margin lines.
    EXPECT_EQ (nodeCentre (0), juce::Point<int> (314, 10));
}

TEST_F (GridComponentTest, EachDragIsOneUndoStepWithOneGesturePerEditedParameter)
{
    const int cutoff0 = voiceParam (0, V::fltrCutoff);
    const int resonance0 = voiceParam (0, V::fltrRes);
    const int cutoff1 = voiceParam (1, V::fltrCutoff);
    const int resonance1 = voiceParam (1, V::fltrRes);

    // From centre (86, 162) to (162, 200): the left becomes 152, half of the 304 travel, and the
    // top 190, so resonance is (304 − 190)/304 = 114/304.
    drag (nodeCentre (0), { { 100, 170 }, { 120, 180 }, { 140, 190 }, { 162, 200 } });
    EXPECT_EQ (undoSteps(), 1);
    EXPECT_EQ (gestures.begun (cutoff0), 1);
    EXPECT_EQ (gestures.ended (cutoff0), 1);
    EXPECT_EQ (gestures.begun (resonance0), 1);
    EXPECT_EQ (gestures.ended (resonance0), 1);
    // Selecting the voice is a gesture of its own, not an undo step.
    EXPECT_EQ (gestures.begun (P::visibleVoice), 1);
    // Voice 0 was already selected, yet the press still opens and closes a selection gesture.
    EXPECT_EQ (gestures.ended (P::visibleVoice), 1);
    // The host heard every move.
    EXPECT_GE (gestures.changed (cutoff0), 4);
    EXPECT_NEAR (value (cutoff0), 152.0f / 304.0f, 1e-6);
    EXPECT_NEAR (value (resonance0), (10.0f + 324.0f - 200.0f - 20.0f) / 304.0f, 1e-6);

    // Another voice: a step of its own, even straight after.
    refresh();
    gestures.clear();
    drag (nodeCentre (1), { { 200, 100 } });
    EXPECT_EQ (undoSteps(), 2);
    EXPECT_EQ (gestures.begun (cutoff1), 1);
    EXPECT_EQ (gestures.ended (cutoff1), 1);
    EXPECT_EQ (gestures.begun (resonance1), 1);
    EXPECT_EQ (gestures.ended (resonance1), 1);
    EXPECT_EQ (gestures.begun (cutoff0), 0);
    // Selecting voice 1 writes 1/4, because visibleVoice maps voices 0 to 4 onto 0, 0.25 … 1.
    EXPECT_FLOAT_EQ (value (P::visibleVoice), 0.25f);
    refresh();

    // Each undo takes back only the most recent drag.
    core->undo();
    EXPECT_FLOAT_EQ (value (cutoff1), 0.75f);
    EXPECT_FLOAT_EQ (value (resonance1), 0.25f);
    EXPECT_NEAR (value (cutoff0), 0.5f, 1e-6);

    core->undo();
    EXPECT_FLOAT_EQ (value (cutoff0), 0.25f);
    EXPECT_FLOAT_EQ (value (resonance0), 0.5f);
    refresh();
    EXPECT_EQ (nodeBounds (0).getPosition(), juce::Point<int> (76, 152));
    EXPECT_EQ (nodeBounds (1).getPosition(), juce::Point<int> (228, 228));
}

TEST_F (GridComponentTest, QuickDragsOfTheSameNodeMeldIntoOneStep)
{
    // The second drag comes about a second later by the event clock; the grid melds the two drags
    // into one step, so a single undo returns to the start.
    drag (nodeCentre (0), { { 120, 120 } });
    drag (nodeCentre (0), { { 200, 60 } });
    EXPECT_EQ (undoSteps(), 1);

    core->undo();
    EXPECT_FLOAT_EQ (value (voiceParam (0, V::fltrCutoff)), 0.25f);
    EXPECT_FLOAT_EQ (value (voiceParam (0, V::fltrRes)), 0.5f);
}

TEST_F (GridComponentTest, ShiftMovesTheNodeATenthOfTheMouseTravel)
{
    const auto start = nodeBounds (0).getPosition();
    // Shift scales the mouse travel by a tenth: 100 right and 50 up move the node 10 right and 5
    // up, so cutoff becomes (76 + 10)/304.
    drag (nodeCentre (0), { { 86 + 100, 162 - 50 } }, juce::ModifierKeys::shiftModifier);
    EXPECT_EQ (nodeBounds (0).getPosition(), start + juce::Point<int> (10, -5));
    EXPECT_NEAR (value (voiceParam (0, V::fltrCutoff)), 86.0f / 304.0f, 1e-6);
}

TEST_F (GridComponentTest, APressPicksTheSelectedVoiceFirstThenTheLowestNumber)
{
    // Three nodes on one spot.
    set (voiceParam (2, V::on), 1.0f);
    // Voices 0, 1 and 2 now share (76, 152), and visibleVoice 0.5 selects voice 2.
    placeVoice (2, 0.25f, 0.5f);
    placeVoice (1, 0.25f, 0.5f);
    set (P::visibleVoice, 0.5f);
    refresh();
    core->getUndoHistory()->clear();

    click (nodeCentre (0));
    EXPECT_EQ (grid->getSelectedVoice(), 2);
    EXPECT_FLOAT_EQ (value (P::visibleVoice), 0.5f);

    set (P::visibleVoice, 1.0f); // voice 5, which is off
    refresh();
    // The selected voice 4 is off, so the lowest voice that is on under the press, voice 0, wins
    // and the selection moves to it.
    click (nodeCentre (0));
    EXPECT_EQ (grid->getSelectedVoice(), 0);
    EXPECT_FLOAT_EQ (value (P::visibleVoice), 0.0f);

    // The selected node is drawn in front.
    refresh();
    EXPECT_EQ (grid->getIndexOfChildComponent (&grid->getNode (0)), grid->getNumChildComponents() - 1);
}

TEST_F (GridComponentTest, AClickOnEmptySpaceSelectsSetsAndRecordsNothing)
{
    // (300, 20) is on no node, since voice 1 spans 228–248.
    click ({ 300, 20 });
    EXPECT_FALSE (grid->isDragging());
    EXPECT_TRUE (gestures.begins.empty());
    EXPECT_TRUE (gestures.changes.empty());
    EXPECT_EQ (undoSteps(), 0);
}

TEST_F (GridComponentTest, CtrlPressResetsTheUnlockedAxesInOneUndoStep)
{
    const int cutoff = voiceParam (0, V::fltrCutoff);
    const int resonance = voiceParam (0, V::fltrRes);
    const float cutoffDefault = core->getDefaultValue (cutoff);
    const float resonanceDefault = core->getDefaultValue (resonance);
    // The defaults must differ from the setup values, or the reset couldn't be seen.
    ASSERT_NE (cutoffDefault, 0.25f);
    ASSERT_NE (resonanceDefault, 0.5f);

    click (nodeCentre (0), juce::ModifierKeys::ctrlModifier);
    EXPECT_FLOAT_EQ (value (cutoff), cutoffDefault);
    EXPECT_FLOAT_EQ (value (resonance), resonanceDefault);
    // The node shows the reset before any poll.
    EXPECT_EQ (nodeBounds (0).getPosition(), GridComponent::nodePosition (cutoffDefault, resonanceDefault, 324, 324));
    EXPECT_EQ (undoSteps(), 1);
    // The reset's own gesture and the drag's.
    EXPECT_EQ (gestures.begun (cutoff), 2);
    EXPECT_EQ (gestures.ended (cutoff), 2);

    core->undo();
    EXPECT_FLOAT_EQ (value (cutoff), 0.25f);
    EXPECT_FLOAT_EQ (value (resonance), 0.5f);
    core->redo();
    EXPECT_FLOAT_EQ (value (cutoff), cutoffDefault);
    EXPECT_FLOAT_EQ (value (resonance), resonanceDefault);

    // Alt does the same; a locked axis keeps its value.
    core->undo();
    refresh();
    // With the vertical axis locked, the alt reset only touches cutoff.
    set (P::gridVertLock, 1.0f);
    refresh();
    click (nodeCentre (0), juce::ModifierKeys::altModifier);
    EXPECT_FLOAT_EQ (value (cutoff), cutoffDefault);
    EXPECT_FLOAT_EQ (value (resonance), 0.5f);
}

TEST_F (GridComponentTest, ALockedAxisKeepsItsValueAndTheNodeMovesAlongTheOther)
{
    const int cutoff = voiceParam (0, V::fltrCutoff);
    const int resonance = voiceParam (0, V::fltrRes);

    set (P::gridVertLock, 1.0f);
    refresh();
    // Cutoff goes to 76 + 114 = 190; the 122-pixel move upwards is ignored and no resonance
    // gesture begins.
    drag (nodeCentre (0), { { 200, 40 } });
    EXPECT_NEAR (value (cutoff), 190.0f / 304.0f, 1e-6);
    EXPECT_FLOAT_EQ (value (resonance), 0.5f);
    EXPECT_EQ (nodeBounds (0).getPosition(), juce::Point<int> (190, 152));
    EXPECT_EQ (gestures.begun (resonance), 0);
    EXPECT_EQ (undoSteps(), 1);

    set (P::gridVertLock, 0.0f);
    set (P::gridHorizLock, 1.0f);
    refresh();
    // Voice 1's centre (238, 238) goes to (20, 40): cutoff stays, and the top becomes 228 − 198 =
    // 30, so resonance is (304 − 30)/304.
    drag (nodeCentre (1), { { 20, 40 } });
    EXPECT_FLOAT_EQ (value (voiceParam (1, V::fltrCutoff)), 0.75f);
    EXPECT_NEAR (value (voiceParam (1, V::fltrRes)), (324.0f - 30.0f - 20.0f) / 304.0f, 1e-6);
    EXPECT_EQ (nodeBounds (1).getX(), 228);
    EXPECT_EQ (undoSteps(), 2);
}

TEST_F (GridComponentTest, WithBothAxesLockedAPressOnlySelectsTheVoice)
{
    set (P::gridVertLock, 1.0f);
    set (P::gridHorizLock, 1.0f);
    refresh();
    gestures.clear();

    // Only the selection gesture begins; the values, the node and the undo history stay as they
    // were.
    drag (nodeCentre (1), { { 20, 40 }, { 300, 300 } });
    EXPECT_FLOAT_EQ (value (P::visibleVoice), 0.25f);
    EXPECT_EQ (gestures.begun (P::visibleVoice), 1);
    EXPECT_EQ (gestures.begins.size(), 1u);
    EXPECT_FLOAT_EQ (value (voiceParam (1, V::fltrCutoff)), 0.75f);
    EXPECT_FLOAT_EQ (value (voiceParam (1, V::fltrRes)), 0.25f);
    EXPECT_EQ (nodeBounds (1).getPosition(), juce::Point<int> (228, 228));
    EXPECT_EQ (undoSteps(), 0);
}

TEST_F (GridComponentTest, AParameterLockedInTheModelIsNotDragged)
{
    const int resonance = voiceParam (0, V::fltrRes);
    // A lock in the parameter manager holds that one parameter the way an axis lock does; it is
    // cleared at the end of the test.
    core->getParameterManager().setLocked (resonance, true);

    drag (nodeCentre (0), { { 200, 40 } });
    EXPECT_FLOAT_EQ (value (resonance), 0.5f);
    EXPECT_EQ (nodeBounds (0).getY(), 152);
    EXPECT_EQ (gestures.begun (resonance), 0);
    EXPECT_NEAR (value (voiceParam (0, V::fltrCutoff)), 190.0f / 304.0f, 1e-6);

    core->getParameterManager().setLocked (resonance, false);
}

TEST_F (GridComponentTest, ADoubleClickOnEmptySpaceTurnsTheNextVoiceOnAndPlacesItInOneStep)
{
    // Voices 0, 1 and 3 are on, so the next free voice is 2, not 4.
    set (voiceParam (3, V::on), 1.0f);
    refresh();
    core->getUndoHistory()->clear();

    const juce::Point<int> at { 110, 200 };
    // The centre lands on the click: left 110 − 10 = 100 and top 200 − 10 = 190, so resonance is
    // (304 − 190)/304; turning the voice on, placing it and selecting it make one undo step.
    doubleClick (at);

    EXPECT_EQ (value (voiceParam (2, V::on)), 1.0f);
    EXPECT_EQ (value (voiceParam (4, V::on)), 0.0f);
    EXPECT_FLOAT_EQ (value (P::visibleVoice), 0.5f);
    EXPECT_NEAR (value (voiceParam (2, V::fltrCutoff)), 100.0f / 304.0f, 1e-6);
    EXPECT_NEAR (value (voiceParam (2, V::fltrRes)), 114.0f / 304.0f, 1e-6);
    EXPECT_EQ (undoSteps(), 1);

    refresh();
    ASSERT_TRUE (grid->getNode (2).isVisible());
    // Within 1.5 pixels because the values are truncated back to pixels.
    EXPECT_LE (nodeCentre (2).getDistanceFrom (at), 1.5f);
    EXPECT_EQ (grid->getSelectedVoice(), 2);

    // A single undo turns voice 2 off and puts the selection back on voice 0.
    core->undo();
    refresh();
    EXPECT_EQ (value (voiceParam (2, V::on)), 0.0f);
    EXPECT_FLOAT_EQ (value (P::visibleVoice), 0.0f);
    EXPECT_FALSE (grid->getNode (2).isVisible());
}

TEST_F (GridComponentTest, ADoubleClickOutsideTheMarginsPlacesTheCentreOnThem)
{
    // (2, 320) lies outside the margins, so the centre is clamped to (10, 314) and both values
    // become 0.
    doubleClick ({ 2, 320 });
    EXPECT_EQ (value (voiceParam (2, V::on)), 1.0f);
    EXPECT_EQ (value (voiceParam (2, V::fltrCutoff)), 0.0f);
    EXPECT_EQ (value (voiceParam (2, V::fltrRes)), 0.0f);
    refresh();
    EXPECT_EQ (nodeCentre (2), juce::Point<int> (10, 314));
}

TEST_F (GridComponentTest, ADoubleClickWithAllVoicesOnDoesNothing)
{
    for (int r = 0; r < 5; ++r)
        set (voiceParam (r, V::on), 1.0f);

    refresh();
    core->getUndoHistory()->clear();
    gestures.clear();

    // No voice is left to turn on, so nothing changes and no undo step is made.
    doubleClick ({ 300, 20 });
    EXPECT_EQ (undoSteps(), 0);
    EXPECT_TRUE (gestures.changes.empty());
}

TEST_F (GridComponentTest, ADoubleClickOnANodeSwitchesItsVoiceOffAndUndoBringsItBack)
{
    // A double click on a node turns its voice off instead of adding a voice.
    doubleClick (nodeCentre (1));
    EXPECT_EQ (value (voiceParam (1, V::on)), 0.0f);
    refresh();
    EXPECT_FALSE (grid->getNode (1).isVisible());

    core->undo();
    EXPECT_EQ (value (voiceParam (1, V::on)), 1.0f);
    refresh();
    EXPECT_TRUE (grid->getNode (1).isVisible());
    EXPECT_EQ (nodeBounds (1).getPosition(), juce::Point<int> (228, 228));
}

TEST_F (GridComponentTest, NodesAreDrawnInTheirVoiceColoursWithTheirNumbers)
{
    set (voiceParam (4, V::on), 1.0f);
    placeVoice (4, 0.5f, 0.9f);
    refresh();
    // Drawn at scale 2, so the node bounds are doubled below.
    const auto image = snapshot();
    saveArtefact (image, "xy-grid");

    for (int r : { 0, 1, 4 })
    {
        const auto area = nodeBounds (r) * 2;
        const auto colour = productColour (r);
        // More than 40 pixels of the voice colour fall in the node, and a few near-white ones
        // inside it.
        EXPECT_GT (countNear (image, colour, area), 40) << r;
        EXPECT_GT (countNear (image, juce::Colours::white, area.reduced (8), 60), 4) << r;
        // The node's disc is the panel's dark fill.
        EXPECT_TRUE (isNear (image.getPixelAt (area.getX() + 10, area.getY() + 8), juce::Colour (0xff0e0f19), 3)) << r;

        for (int other = 0; other < 5; ++other)
        {
            if (other != r)
            {
                // No other voice's colour appears within this node's area.
                EXPECT_EQ (countNear (image, productColour (other), area), 0) << r << " shows " << other;
            }
        }
    }

    // Nothing of the voices that are off.
    for (int r : { 2, 3 })
        EXPECT_EQ (countNear (image, productColour (r), image.getBounds()), 0) << r;

    // The panel between the lattice lines, and a lattice line over it.
    EXPECT_TRUE (isNear (image.getPixelAt (2 * 30, 2 * 30), juce::Colour (0xff0e0f19), 3));
    // The lattice line is a translucent colour laid over the panel fill.
    const auto line = juce::Colour (0xff0e0f19).overlaidWith (juce::Colour (0x18b0b0f0));
    // Snapshot pixel (97, 60) is grid point (48.5, 30), which lies on a line.
    EXPECT_TRUE (isNear (image.getPixelAt (2 * 48 + 1, 2 * 30), line, 3)) << image.getPixelAt (97, 60).toString();
}

TEST_F (GridComponentTest, ClosingTheGridMidDragClosesItsGestures)
{
    const int cutoff = voiceParam (0, V::fltrCutoff);
    const auto peerPoint = [this] (juce::Point<int> p) {
        return grid->getPeer()->getComponent().getLocalPoint (grid, p).toFloat();
    };
    auto* peer = grid->getPeer();
    // A bare press with no move before it; the grid starts dragging and opens its gestures at
    // once.
    peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, peerPoint (nodeCentre (0)),
                            juce::ModifierKeys::leftButtonModifier, juce::MouseInputSource::defaultPressure,
                            juce::MouseInputSource::defaultOrientation, ++eventTime);
    ASSERT_TRUE (grid->isDragging());
    EXPECT_EQ (gestures.begun (cutoff), 1);

    // Taken off the page first so that the page's destructor doesn't delete it a second time.
    page->removeChildComponent (grid);
    delete grid;
    grid = nullptr;
    // Deleting the grid mid-drag ends the open gesture and leaves no undo step.
    EXPECT_EQ (gestures.ended (cutoff), 1);
    EXPECT_EQ (undoSteps(), 0);
    // The release leaves the peer's mouse source with no button down for TearDown.
    peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, {}, {},
                            juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                            ++eventTime);
}
} // namespace
