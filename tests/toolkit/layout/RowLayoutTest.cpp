/*
 * Tests a row layout that places components along one axis, the component that wraps it, and a
 * panel painter. A RowLayout holds component pointers with a Spec for each, and layout() sets
 * every component's bounds and visibility inside the given area. In the cases here a row leaves 4
 * units at each end and 6 between neighbours, centres items on the cross axis, and hides items
 * that do not fit. The panel test paints into an image and reads pixels back.
 */
#include "toolkit/layout/RowLayoutComp.h"
#include "toolkit/layout/ShadowedPanel.h"

#include <gtest/gtest.h>

#include <array>

namespace
{
// Builds a Spec of the given size and passes atEnd on to setAtEnd as 1 or 0.
RowLayout::Spec spec (int w, int h, bool fill = false, bool atEnd = false)
{
    RowLayout::Spec s (w, h);
    s.setFill (fill);
    s.setAtEnd (atEnd ? 1 : 0);
    return s;
}

// The expected outcome for one item; bounds are compared only when visible is true, so hidden
// entries leave them empty.
struct Expect
{
    bool visible;
    juce::Rectangle<int> bounds;
};
} // namespace

TEST (RowLayout, PlacesStartEndAndFillItemsInListOrder)
{
    struct Case
    {
        const char* name;
        int orientation;
        std::vector<RowLayout::Spec> specs;
        std::vector<Expect> expected;
    };

    // In the first case the 20-wide item spans 4 to 24, and the fill item starts 6 later at 30 and
    // grows to 196, which is 200 less the 4-unit end margin; the end item listed after it finds no
    // room and is hidden. In the second case the end item is placed first at 166 to 196, and the
    // fill stops 6 short of it at 160. In the vertical case the spec's first argument still sets
    // the width, so the 10 by 20 item is centred across at x 5.
    const std::vector<Case> cases {
        { "a fill item listed before an end item leaves it no room",
          0,
          { spec (20, 10), spec (0, 10, true), spec (30, 10, false, true) },
          { { true, { 4, 5, 20, 10 } }, { true, { 30, 5, 166, 10 } }, { false, {} } } },
        { "an end item listed before the fill item keeps its place",
          0,
          { spec (20, 10), spec (30, 10, false, true), spec (0, 10, true) },
          { { true, { 4, 5, 20, 10 } }, { true, { 166, 5, 30, 10 } }, { true, { 30, 5, 130, 10 } } } },
        { "an item that does not fit is hidden and a later smaller one takes its place",
          0,
          { spec (150, 10), spec (100, 10), spec (30, 10) },
          { { true, { 4, 5, 150, 10 } }, { false, {} }, { true, { 160, 5, 30, 10 } } } },
        { "a negative cross size spans the whole height", 0, { spec (20, -1) }, { { true, { 4, 0, 20, 20 } } } },
        { "the vertical pass exchanges the axes",
          1,
          { spec (10, 20), spec (-1, 0, true), spec (6, 30, false, true) },
          { { true, { 5, 4, 10, 20 } }, { true, { 0, 30, 20, 166 } }, { false, {} } } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // The array is declared before the row, so the row, which keeps pointers to these
        // components, is destroyed first; no case lists more than three specs.
        std::array<juce::Component, 3> items;
        RowLayout row;
        row.setOrientation (c.orientation);

        for (std::size_t i = 0; i < c.specs.size(); ++i)
            row.add (&items[i], c.specs[i]);

        // Either orientation gets 200 units along the main axis and 20 across, so the same numbers
        // apply.
        row.layout (c.orientation == 0 ? juce::Rectangle<int> (0, 0, 200, 20) : juce::Rectangle<int> (0, 0, 20, 200));

        for (std::size_t i = 0; i < c.expected.size(); ++i)
        {
            SCOPED_TRACE ("item " + std::to_string (i));
            EXPECT_EQ (items[i].isVisible(), c.expected[i].visible);

            if (c.expected[i].visible)
            {
                EXPECT_EQ (items[i].getBounds(), c.expected[i].bounds);
            }
        }
    }
}

TEST (RowLayout, NeighbourGapsTakeTheLargerNotTheSum)
{
    juce::Component a, b, c, d;
    RowLayout row;
    auto sb = spec (10, 10);
    sb.setGapBefore (10);
    row.add (&a, spec (10, 10));
    row.add (&b, sb);

    auto sc = spec (10, 10, false, true);
    sc.setGaps (2);
    auto sd = spec (10, 10, false, true);
    sd.setGapAfter (9);
    row.add (&c, sc);
    row.add (&d, sd);

    row.layout ({ 0, 0, 200, 20 });
    // Item a spans 4 to 14. Item b's gap of 10 beats the usual 6 instead of adding to it, so b
    // starts at 24. End items are placed from the end inward in list order: c sits at the 4-unit
    // end margin, and d's gap of 9 toward c beats c's gap of 2.
    EXPECT_EQ (a.getX(), 4);
    EXPECT_EQ (b.getX(), 4 + 10 + 10);
    EXPECT_EQ (c.getRight(), 196);
    EXPECT_EQ (d.getRight(), c.getX() - 9);
}

TEST (RowLayout, ExplicitCrossPositionHiddenSpecsInsertAndRemove)
{
    juce::Component a, b, c, stranger;
    RowLayout row;
    auto sa = spec (10, 6);
    sa.setExplicitCrossPosition (1);
    sa.setCrossPosition (2);
    row.add (&a, sa);

    auto sb = spec (10, 6);
    sb.setVisible (false);
    row.add (&b, sb);
    row.insert (&c, spec (10, 6), 0);

    // Item c was inserted at index 0, so it comes first at x 4, centred at (20 - 6) / 2 = 7. Item
    // a follows at 4 + 10 + 6 = 20 but uses its set cross position 2. Item b's hidden spec takes
    // no space.
    row.layout ({ 0, 0, 200, 20 });
    EXPECT_EQ (c.getBounds(), juce::Rectangle<int> (4, 7, 10, 6));
    EXPECT_EQ (a.getBounds(), juce::Rectangle<int> (20, 2, 10, 6));
    EXPECT_FALSE (b.isVisible());

    ASSERT_NE (row.getSpec (&a), nullptr);
    EXPECT_EQ (row.getSpec (&stranger), nullptr);

    // Removing a component that was never added leaves the count at 3; removing c also hides it.
    row.remove (&stranger);
    EXPECT_EQ (row.getNumItems(), 3);
    row.remove (&c);
    EXPECT_FALSE (c.isVisible());
    EXPECT_EQ (row.getNumItems(), 2);
}

TEST (RowLayoutComp, LaysItsChildrenOutWhenResized)
{
    RowLayoutComp comp;
    juce::Component child;
    comp.addAndMakeVisible (child);
    comp.getLayout().add (&child, spec (0, -1, true));
    // Resizing runs the layout: the fill item spans 100 - 2 × 4 = 92 units, and its negative cross
    // size takes the full 30.
    comp.setSize (100, 30);
    EXPECT_EQ (child.getBounds(), juce::Rectangle<int> (4, 0, 92, 30));
}

TEST (ShadowedPanel, FillsTheRoundedAreaWithAnInnerShadowAndRestoresTheState)
{
    juce::Image image (juce::Image::ARGB, 120, 100, true);
    juce::Graphics g (image);
    g.setColour (juce::Colours::green);

    gfx::ShadowedPanel panel;
    // The panel covers x 10 to 110 and y 10 to 90 of the 120 by 100 image.
    panel.paint (g, { 10, 10, 100, 80 });

    // Outside the panel nothing is painted; the corners are rounded off.
    EXPECT_EQ (image.getPixelAt (5, 5).getAlpha(), 0);
    EXPECT_EQ (image.getPixelAt (11, 11).getAlpha(), 0);

    // The centre is the fill; the top-left edge lies in the shadow and is darker than the far edge.
    EXPECT_EQ (image.getPixelAt (60, 50), juce::Colour (0xff565680));
    EXPECT_LT (image.getPixelAt (60, 11).getBrightness(), image.getPixelAt (60, 50).getBrightness());
    EXPECT_LT (image.getPixelAt (60, 11).getBrightness(), image.getPixelAt (60, 88).getBrightness() + 0.001f);

    // The caller's colour and clip survive, and an empty area draws nothing.
    juce::Image empty (juce::Image::ARGB, 20, 20, true);
    juce::Graphics g2 (empty);
    g2.setColour (juce::Colours::green);
    panel.paint (g2, { 5, 5, 0, 0 });
    // This green pixel is erased again straight after the check, so the loop below sees only what
    // the panel itself drew.
    g2.fillRect (0, 0, 1, 1);
    EXPECT_EQ (empty.getPixelAt (0, 0), juce::Colours::green);
    empty.setPixelAt (0, 0, juce::Colours::transparentBlack);

    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 20; ++x)
            ASSERT_EQ (empty.getPixelAt (x, y).getAlpha(), 0) << x << "," << y;
}
