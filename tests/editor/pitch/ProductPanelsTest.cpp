/*
 * Checks how the product's small panels draw, hit-test, own their children and ask for repaints:
 * the tab with its sloped caption, the voice and LFO dots, the divider and the filter frame. Most
 * tests draw a component with pitchtest::draw over a probe background, then read single pixels or
 * count pixels of one colour. A pixel that still shows the probe colour is one the shape left
 * unpainted. The helper types below count deletions, repaint requests and mouse presses, so
 * ownership, invalidation and click routing can be observed without reaching into the panels.
 */
#include "editor/product/Divider.h"
#include "editor/product/FilterFrame.h"
#include "editor/product/LFOColourPanel.h"
#include "editor/product/Tab.h"
#include "editor/product/UiBody.h"
#include "editor/product/VoiceStateDisplay.h"
#include "tests/editor/pitch/PitchTestSupport.h"
#include "tests/toolkit/GuiTestSupport.h"
#include "tests/toolkit/widgets/WidgetTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

using pitchtest::draw;

namespace
{
// Equals the default background of pitchtest::draw, so a probe that expects it checks for a pixel
// the component did not paint.
const juce::Colour probeBackground { 0xff00ff00 };
// Expected colours of the tab's caption, the lower shaded part of its body, and a voice dot that
// is off. Probes compare against them exactly or with a tolerance.
const juce::Colour headerColour { 0xff292b30 };
const juce::Colour shadeColour { 0xff24252f };
const juce::Colour offGrey { 0xff404040 };

/** The body above the shading curve: the panel colour darkened by 0.09. */
juce::Colour upperBodyColour() { return shadeColour.darker (0.09f); }

// Keeps the probe tables short; the coordinates are image pixels and must lie inside the image.
juce::Colour at (const juce::Image& image, int x, int y) { return image.getPixelAt (x, y); }

/** Counts its own deletion, to see who owns it. */
struct Child : juce::Component
{
    // Holds a reference, so the counter must outlive every Child made with it; the tests keep the
    // counter in the enclosing scope.
    explicit Child (int& deletionsToCount) : deletions (deletionsToCount) {}
    ~Child() override { ++deletions; }
    int& deletions;
};

/** Counts the repaints asked of the component it is installed on; paints straight from it. */
struct RepaintCounter : juce::CachedComponentImage
{
    explicit RepaintCounter (juce::Component& c) : owner (c) {}
    // Painting straight from the owner keeps the component drawable while this object replaces its
    // cache, so installing it changes only how invalidation is observed.
    void paint (juce::Graphics& g) override { owner.paint (g); }
    bool invalidateAll() override { return countOne(); }
    bool invalidate (const juce::Rectangle<int>&) override { return countOne(); }
    // Both invalidation entry points go through here, so a whole-component repaint and a partial
    // one each count once.
    bool countOne()
    {
        ++count;
        return false;
    }
    void releaseResources() override {}
    juce::Component& owner;
    int count = 0;
};

/** Records presses that reach it. */
struct ClickTarget : juce::Component
{
    void mouseDown (const juce::MouseEvent&) override { ++presses; }
    int presses = 0;
};
} // namespace

