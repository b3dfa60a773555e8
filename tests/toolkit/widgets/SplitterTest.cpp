/*
 * Checks SplitLayout and SplitterBar. SplitLayout places a sized pane, a bar and the other pane
 * inside its bounds, using a requested position clamped by a minimum and an optional size limit.
 * SplitterBar turns left-button drags into new positions and reports them to listeners. The drag()
 * helper feeds events straight to the bar, and the last test drives a real window whose owner
 * re-lays the panes on every move.
 */
#include "tests/toolkit/widgets/WidgetTestSupport.h"
#include "toolkit/widgets/SplitterBar.h"

using namespace widgettest;

TEST (SplitLayout, PanesAndBarForEveryArrangement)
{
    struct Case
    {
        bool sideBySide, fromEnd;
        juce::Rectangle<int> sized, bar, other;
    };

    // Each row lays out position 200 at y = 10, with the panes one pixel apart and the bar centred
    // on that gap. Side by side from the start, the sized pane covers x 0 to 199 and the gap is at
    // 200. The 5-wide bar spans 198 to 202, and the other pane is 500 - 201 = 299 wide. From the
    // end, the sized pane takes the last 200 pixels; stacked bars are 9 high.
    const std::vector<Case> cases {
        { true, false, { 0, 10, 200, 300 }, { 198, 10, 5, 300 }, { 201, 10, 299, 300 } },
        { true, true, { 300, 10, 200, 300 }, { 297, 10, 5, 300 }, { 0, 10, 299, 300 } },
        { false, false, { 0, 10, 500, 200 }, { 0, 206, 500, 9 }, { 0, 211, 500, 99 } },
        { false, true, { 0, 110, 500, 200 }, { 0, 105, 500, 9 }, { 0, 10, 500, 99 } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (std::string (c.sideBySide ? "side by side" : "stacked") + (c.fromEnd ? ", from end" : ""));
        SplitLayout layout (c.sideBySide, 1, 200, c.fromEnd, 40);
        layout.setBounds ({ 0, 10, 500, 300 });

        juce::Component sized, bar, other;
        layout.layout (&sized, &bar, &other);
        EXPECT_EQ (sized.getBounds(), c.sized);
        EXPECT_EQ (bar.getBounds(), c.bar);
        EXPECT_EQ (other.getBounds(), c.other);
        layout.layout (nullptr, nullptr, nullptr);
    }
}

TEST (SplitLayout, TheRequestedPositionSurvivesANarrowArea)
{
    SplitLayout layout (true, 1, 200, false, 40);
    layout.setBounds ({ 0, 0, 150, 100 });
    // At 150 wide the position is held to 149, which leaves the one-pixel gap and a zero-width
    // other pane. The requested 200 is kept and comes back once the area is wide enough.
    EXPECT_EQ (layout.getPosition(), 149);
    EXPECT_EQ (layout.getRequestedPosition(), 200);

    juce::Component sized, bar, other;
    layout.layout (&sized, &bar, &other);
    EXPECT_EQ (other.getWidth(), 0);

    layout.setBounds ({ 0, 0, 500, 100 });
    EXPECT_EQ (layout.getPosition(), 200);
}

TEST (SplitLayout, MinimumLimitAndPositionRules)
{
    SplitLayout layout (true, 1, 10, false, 40);
    EXPECT_EQ (layout.getRequestedPosition(), 40);
    layout.setBounds ({ 0, 0, 500, 100 });

    layout.setPosition (20);
    EXPECT_EQ (layout.getPosition(), 40);
    layout.setPosition (300);
    EXPECT_EQ (layout.getPosition(), 300);

    // A limit below the minimum: the limit call gives the minimum.
    layout.setSizeLimit (30);
    EXPECT_EQ (layout.getPosition(), 40);
    layout.setPosition (100);
    // The limit call left the position at the minimum of 40, but a later request of 100 is cut to
    // the limit of 30.
    EXPECT_EQ (layout.getPosition(), 30);

    layout.setSizeLimit (SplitLayout::noLimit);
    layout.setPosition (100);
    layout.setMinimum (120);
    EXPECT_EQ (layout.getPosition(), 120);
    layout.setMinimum (50);
    // Raising the minimum above the position pushes the position up; lowering the minimum again
    // leaves 120 rather than going back to 100.
    EXPECT_EQ (layout.getPosition(), 120);
}

namespace
{
// A bar that listens to itself and logs the drag start, each move with its reported position, and
// the drag end.
struct Bar : SplitterBar, SplitterBar::Listener
{
    explicit Bar (SplitLayout& l) : SplitterBar (l) { addListener (this); }

    void splitterDragStarted (SplitterBar*) override { log.add ("start"); }
    void splitterMoved (SplitterBar*, int p) override { log.add ("moved " + std::to_string (p)); }
    void splitterDragEnded (SplitterBar*) override { log.add ("end"); }
    void holdByOtherPointer() { getPointerCapture().capture (7); }

    EventLog log;
};

// Presses at (2, 2), drags to points offset from there along the bar's axis, then releases back at
// the press point. Each event carries (2, 2) as its mouse-down position, so every distance counts
// from the press and not from the previous drag.
void drag (Bar& bar, const std::vector<int>& distances, bool sideBySide)
{
    const juce::Point<int> start (2, 2);
    bar.mouseDown (mouseAt (bar, start, leftButton, start));

    for (const auto d : distances)
    {
        const auto p = sideBySide ? start + juce::Point<int> (d, 0) : start + juce::Point<int> (0, d);
        bar.mouseDrag (mouseAt (bar, p, leftButton, start));
    }

    bar.mouseUp (mouseAt (bar, start, leftButton, start));
}
} // namespace

TEST (SplitterBar, DraggingMovesThePositionAndReportsThePointer)
{
    struct Case
    {
        const char* name;
        bool sideBySide, fromEnd;
        int limit;
        std::vector<int> distances;
        std::vector<std::string> events;
        int finalPosition;
    };

    // Each case starts at 100 with minimum 40, so the report is 100 plus the distance (minus it
    // from the end), even when the position is held: -90 reports 10 but stops at 40. With a limit
    // of 30 the bar starts at 30. A drag of +20 reports 50, which is above the minimum and so held
    // to the limit; -5 reports 25, below the minimum, and leaves 40.
    const std::vector<Case> cases {
        { "dragging right widens the sized pane",
          true,
          false,
          SplitLayout::noLimit,
          { 10, 50 },
          { "start", "moved 110", "moved 150", "end" },
          150 },
        { "dragging past the minimum stops there but reports the raw position",
          true,
          false,
          SplitLayout::noLimit,
          { -90 },
          { "start", "moved 10", "end" },
          40 },
        { "with a limit below the minimum, drags above the minimum give the limit and below it the minimum",
          true,
          false,
          30,
          { 20, -5 },
          { "start", "moved 50", "moved 25", "end" },
          40 },
        { "from the end, dragging right narrows the sized pane",
          true,
          true,
          SplitLayout::noLimit,
          { 30 },
          { "start", "moved 70", "end" },
          70 },
        { "stacked bars follow the vertical distance",
          false,
          false,
          SplitLayout::noLimit,
          { 25 },
          { "start", "moved 125", "end" },
          125 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        SplitLayout layout (c.sideBySide, 1, 100, c.fromEnd, 40);
        layout.setBounds ({ 0, 0, 500, 500 });

        // A limit is set only where a case has one; the request of 100 that follows puts the bar
        // at that limit before the drag.
        if (c.limit != SplitLayout::noLimit)
        {
            layout.setSizeLimit (c.limit);
            layout.setPosition (100);
            ASSERT_EQ (layout.getPosition(), c.limit);
        }

        Bar bar (layout);
        bar.setSize (5, 5);
        const auto startPosition = layout.getPosition();
        drag (bar, c.distances, c.sideBySide);
        EXPECT_EQ (bar.log.events, c.events);
        EXPECT_EQ (layout.getPosition(), c.finalPosition) << "started at " << startPosition;
    }
}

TEST (SplitterBar, ASecondPointerCannotDragAHeldBar)
{
    SplitLayout layout (true, 1, 100, false, 40);
    layout.setBounds ({ 0, 0, 500, 500 });
    Bar bar (layout);
    bar.holdByOtherPointer();
    drag (bar, { 50 }, true);
    EXPECT_TRUE (bar.log.events.empty());
    EXPECT_EQ (layout.getPosition(), 100);

    // Right-button drags are not drags either.
    Bar free (layout);
    free.mouseDown (mouseAt (free, { 2, 2 }, rightButton));
    free.mouseDrag (mouseAt (free, { 40, 2 }, rightButton, { 2, 2 }));
    free.mouseUp (mouseAt (free, { 40, 2 }, rightButton, { 2, 2 }));
    EXPECT_TRUE (free.log.events.empty());
    // The side-by-side bar shows the left-right resize cursor and stays above the panes it
    // overlaps.
    EXPECT_EQ (free.getMouseCursor(), juce::MouseCursor (juce::MouseCursor::LeftRightResizeCursor));
    EXPECT_TRUE (free.isAlwaysOnTop());
}

namespace
{
/** An owner that lays its panes out again whenever the bar moves, as the preset browser does. */
struct SplitOwner : juce::Component, SplitterBar::Listener
{
    SplitLayout layout { true, 1, 100, false, 40 };
    SplitterBar bar { layout };
    juce::Component left, right;

    SplitOwner()
    {
        addAndMakeVisible (left);
        addAndMakeVisible (right);
        // Added last, the bar lies above both panes where it overlaps them, so presses there reach
        // the bar.
        addAndMakeVisible (bar);
        bar.addListener (this);
    }

    void resized() override
    {
        layout.setBounds (getLocalBounds());
        layout.layout (&left, &bar, &right);
    }

    void splitterDragStarted (SplitterBar*) override {}
    void splitterMoved (SplitterBar*, int) override { layout.layout (&left, &bar, &right); }
    void splitterDragEnded (SplitterBar*) override {}
};
} // namespace

TEST (SplitterBar, ARealDragFollowsThePointerWhileThePanesMove)
{
    TestWindow window (400, 200);
    SplitOwner owner;
    owner.setBounds (0, 0, 400, 200);
    window.addAndMakeVisible (owner);
    EXPECT_EQ (owner.bar.getBounds(), juce::Rectangle<int> (98, 0, 5, 200));
    // (100, 50) lies in the one-pixel gap with the bar over it, so the press lands on the bar.
    EXPECT_EQ (owner.bar.getParentComponent()->getComponentAt (100, 50), &owner.bar);

    window.mouse ({ 100, 50 }, noButtons);
    window.mouse ({ 100, 50 }, leftButton);

    for (const auto x : { 110, 130, 150, 170 })
        window.mouse ({ x, 52 }, leftButton);

    window.mouse ({ 170, 52 }, noButtons);
    // The bar moves under the pointer on every step, yet the position ends at the pointer's x of
    // 170. The left pane is 170 wide and the right pane starts after the one-pixel gap.
    EXPECT_EQ (owner.layout.getPosition(), 170);
    EXPECT_EQ (owner.left.getWidth(), 170);
    EXPECT_EQ (owner.right.getX(), 171);
    window.removeChildComponent (&owner);
}
