/*
 * Checks the look-and-feel's alert box and tooltip. It reads pixel colours from a rendered alert
 * box, measures the size and placement of tooltip boxes within a screen area, and exercises the
 * line markup that tooltips accept. The fixture installs the look-and-feel as default before each
 * test, and tip() wraps getTooltipBounds, measuring against a 1000 by 800 screen. Drawing goes
 * through render into images that are read back pixel by pixel, and some images are saved as
 * artefacts.
 */
#include "tests/toolkit/GuiTestSupport.h"
#include "toolkit/lookandfeel/WexLookAndFeel.h"
#include "toolkit/theme/Theme.h"

namespace
{
class AlertsLook : public ::testing::Test
{
protected:
    // Components look their colours up in the default look-and-feel, as in the product.
    void SetUp() override { WexLookAndFeel::installAsDefault(); }

    // Bound when the fixture is constructed, before SetUp installs the default.
    WexLookAndFeel& lf = *WexLookAndFeel::getInstance();
    const juce::Rectangle<int> screen { 0, 0, 1000, 800 };

    juce::Rectangle<int> tip (const juce::String& text, juce::Point<int> mouse = { 100, 100 })
    {
        return lf.getTooltipBounds (text, mouse, screen);
    }
};
} // namespace

TEST_F (AlertsLook, AlertBoxIsFlatWithOutlineAndNoIcon)
{
    // A warning icon is requested so the test can show that the box draws none.
    std::unique_ptr<juce::AlertWindow> alert (lf.createAlertWindow ("Pellin2", "Something happened", "OK", {}, {},
                                                                    juce::MessageBoxIconType::WarningIcon, 1, nullptr));
    ASSERT_NE (alert, nullptr);
    alert->setLookAndFeel (&lf);
    alert->setSize (300, 120);

    juce::AttributedString text;
    text.append ("Hello", lf.getAlertWindowMessageFont(), juce::Colours::white);
    juce::TextLayout layout;
    layout.createLayout (text, 200.0f);

    const auto image = render (300, 120, [&] (juce::Graphics& g) {
        lf.drawAlertBox (g, *alert, { 20, 20, 200, 40 }, layout);
    });
    saveArtefact (image, "alert-box");

    // The outline is checked at the top-left corner and at the middle of the right edge.
    EXPECT_EQ (image.getPixelAt (0, 0), lf.findColour (juce::AlertWindow::outlineColourId));
    EXPECT_EQ (image.getPixelAt (299, 60), lf.findColour (juce::AlertWindow::outlineColourId));
    // No icon: outside the text the whole box is the background colour.
    EXPECT_EQ (countPixels (image, theme::colour (0), { 1, 1, 298, 18 }), 298 * 18);
    EXPECT_EQ (countPixels (image, theme::colour (0), { 1, 60, 298, 59 }), 298 * 59);
    EXPECT_EQ (lf.getAlertWindowButtonHeight(), 24);
    // The look-and-feel is detached before the alert is destroyed.
    alert->setLookAndFeel (nullptr);
}

TEST_F (AlertsLook, TooltipBoxIsEightLargerThanItsText)
{
    const auto bounds = tip ("Some tip");
    const auto image = render (bounds.getWidth(), bounds.getHeight(), [&] (juce::Graphics& g) {
        lf.drawTooltip (g, "Some tip", bounds.getWidth(), bounds.getHeight());
    });
    saveArtefact (image, "tooltip");

    const auto background = juce::Colour (0xfff0f0f0);
    // The corner pixel blends the outline over the background, so only a near match is required.
    EXPECT_TRUE (isNear (image.getPixelAt (0, 0),
                         background.overlaidWith (lf.findColour (juce::TooltipWindow::outlineColourId))));
    EXPECT_EQ (image.getPixelAt (2, 2), background);

    // The text sits inside a four-unit margin.
    juce::Image inner = image.getClippedImage ({ 1, 1, bounds.getWidth() - 2, bounds.getHeight() - 2 }).createCopy();
    // Clipping off the one-unit outline keeps it out of the search; translated(1, 1) puts the
    // found text box back into tooltip coordinates.
    const auto text = boundsNotOfColour (inner, background).translated (1, 1);
    ASSERT_FALSE (text.isEmpty());
    EXPECT_GE (text.getX(), 4);
    EXPECT_GE (text.getY(), 4);
    // The right and bottom limits allow text to come up to 3 units from the far edges.
    EXPECT_LE (text.getRight(), bounds.getWidth() - 3);
    EXPECT_LE (text.getBottom(), bounds.getHeight() - 3);
}

