/*
 * Tests four display widgets by painting them into images and counting pixels of known colours: a
 * ScaledImagePanel that picks one of several images for its display scale, an ImagePanel that
 * shows a copy of a source image, a ContainerWidget whose colour and children follow it, and a
 * ShadowMaker that puts a shadow picture behind a control. paintAlone draws a component at its own
 * size into an image that starts transparent, so unpainted pixels keep alpha 0. The PanelTest
 * fixture supplies a FactoryFixture; widgets made through its factory go into its id map, which
 * the container test checks is emptied again.
 */
#include "editor/commands/ContainerWidget.h"
#include "editor/commands/ImagePanel.h"
#include "editor/commands/ScaledImagePanel.h"
#include "editor/commands/ShadowMaker.h"
#include "editor/commands/SvgCommandButton.h"
#include "tests/editor/commands/CommandTestSupport.h"
#include "tests/toolkit/GuiTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

using namespace commandtest;

namespace
{
// Builds a width by height ARGB image of one flat colour; clear replaces pixels rather than
// blending, so the stored colour is exactly the one given.
juce::Image solidImage (int width, int height, juce::Colour colour)
{
    juce::Image image (juce::Image::ARGB, width, height, true);
    image.clear (image.getBounds(), colour);
    return image;
}

/** Paints the component alone, unscaled, into an image of its size. */
juce::Image paintAlone (juce::Component& c)
{
    // Starts fully transparent, so anything the component does not paint counts as empty for
    // countOpaquePixels.
    juce::Image image (juce::Image::ARGB, c.getWidth(), c.getHeight(), true);
    juce::Graphics g (image);
    c.paintEntireComponent (g, true);
    return image;
}

// undo is declared before fixture because fixture is built with a reference to it and members
// initialise in declaration order.
struct PanelTest : ::testing::Test
{
    widgetdoubles::Undo undo;
    FactoryFixture fixture { undo };
};
} // namespace

TEST_F (PanelTest, ScaledImagePanelPicksTheImageForTheDisplayScale)
{
    // Pure red, green and blue, so no colour can be mistaken for another even with the tolerance
    // of 40 used below.
    const juce::Colour colours[] = { juce::Colour (0xffff0000), juce::Colour (0xff00ff00), juce::Colour (0xff0000ff) };
    // Each image doubles the last: 50x100, 100x200, 200x400.
    const auto small = solidImage (50, 100, colours[0]);
    const auto middle = solidImage (100, 200, colours[1]);
    const auto large = solidImage (200, 400, colours[2]);

    juce::Component scaler;
    auto made = fixture.types.construct (ScaledImagePanel::typeId);
    auto* panel = dynamic_cast<ScaledImagePanel*> (made.get());
    ASSERT_NE (panel, nullptr);
    // The panel goes inside scaler, so the transform later set on scaler is the display scale the
    // panel sees.
    fixture.factory.addWidget (&scaler, panel, fixture.factory.nextWidgetId(), {}, 0, 0, true);
    panel->setSize (80, 100);
    panel->setImages ({ &small, &middle, &large });

    struct Case
    {
        float scale;
        int expected;
    };
    // The table fits picking the first image at least as tall as the panel's 100 rows times the
    // scale, else the largest: at 1.5 the panel needs 150 rows, so the 200-row middle image; at
    // 3.0 it needs 300, so the 400-row one; at 5.0 none is tall enough, so the largest; at 0.5 the
    // smallest.
    const Case cases[] = { { 1.0f, 0 }, { 1.5f, 1 }, { 2.0f, 1 }, { 3.0f, 2 }, { 5.0f, 2 }, { 0.5f, 0 } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.scale);
        scaler.setTransform (juce::AffineTransform::scale (c.scale));
        // paintAlone draws without the parent's transform, so the result is always 80x100; only
        // the choice of image shows the scale.
        const auto image = paintAlone (*panel);
        // High-quality resampling softens the outermost pixels; the inside is the chosen image alone.
        EXPECT_EQ (countPixels (image, colours[c.expected], image.getBounds().reduced (2)), 76 * 96);

        for (int other = 0; other < 3; ++other)
        {
            if (other == c.expected)
                continue;

            // Searches the whole image, edges included, so even a blurred trace of a wrong image
            // fails.
            EXPECT_EQ (countNear (image, colours[other], image.getBounds(), 40), 0) << other;
        }
    }

    scaler.removeChildComponent (panel);
}

TEST_F (PanelTest, ScaledImagePanelWithoutListStretchesItsOwnImage)
{
    ScaledImagePanel panel;
    panel.setSize (40, 30);
    // With no image set, nothing is drawn at all.
    EXPECT_EQ (widgettest::countOpaquePixels (paintAlone (panel)), 0);

    panel.setImage (solidImage (4, 3, juce::Colours::yellow));
    // A 4x3 image stretched over 40x30; only the inner 36x26 area is checked because resampling
    // softens the border.
    EXPECT_EQ (countPixels (paintAlone (panel), juce::Colours::yellow, { 2, 2, 36, 26 }), 36 * 26);

    // Null entries are passed over; a list of nothing valid draws nothing.
    const juce::Image invalid;
    // Setting a list replaces the single image set before, so this draws nothing even though
    // yellow was shown.
    panel.setImages ({ nullptr, &invalid });
    EXPECT_EQ (widgettest::countOpaquePixels (paintAlone (panel)), 0);
    const auto red = solidImage (4, 3, juce::Colours::red);
    panel.setImages ({ nullptr, &red });
    EXPECT_EQ (countPixels (paintAlone (panel), juce::Colours::red, { 2, 2, 36, 26 }), 36 * 26);
}