TEST (Tab, CaptionSlopesIntoTheBodyAtTheTabWidth)
{
    Tab tab (186.0f);
    tab.setSize (400, 200);
    const auto image = draw (tab);
    saveArtefact (image, "tab-186");

    struct Probe
    {
        const char* what;
        int x, y;
        juce::Colour colour;
    };
    // The slope runs from x = 161 to x = 211, so x = 186, the width given to the constructor, is
    // its middle. There y = 8 is still background and y = 18 is already caption. The top-left body
    // corner at (0, 27) is square while the other three corners are rounded and show background.
    // Rows near y = 195 and the middle at y = 170 fall below the shading curve in the lighter
    // shade; y = 40 to 100 lie above it.
    const Probe probes[] = {
        { "caption top, left of the slope", 150, 2, headerColour },
        { "caption top, just before the slope", 158, 1, headerColour },
        { "right of the slope's start at the top", 170, 1, probeBackground },
        { "above the slope's middle", 186, 8, probeBackground },
        { "below the slope's middle", 186, 18, headerColour },
        { "below the lower curve", 200, 25, headerColour },
        { "above the lower curve", 200, 18, probeBackground },
        { "beyond the slope's foot", 215, 22, probeBackground },
        { "far right of the caption", 380, 10, probeBackground },
        { "body under the caption", 100, 40, upperBodyColour() },
        { "body under the open top", 300, 40, upperBodyColour() },
        { "square top-left corner of the body", 0, 27, upperBodyColour() },
        { "rounded top-right corner of the body", 399, 26, probeBackground },
        { "rounded bottom-left corner", 0, 199, probeBackground },
        { "rounded bottom-right corner", 399, 199, probeBackground },
        { "lighter shade at the bottom left", 20, 195, shadeColour },
        { "lighter shade at the bottom right", 380, 195, shadeColour },
        { "darker above the shade on the left", 5, 50, upperBodyColour() },
        { "lighter below the curve in the middle", 150, 170, shadeColour },
        { "darker above the curve in the middle", 150, 100, upperBodyColour() },
    };

    for (const auto& p : probes)
    {
        SCOPED_TRACE (p.what);
        // The tolerance of 2 allows for rounding in darker(); on failure the pixel actually found
        // is printed.
        EXPECT_TRUE (isNear (at (image, p.x, p.y), p.colour, 2)) << at (image, p.x, p.y).toDisplayString (true);
    }

    // The caption runs flat to x = 161 and meets the body's top edge at x = 211.
    const auto header = tab.getHeaderPath().getBounds();
    EXPECT_NEAR (header.getX(), 0.0f, 1.0e-3f);
    EXPECT_NEAR (header.getY(), 0.0f, 1.0e-3f);
    EXPECT_NEAR (header.getRight(), 211.0f, 1.0e-3f);
    EXPECT_TRUE (tab.getHeaderPath().contains (160.5f, 0.2f));
    EXPECT_FALSE (tab.getHeaderPath().contains (166.0f, 0.2f));
    EXPECT_TRUE (tab.getHeaderPath().contains (210.5f, 27.5f));
    EXPECT_FALSE (tab.getHeaderPath().contains (211.5f, 27.5f));
    // The body starts at y = 26 and fills the remaining 174 rows of the 200-high tab, leaving the
    // 26 rows above it to the caption.
    EXPECT_EQ (tab.getBodyPath().getBounds(), juce::Rectangle<float> (0.0f, 26.0f, 400.0f, 174.0f));

    // Caption and body form one outline: no gap of background between them along the join.
    for (int x = 0; x < 211; x += 10)
        EXPECT_FALSE (isNear (at (image, x, 26), probeBackground, 40)) << x;
}