TEST_F (AlertsLook, TooltipOpensAwayFromTheScreenCentre)
{
    // Near the top-left of the screen the box opens below and to the right of the mouse: x is 100
    // + 24 = 124 and y is 100 + 6 = 106. Near the bottom-right it ends above and to the left: the
    // right edge is 900 - 12 = 888 and the bottom is 700 - 6 = 694.
    const auto leftTop = tip ("Tip", { 100, 100 });
    EXPECT_EQ (leftTop.getX(), 124);
    EXPECT_EQ (leftTop.getY(), 106);

    const auto rightBottom = tip ("Tip", { 900, 700 });
    EXPECT_EQ (rightBottom.getRight(), 888);
    EXPECT_EQ (rightBottom.getBottom(), 694);
}

TEST_F (AlertsLook, TooltipStaysInsideItsParentArea)
{
    const juce::Rectangle<int> small (0, 0, 120, 60);
    const auto text = "A long tooltip text that needs far more room than the little parent area offers";
    // The mouse is at 10,10 inside a 120 by 60 area, and however much room the text needs, the box
    // has to stay within that area.
    const auto bounds = lf.getTooltipBounds (text, { 10, 10 }, small);

    EXPECT_TRUE (small.contains (bounds));
    EXPECT_LE (bounds.getWidth(), 120);
    EXPECT_LE (bounds.getHeight(), 60);
}

TEST_F (AlertsLook, TooltipLineMarkup)
{
    // CR LF leaves an empty line between its two characters.
    EXPECT_GT (tip ("one\r\ntwo").getHeight(), tip ("one\ntwo").getHeight());

    // Markers are dropped; a lower-case marker is shown as typed.
    EXPECT_LT (tip ("%NORMAL%x").getWidth(), tip ("%normal%x").getWidth());
    // A recognised marker gives exactly the bounds of the text without it.
    EXPECT_EQ (tip ("%NORMAL%x"), tip ("x"));
    EXPECT_LT (tip ("%SMALL%Small print").getHeight(), tip ("Small print").getHeight());
    EXPECT_GT (tip ("%BOLD%Heading").getWidth(), tip ("Heading").getWidth());

    // Only the first marker of a line counts.
    EXPECT_GT (tip ("%BOLD%%SMALL%x").getWidth(), tip ("%BOLD%x").getWidth());

    // Text between double quotes is not cut into pieces, so a marker inside them is shown as typed.
    EXPECT_GT (tip ("\"a\n%SMALL%b\"").getWidth(), tip ("a\n%SMALL%b").getWidth());
}

TEST_F (AlertsLook, TooltipMarkersChooseFonts)
{
    // Renders a tooltip at the size that tip() gives for the same text.
    auto draw = [&] (const juce::String& text) {
        const auto b = tip (text);
        return render (b.getWidth(), b.getHeight(),
                       [&] (juce::Graphics& g) { lf.drawTooltip (g, text, b.getWidth(), b.getHeight()); });
    };

    const auto bold = draw ("%BOLD%Heading\nbody");
    saveArtefact (bold, "tooltip-markup");
    const auto plain = draw ("Heading\nbody");

    // The bold line is wider and darker than the plain one.
    EXPECT_GT (bold.getWidth(), plain.getWidth());
    // Counts pixels within 8 of the colour 0xff101010 in each image; the bold version must have
    // more of them.
    EXPECT_LT (countNear (plain, juce::Colour (0xff101010), plain.getBounds(), 8),
               countNear (bold, juce::Colour (0xff101010), bold.getBounds(), 8));
}