TEST_F (PanelTest, ImagePanelShowsACopyUnscaledAndLetsClicksThrough)
{
    ImagePanel panel;
    panel.setSize (40, 30);
    // Both flags start opposite to the expected answer, so the checks prove
    // getInterceptsMouseClicks wrote them.
    bool self = true, children = false;
    panel.getInterceptsMouseClicks (self, children);
    EXPECT_FALSE (self);
    EXPECT_TRUE (children);

    auto source = solidImage (10, 10, juce::Colours::red);
    panel.setImage (source);
    auto painted = paintAlone (panel);
    EXPECT_EQ (countPixels (painted, juce::Colours::red, painted.getBounds()), 100);
    // All 100 red pixels lie in the top-left 10x10 area: the image is drawn at its own size at the
    // origin, not stretched.
    EXPECT_EQ (countPixels (painted, juce::Colours::red, { 0, 0, 10, 10 }), 100);

    // The owner's later change shows only after a refresh.
    source.clear (source.getBounds(), juce::Colours::blue);
    EXPECT_EQ (panel.getImage().getPixelAt (5, 5), juce::Colours::red);
    panel.refresh();
    EXPECT_EQ (panel.getImage().getPixelAt (5, 5), juce::Colours::blue);

    // fillWith makes an image of the panel's own size in one colour and leaves the source image
    // transparent.
    panel.fillWith (juce::Colours::green);
    EXPECT_EQ (panel.getImage().getBounds(), panel.getLocalBounds());
    EXPECT_EQ (panel.getSourceImage().getPixelAt (3, 3).getAlpha(), 0);
    painted = paintAlone (panel);
    EXPECT_EQ (countPixels (painted, juce::Colours::green, painted.getBounds()), 40 * 30);

    panel.fillWith (juce::Colours::transparentBlack);
    EXPECT_EQ (widgettest::countOpaquePixels (paintAlone (panel)), 0);

    panel.fillWith (juce::Colours::green);
    // refresh copies from the source again, and the source was left clear by fillWith, so the
    // green is gone.
    panel.refresh();
    EXPECT_EQ (widgettest::countOpaquePixels (paintAlone (panel)), 0) << "the source stays clear";

    panel.setSize (0, 0);
    panel.fillWith (juce::Colours::green);
    // With a zero-sized panel there is no area to fill, so the image stays invalid.
    EXPECT_FALSE (panel.getImage().isValid());
}

TEST_F (PanelTest, ContainerShowsThroughUntilColouredAndTakesItsChildrenWithIt)
{
    widgettest::TestWindow window (200, 100);
    auto* container = createAs<ContainerWidget> (fixture.factory, &window, ContainerWidget::typeId, 20001, 20, 10);
    ASSERT_NE (container, nullptr);
    // owned deletes the container at the end of the test, which is what the later checks are
    // about.
    std::unique_ptr<Widget> owned (container);
    container->setSize (100, 60);

    // The window paints black behind it.
    auto shot = widgettest::snapshot (window);
    // An uncoloured container paints nothing, so the whole 100x60 area is the window's black.
    EXPECT_EQ (countPixels (shot, juce::Colours::black, { 20, 10, 100, 60 }), 100 * 60);

    container->setColour (juce::Colour (0xff204080));
    EXPECT_EQ (container->getColour(), juce::Colour (0xff204080));
    shot = widgettest::snapshot (window);
    EXPECT_EQ (countPixels (shot, juce::Colour (0xff204080), { 20, 10, 100, 60 }), 100 * 60);
    // The count over the whole snapshot equals the container's area, so none of the colour falls
    // outside its bounds.
    EXPECT_EQ (countPixels (shot, juce::Colour (0xff204080), shot.getBounds()), 100 * 60);

    // A colour with alpha 0 makes the container show through again.
    container->setColour (juce::Colour (0x00ffffff));
    shot = widgettest::snapshot (window);
    EXPECT_EQ (countPixels (shot, juce::Colours::black, { 20, 10, 100, 60 }), 100 * 60);

    // Widgets inside, and a shadow, go with the container and leave the id map.
    auto* inner = fixture.factory.createInParent (20001, ContainerWidget::typeId, 20002, {}, 5, 5, true);
    ASSERT_NE (inner, nullptr);
    auto* button = fixture.factory.createInParent (20002, SvgCommandButton::typeId, 30000, {}, 40, 30, true);
    ASSERT_NE (button, nullptr);
    EXPECT_EQ (button->getParentComponent(), inner);
    ShadowMaker shadows;
    shadows.registerShadow (1, "plugin/rotary_shadow2.png", 2, 7, 58, 47, 0.75f);
    // SafePointers turn null when their component is deleted, which is how the checks after the
    // reset see what went.
    juce::Component::SafePointer<juce::Component> shadow (shadows.addShadowTo (button, 1));
    ASSERT_NE (shadow.getComponent(), nullptr);
    juce::Component::SafePointer<juce::Component> innerAlive (inner), buttonAlive (button);

    // Deleting the outer container takes the nested container, the button and its shadow with it,
    // and the factory's record count falls back to 0.
    owned.reset();
    EXPECT_EQ (innerAlive.getComponent(), nullptr);
    EXPECT_EQ (buttonAlive.getComponent(), nullptr);
    EXPECT_EQ (shadow.getComponent(), nullptr);
    EXPECT_EQ (fixture.factory.getNumRecorded(), 0);
    EXPECT_EQ (window.getNumChildComponents(), 0);
}