TEST (Tab, SmallTabsShrinkTheirTopLeftCorner)
{
    struct Case
    {
        int width, height;
        float cornerX, cornerY;
    };
    // The expected corner is 6 by 6 unless half the width or height is smaller. So 10 x 40 gives 5
    // across and 6 down, and 4 x 6 gives 2 by 3.
    const Case cases[] = {
        { 400, 200, 6.0f, 6.0f }, { 10, 10, 5.0f, 5.0f }, { 10, 40, 5.0f, 6.0f },
        { 40, 10, 6.0f, 5.0f },   { 12, 12, 6.0f, 6.0f }, { 4, 6, 2.0f, 3.0f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (std::to_string (c.width) + " x " + std::to_string (c.height));
        Tab tab (100.0f);
        tab.setSize (c.width, c.height);
        const auto& header = tab.getHeaderPath();

        // The corner is a quarter ellipse of the corner size: inside it just within, outside just beyond.
        const float d = std::sqrt (0.5f);
        auto onCorner = [&] (float share) {
            return juce::Point<float> (c.cornerX * (1.0f - share * d), c.cornerY * (1.0f - share * d));
        };
        EXPECT_TRUE (header.contains (onCorner (0.9f)));
        EXPECT_FALSE (header.contains (onCorner (1.1f)));
        // The curve ends on the edges at the corner size.
        EXPECT_TRUE (header.contains (0.05f, c.cornerY + 0.3f));
        // The 0.05 inset keeps each point inside the path's straight edge, and the 0.3 step lies
        // just past where the curve has joined that edge.
        EXPECT_TRUE (header.contains (c.cornerX + 0.3f, 0.05f));
    }
}

TEST (Tab, ClicksBesideItsChildrenReachWhatLiesBehind)
{
    widgettest::TestWindow window (300, 200);
    ClickTarget behind;
    window.addAndMakeVisible (behind);
    behind.setBounds (window.getLocalBounds());

    // Created with new because it is deleted by hand at the end; the button belongs to the tab,
    // which deletes its children.
    auto* tab = new Tab (60.0f);
    window.addAndMakeVisible (tab);
    tab->setBounds (20, 20, 200, 150);
    auto* button = new ClickTarget();
    tab->addAndMakeVisible (button);
    button->setBounds (50, 60, 40, 30);
    // Runs pending messages so the window is showing before any hit-test.
    widgettest::pump (50);

    struct Case
    {
        const char* what;
        juce::Point<int> position;
        int behindPresses;
        int buttonPresses;
    };
    // Positions are in window coordinates. The tab sits at (20, 20), so the child covers x 70 to
    // 110 and y 80 to 110, and (85, 95) lands on it. Every other point, even one on the tab's
    // caption or body, must resolve to the target behind.
    const Case cases[] = {
        { "on the caption", { 40, 30 }, 1, 0 },
        { "on the body", { 150, 120 }, 1, 0 },
        { "on the child", { 85, 95 }, 0, 1 },
        { "outside the tab", { 260, 180 }, 1, 0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        behind.presses = 0;
        button->presses = 0;
        // getComponentAt checks hit-testing alone; the press counts then confirm that a real click
        // followed it.
        EXPECT_EQ (window.getComponentAt (c.position),
                   c.buttonPresses != 0 ? static_cast<juce::Component*> (button)
                                        : static_cast<juce::Component*> (&behind));
        window.mouse (c.position, widgettest::leftButton);
        // Releasing the button lets the next case start with no button held.
        window.mouse (c.position, widgettest::noButtons);
        EXPECT_EQ (behind.presses, c.behindPresses);
        EXPECT_EQ (button->presses, c.buttonPresses);
    }

    // Deleting the tab also deletes the button it owns.
    delete tab;
}

TEST (Tab, BodyAndTabDeleteTheirChildren)
{
    int deletions = 0;

    {
        UiBody body;
        auto tab = std::make_unique<Tab> (80.0f);
        tab->addAndMakeVisible (new Child (deletions));
        tab->addAndMakeVisible (new Child (deletions));
        // After release() the body owns the tab. Leaving the scope must delete all three Child
        // objects: two under the tab and one directly under the body.
        body.addAndMakeVisible (tab.release());
        body.addAndMakeVisible (new Child (deletions));
        EXPECT_EQ (deletions, 0);
    }

    EXPECT_EQ (deletions, 3);

    // A child taken away before is no longer the panel's to delete.
    Child kept (deletions);
    {
        Tab tab (80.0f);
        tab.addAndMakeVisible (kept);
        tab.removeChildComponent (&kept);
    }
    // kept lives on the stack, so the count staying at 3 shows that the tab did not delete a child
    // removed from it.
    EXPECT_EQ (deletions, 3);
}

TEST (VoiceStateDisplay, ShowsTheVoiceColourWhileOnAndGreyWhileOff)
{
    // Expected colours for voices 0 to 4, in index order.
    const juce::uint32 voiceColours[] = { 0xfff1c40f, 0xff269d5c, 0xffab4bc3, 0xffe94441, 0xfffa7611 };

    for (int voice = 0; voice < 5; ++voice)
    {
        SCOPED_TRACE (voice);
        VoiceStateDisplay dot (voice);
        dot.setSize (12, 12);
        EXPECT_FALSE (dot.isVoiceOn());

        // Off, on, off checks both directions of the switch and that turning off restores the
        // grey.
        for (bool on : { false, true, false })
        {
            dot.setOn (on);
            const auto image = draw (dot);
            const auto expected = on ? juce::Colour (voiceColours[voice]) : offGrey;

            EXPECT_EQ (at (image, 6, 6), expected);
            // The 6 x 6 square at the centre of the 12 x 12 dot, 36 pixels, must be exactly the
            // expected colour, so any antialiasing stays on the rim.
            EXPECT_EQ (countPixels (image, expected, { 3, 3, 6, 6 }), 36);
            // A round dot leaves its corners alone.
            EXPECT_EQ (at (image, 0, 0), probeBackground);
            EXPECT_EQ (at (image, 11, 11), probeBackground);
        }
    }
}

TEST (VoiceStateDisplay, RepaintsOnlyWhenTheStateChanges)
{
    VoiceStateDisplay dot (2);
    dot.setSize (10, 10);
    // The component takes ownership of the cached image, so this pointer is kept only to read and
    // reset the count.
    auto* counter = new RepaintCounter (dot);
    dot.setCachedComponentImage (counter);
    dot.setVisible (true);
    // Cleared after setup, so only repaints caused by setOn are counted.
    counter->count = 0;

    struct Step
    {
        bool on;
        int repaints;
    };
    // Only a change of state asks for a repaint, and then exactly one. Setting the state the dot
    // already has asks for none, including the first false on a dot that starts off.
    const Step steps[] = { { false, 0 }, { true, 1 }, { true, 0 }, { false, 1 }, { false, 0 } };

    for (const auto& s : steps)
    {
        dot.setOn (s.on);
        EXPECT_EQ (counter->count, s.repaints) << s.on;
        counter->count = 0;
    }
}

TEST (LFOColourPanel, EachLfoTakesItsColourFromTheFarEndOfTheTable)
{
    struct Case
    {
        int lfo;
        juce::uint32 colour;
    };
    // Each LFO takes a voice colour from the end of that table backwards: LFO 0 gets voice 4's
    // colour and LFO 3 gets voice 1's.
    const Case cases[] = { { 0, 0xfffa7611 }, { 1, 0xffe94441 }, { 2, 0xffab4bc3 }, { 3, 0xff269d5c } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.lfo);
        LFOColourPanel dot (c.lfo);
        dot.setSize (16, 16);
        const auto image = draw (dot);

        // The central 8 x 8 square of the 16 x 16 dot, 64 pixels, must be solid, while the top
        // corners show background.
        EXPECT_EQ (countPixels (image, juce::Colour (c.colour), { 4, 4, 8, 8 }), 64);
        EXPECT_EQ (at (image, 0, 0), probeBackground);
        EXPECT_EQ (at (image, 15, 0), probeBackground);
    }
}

TEST (Divider, FillsItsWholeAreaInItsColour)
{
    Divider divider;
    divider.setSize (30, 2);
    EXPECT_EQ (divider.getLineColour(), juce::Colour (0xff0e0f19));
    // isUniform checks every pixel, so the fill must cover the whole bounds whether the divider is
    // wide and flat or tall and narrow.
    EXPECT_TRUE (isUniform (draw (divider), juce::Colour (0xff0e0f19)));

    divider.setLineColour (juce::Colour (0xff123456));
    divider.setSize (1, 40);
    EXPECT_TRUE (isUniform (draw (divider), juce::Colour (0xff123456)));
}

TEST (FilterFrame, IsAPillWithFullyRoundedEnds)
{
    struct Case
    {
        int width, height;
    };
    const Case cases[] = { { 120, 20 }, { 60, 30 }, { 20, 20 } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (std::to_string (c.width) + " x " + std::to_string (c.height));
        FilterFrame frame;
        frame.setSize (c.width, c.height);
        const auto image = draw (frame);
        const juce::Colour pill (0xff101010);
        const int mid = c.height / 2;

        EXPECT_EQ (at (image, c.width / 2, mid), pill);
        // (height / 2, 1) is where the left end's half circle meets the top edge, one row down, so
        // it must already be filled.
        EXPECT_EQ (at (image, c.height / 2, 1), pill);
        // The ends are half circles: the corners stay clear, the middle of each end is filled.
        EXPECT_EQ (at (image, 0, 0), probeBackground);
        EXPECT_EQ (at (image, c.width - 1, c.height - 1), probeBackground);
        // (1, 2) lies outside a half circle of radius height / 2 in every case: for height 20 its
        // centre is about 11.3 from (10, 10). (1, mid) lies on the axis and inside.
        EXPECT_EQ (at (image, 1, 2), probeBackground);
        EXPECT_EQ (at (image, 1, mid), pill);
        EXPECT_EQ (at (image, c.width - 2, mid), pill);
    }
}
