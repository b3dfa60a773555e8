/*
 * Checks how HeaderComponent fills its band and where it draws the accent line, how a shadowed
 * header passes mouse clicks through, and that WexTreeView repaints when keyboard focus enters or
 * leaves it. The tree test moves focus between two plain focusable components and the tree inside
 * a real window, pumping the loop after each move.
 */
#include "tests/toolkit/widgets/WidgetTestSupport.h"
#include "toolkit/widgets/HeaderComponent.h"
#include "toolkit/widgets/WexTreeView.h"

using namespace widgettest;

TEST (HeaderComponent, FillsItsBandAndDrawsTheAccentLine)
{
    struct Case
    {
        int height;
        bool accent;
        int firstAccentRow;
    };

    // The accent fills the bottom two rows (rows 18 and 19 of 20); a 1-row header is all accent;
    // without the accent, first row 20 means no row has it.
    for (const auto& c : std::vector<Case> { { 1, true, 0 }, { 20, true, 18 }, { 20, false, 20 } })
    {
        SCOPED_TRACE (std::to_string (c.height) + (c.accent ? " with accent" : ""));
        HeaderComponent header (false, juce::Colour (0xff303030), c.accent);
        header.setSize (50, c.height);
        const auto image = snapshot (header);

        for (int y = 0; y < c.height; ++y)
            EXPECT_EQ (pixel (image, 25, y),
                       y >= c.firstAccentRow ? juce::Colour (0xff1a9dc8) : juce::Colour (0xff303030))
                << y;
    }

    // With its first argument true, the header ignores clicks on itself but still lets its
    // children get them.
    HeaderComponent shadowed (true, juce::Colours::black, false);
    bool self = true, children = false;
    shadowed.getInterceptsMouseClicks (self, children);
    EXPECT_FALSE (self);
    EXPECT_TRUE (children);
}

namespace
{
// Counts its paints so a test can see that a focus change caused a repaint.
struct CountingTree : WexTreeView
{
    int paints = 0;
    void paint (juce::Graphics& g) override
    {
        ++paints;
        WexTreeView::paint (g);
    }
};

struct Focusable : juce::Component
{
    Focusable() { setWantsKeyboardFocus (true); }
    void paint (juce::Graphics& g) override { g.fillAll (juce::Colours::grey); }
};
} // namespace

TEST (WexTreeView, RepaintsWhenTheFocusEntersOrLeavesIt)
{
    TestWindow window (300, 200);
    CountingTree tree;
    Focusable a, b;
    tree.setBounds (0, 0, 100, 200);
    a.setBounds (150, 0, 50, 50);
    b.setBounds (150, 100, 50, 50);
    window.addAndMakeVisible (tree);
    window.addAndMakeVisible (a);
    window.addAndMakeVisible (b);

    // Focus notifications reach the tree through the message loop. Other windows on a shared
    // display may cause extra paints, so the paint count is checked only for growth.
    ASSERT_TRUE (focusOn (a));
    pump (60);
    EXPECT_FALSE (tree.isDrawnFocused());

    // Moving focus between the two outside components first shows that such moves leave the tree
    // drawn unfocused.
    ASSERT_TRUE (focusOn (b));
    pump (60);
    ASSERT_TRUE (focusOn (a));
    pump (60);
    EXPECT_FALSE (tree.isDrawnFocused());

    const auto beforeEntering = tree.paints;
    ASSERT_TRUE (focusOn (tree));
    pump (60);
    EXPECT_TRUE (tree.isDrawnFocused());
    EXPECT_GT (tree.paints, beforeEntering);

    const auto beforeLeaving = tree.paints;
    ASSERT_TRUE (focusOn (a));
    pump (60);
    EXPECT_FALSE (tree.isDrawnFocused());
    EXPECT_GT (tree.paints, beforeLeaving);

    // After focus leaves, the centre of the tree shows the TreeView background colour.
    EXPECT_EQ (pixel (snapshot (tree), 50, 100), tree.findColour (juce::TreeView::backgroundColourId));

    // Detaches the locals before the window is destroyed.
    window.removeChildComponent (&tree);
    window.removeChildComponent (&a);
    window.removeChildComponent (&b);
}