TEST_F (PanelTest, ShadowGoesBehindTheControlAtItsOffset)
{
    ContainerWidget panel;
    panel.setSize (300, 300);
    auto* earlier = new SvgCommandButton();
    earlier->setBounds (0, 0, 30, 30);
    panel.addAndMakeVisible (earlier);
    auto* rotary = new SvgCommandButton();
    rotary->setBounds (40, 100, 58, 58);
    panel.addAndMakeVisible (rotary);

    ShadowMaker shadows;
    // Key 0 is registered twice; the later entry replaces the first, as the width of 73 below
    // shows.
    shadows.registerShadow (0, "plugin/rotary_shadow.png", 0, 0, 1, 1, 1.0f);
    shadows.registerShadow (0, "plugin/rotary_shadow2.png", 2, 27, 73, 60, 0.75f);
    shadows.registerShadow (1, "plugin/rotary_shadow2.png", 2, 7, 58, 47, 0.75f);
    ASSERT_NE (shadows.findShadow (0), nullptr);
    EXPECT_EQ (shadows.findShadow (0)->width, 73);

    auto* shadow = shadows.addShadowTo (rotary, 0);
    ASSERT_NE (shadow, nullptr);
    // The control's position (40, 100) plus the shadow's offset (2, 27) gives (42, 127), at the
    // registered 73x60 size.
    EXPECT_EQ (shadow->getBounds(), juce::Rectangle<int> (42, 127, 73, 60));
    EXPECT_EQ (shadow->getParentComponent(), &panel);
    // Index 0 puts the shadow behind every sibling, even the button added before the control.
    EXPECT_EQ (panel.getIndexOfChildComponent (shadow), 0);
    EXPECT_EQ (panel.getIndexOfChildComponent (earlier), 1);
    EXPECT_TRUE (shadow->isVisible());
    // Both start true so the false results prove the shadow takes no clicks for itself or its
    // children.
    bool self = true, throughToChildren = true;
    shadow->getInterceptsMouseClicks (self, throughToChildren);
    EXPECT_FALSE (self);
    EXPECT_FALSE (throughToChildren);
    EXPECT_NE (shadow->getCachedComponentImage(), nullptr);

    // It draws the packaged picture stretched over its area at three quarters opacity.
    const auto image = paintAlone (*shadow);
    int drawn = 0, maxAlpha = 0;

    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
        {
            const auto alpha = int (image.getPixelAt (x, y).getAlpha());
            drawn += alpha > 0 ? 1 : 0;
            maxAlpha = std::max (maxAlpha, alpha);
        }

    // More than a tenth of the 73 * 60 = 4380 pixels, that is over 438, must be drawn.
    EXPECT_GT (drawn, 73 * 60 / 10);
    // Three quarters of full alpha is 255 * 0.75 = 191.25, so 192 allows for rounding.
    EXPECT_LE (maxAlpha, 192);

    // Placed once: moving the control leaves it.
    rotary->setTopLeftPosition (0, 0);
    // The shadow keeps (42, 127) after the control moves to the origin.
    EXPECT_EQ (shadow->getPosition(), juce::Point<int> (42, 127));

    // A key without a shadow, a control without a parent, or no control: nothing added.
    const auto children = panel.getNumChildComponents();
    EXPECT_EQ (shadows.addShadowTo (rotary, 7), nullptr);
    SvgCommandButton orphan;
    EXPECT_EQ (shadows.addShadowTo (&orphan, 0), nullptr);
    EXPECT_EQ (shadows.addShadowTo (nullptr, 0), nullptr);
    EXPECT_EQ (panel.getNumChildComponents(), children);

    // An unpackaged picture draws nothing rather than failing.
    shadows.registerShadow (5, "plugin/no-such-shadow.png", 0, 0, 20, 20, 1.0f);
    // An unpackaged picture still yields a shadow component; it just paints nothing.
    auto* missing = shadows.addShadowTo (rotary, 5);
    ASSERT_NE (missing, nullptr);
    EXPECT_EQ (widgettest::countOpaquePixels (paintAlone (*missing)), 0);
}
