/*
 * Checks the text buttons from snapshots. For TextRadioButton, it checks sizing to the text and
 * the ring, dot and text colours across selection and enabled state. For TextToggleButton, it
 * checks the colour pair for each toggle state and button state. countInArea counts pixels that
 * pass a colour test inside a rectangle, which is how the tests see that text was drawn.
 */
#include "storage/packages/FontHolder.h"
#include "tests/toolkit/widgets/WidgetTestSupport.h"
#include "toolkit/theme/Theme.h"
#include "toolkit/widgets/TextRadioButton.h"
#include "toolkit/widgets/TextToggleButton.h"

using namespace widgettest;

namespace
{
int countInArea (const juce::Image& image, juce::Rectangle<int> area, std::function<bool (juce::Colour)> wanted)
{
    int n = 0;
    // The area is clipped to the image first, so a rectangle reaching past the image counts only
    // the pixels inside it.
    area = area.getIntersection (image.getBounds());

    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            n += wanted (image.getPixelAt (x, y)) ? 1 : 0;

    return n;
}
} // namespace

TEST (TextRadioButton, SizesToItsTextAndDrawsRingDotAndText)
{
    brel::TextRadioButton b ("Voices", 1, 2);
    const auto font = FontHolder::getInstance()->getRegularTypeface();
    // The ideal width is the text's width in the regular typeface plus 24 pixels.
    EXPECT_EQ (b.getIdealWidth(), font.getStringWidth ("Voices") + 24);

    b.setSize (10, 24);
    b.fitToText();
    EXPECT_EQ (b.getWidth(), b.getIdealWidth());
    EXPECT_EQ (b.getHeight(), 24);

    b.setText ("Longer text");
    // setText refits the width without a further fitToText call.
    EXPECT_EQ (b.getWidth(), font.getStringWidth ("Longer text") + 24);

    const auto ring = juce::Colour (0xff4a4a4a);
    const auto isText = [] (juce::Colour c) { return c.getAlpha() > 0 && c.getBrightness() > 0.5f; };

    auto image = snapshot (b);
    // Unselected, both the ring at (9, 6) and the mark's centre at (9, 12) show the ring colour.
    // Text is counted only right of x = 22, as bright opaque pixels.
    EXPECT_EQ (pixel (image, 9, 6), ring);
    EXPECT_EQ (pixel (image, 9, 12), ring);
    EXPECT_GT (countInArea (image, { 22, 0, b.getWidth() - 22, 24 }, isText), 20);

    b.select (false);
    image = snapshot (b);
    EXPECT_EQ (pixel (image, 9, 12), juce::Colour (0xff00bc42));

    // Disabled: text and dot at half strength, the ring as it was.
    b.setEnabled (false);
    image = snapshot (b);
    EXPECT_EQ (pixel (image, 9, 5), ring);
    EXPECT_NE (pixel (image, 9, 12), juce::Colour (0xff00bc42));
    // Half strength means the dot colour at 50% alpha laid over the ring colour, within one per
    // channel.
    const auto halfDot = ring.overlaidWith (juce::Colour (0xff00bc42).withAlpha (0.5f));
    EXPECT_NEAR (pixel (image, 9, 12).getGreen(), halfDot.getGreen(), 1);
    EXPECT_NEAR (pixel (image, 9, 12).getRed(), halfDot.getRed(), 1);

    // Narrower than the mark: no text, the ring still at x = 1.
    b.setEnabled (true);
    b.setSize (20, 24);
    image = snapshot (b);
    EXPECT_EQ (countInArea (image, { 18, 0, 2, 24 }, isText), 0);
    EXPECT_EQ (pixel (image, 1, 12).getAlpha() > 0, true);
    EXPECT_EQ (pixel (image, 0, 12).getAlpha(), 0);
}

TEST (TextToggleButton, ColoursPerStateAndToggleState)
{
    brel::TextToggleButton b ("ON", "OFF");
    EXPECT_EQ (b.getOnText(), "ON");
    EXPECT_EQ (b.getOffText(), "OFF");
    b.setSize (60, 24);

    // Without colours the text is transparent black, that is, invisible.
    EXPECT_EQ (countOpaquePixels (snapshot (b)), 0);

    b.setColours (false, brel::Button::normal, juce::Colours::white, juce::Colour (0xff203040));
    b.setColours (true, brel::Button::over, juce::Colours::yellow, juce::Colour (0xff402010));

    auto image = snapshot (b);
    // (4, 4) carries the background while (2, 2) stays transparent, and more than ten pure white
    // pixels show the text.
    EXPECT_EQ (pixel (image, 4, 4), juce::Colour (0xff203040));
    EXPECT_EQ (pixel (image, 2, 2).getAlpha(), 0);
    EXPECT_GT (countInArea (image, image.getBounds(), [] (juce::Colour c) { return c == juce::Colours::white; }), 10);

    b.setToggleState (true, false);
    b.setState (brel::Button::over);
    image = snapshot (b);
    // Toggled on and hovered, the second colour pair is drawn.
    EXPECT_EQ (pixel (image, 4, 4), juce::Colour (0xff402010));
    EXPECT_GT (countInArea (image, image.getBounds(), [] (juce::Colour c) { return c == juce::Colours::yellow; }), 10);

    // A pair never set draws nothing.
    b.setState (brel::Button::down);
    EXPECT_EQ (countOpaquePixels (snapshot (b)), 0);

    b.setText ("A", "B");
    EXPECT_EQ (b.getOnText(), "A");
    EXPECT_EQ (b.getOffText(), "B");
}
