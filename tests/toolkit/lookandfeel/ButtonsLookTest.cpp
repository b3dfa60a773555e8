/*
 * Checks the look-and-feel's drawing of text buttons, tick boxes and toggles by rendering each
 * call into an image and reading pixels back. The fixture installs the look-and-feel as default
 * and sizes a shared 40 by 20 text button in SetUp. background() draws that button's background in
 * the body colour with the given hover and press flags. Untouched pixels keep the green render
 * background, and isNear is used wherever edges are blended.
 */
#include "tests/toolkit/GuiTestSupport.h"
#include "toolkit/lookandfeel/WexLookAndFeel.h"
#include "toolkit/theme/Theme.h"

namespace
{
const juce::Colour green (0xff00ff00);
// The colour handed to drawButtonBackground; the flat centre of the button is expected to be
// exactly this colour.
const juce::Colour body (0xff383838);
// The outline colour expected along the edges of an unfocused button.
const juce::Colour darkOutline (0xff101010);

class ButtonsLook : public ::testing::Test
{
protected:
    WexLookAndFeel& lf = *WexLookAndFeel::getInstance();
    juce::TextButton button { "Press" };

    void SetUp() override
    {
        WexLookAndFeel::installAsDefault();
        button.setSize (40, 20);
    }

    juce::Image background (bool highlighted = false, bool down = false)
    {
        return render (40, 20,
                       [&] (juce::Graphics& g) { lf.drawButtonBackground (g, button, body, highlighted, down); });
    }
};
} // namespace

TEST_F (ButtonsLook, ZeroSizedButtonDrawsNothing)
{
    // With either side zero, the background call must draw nothing at all.
    for (const auto& size : { juce::Point<int> { 0, 20 }, { 40, 0 } })
    {
        button.setSize (size.x, size.y);
        EXPECT_TRUE (isUniform (background(), green));
    }
}

TEST_F (ButtonsLook, FlatBodyWithHighlightOnTopAndLeftAndDarkOutline)
{
    const auto image = background();
    saveArtefact (image, "button-background");

    // The centre is the body colour, while the outer pixels of the left, right and top sides are
    // near the dark outline.
    EXPECT_EQ (image.getPixelAt (20, 10), body);
    EXPECT_TRUE (isNear (image.getPixelAt (0, 10), darkOutline));
    EXPECT_TRUE (isNear (image.getPixelAt (39, 10), darkOutline));
    EXPECT_TRUE (isNear (image.getPixelAt (20, 0), darkOutline));

    // The brighter band shows along the left and top edges only.
    EXPECT_GT (image.getPixelAt (1, 10).getBrightness(), body.getBrightness() + 0.01f);
    EXPECT_GT (image.getPixelAt (20, 1).getBrightness(), body.getBrightness() + 0.01f);
    EXPECT_EQ (image.getPixelAt (38, 10), body);
    EXPECT_EQ (image.getPixelAt (20, 18), body);

    // Rounded corners let the background through.
    EXPECT_EQ (image.getPixelAt (0, 0), green);
}

TEST_F (ButtonsLook, PressedAndHoveredBodiesAreBrighter)
{
    const auto normal = background().getPixelAt (20, 10);
    const auto hovered = background (true, false).getPixelAt (20, 10);
    const auto pressed = background (true, true).getPixelAt (20, 10);

    // Hovering brightens the body by 0.03 and pressing by 0.06, each within a tolerance of 1.
    EXPECT_TRUE (isNear (hovered, body.brighter (0.03f), 1));
    EXPECT_TRUE (isNear (pressed, body.brighter (0.06f), 1));
    EXPECT_LT (normal.getBrightness(), hovered.getBrightness());
    EXPECT_LT (hovered.getBrightness(), pressed.getBrightness());
}

TEST_F (ButtonsLook, ConnectedEdgesSquareTheirCorners)
{
    button.setConnectedEdges (juce::Button::ConnectedOnLeft | juce::Button::ConnectedOnTop);
    const auto image = background();

    EXPECT_TRUE (isNear (image.getPixelAt (0, 0), darkOutline));  // top-left: left and top connected
    EXPECT_TRUE (isNear (image.getPixelAt (39, 0), darkOutline)); // top-right: top connected
    EXPECT_TRUE (isNear (image.getPixelAt (0, 19), darkOutline)); // bottom-left: left connected
    EXPECT_EQ (image.getPixelAt (39, 19), green);                 // bottom-right: free, so rounded
}

TEST_F (ButtonsLook, DisabledBodyAtHalfAlpha)
{
    // The half-transparent body lies over the brighter fill that also gives the highlight band.
    button.setEnabled (false);
    const auto image = background();
    EXPECT_TRUE (isNear (image.getPixelAt (20, 10),
                         green.overlaidWith (body.brighter (0.1f)).overlaidWith (body.withAlpha (0.5f)), 2));
    // The half alpha must really show: an opaque body colour at the centre fails here.
    EXPECT_FALSE (isNear (image.getPixelAt (20, 10), body, 2));
}

TEST_F (ButtonsLook, FocusedButtonHasLightBlueOutline)
{
    juce::Component holder;
    holder.addAndMakeVisible (button);
    button.setWantsKeyboardFocus (true);
    // Keyboard focus needs the button to be on a shown window; the bounds are set after showing,
    // and focus is asserted before drawing.
    ShownWindow shown (holder);
    button.setBounds (10, 10, 40, 20);
    ASSERT_TRUE (focus (button));

    const auto image = background();
    // The focus outline, theme colour 4, replaces the dark outline on the left and bottom edges
    // checked here.
    EXPECT_TRUE (isNear (image.getPixelAt (0, 10), theme::colour (4)));
    EXPECT_TRUE (isNear (image.getPixelAt (20, 19), theme::colour (4)));

    // Disabling a button takes the focus away, and with it the outline.
    button.setEnabled (false);
    EXPECT_TRUE (isNear (background().getPixelAt (0, 10), darkOutline));
}

TEST_F (ButtonsLook, TextUsesOnOrOffColourAtHalfAlphaWhenDisabled)
{
    // Distinct on and off colours show which one the text uses; the text is drawn over black.
    button.setColour (juce::TextButton::textColourOnId, juce::Colour (0xffff0000));
    button.setColour (juce::TextButton::textColourOffId, juce::Colour (0xff0000ff));
    button.setSize (80, 24);

    auto draw = [&] {
        return render (
            80, 24, [&] (juce::Graphics& g) { lf.drawButtonText (g, button, false, false); }, juce::Colours::black);
    };

    button.setToggleState (true, juce::dontSendNotification);
    auto image = draw();
    EXPECT_GT (countPixels (image, juce::Colour (0xffff0000), image.getBounds()), 0);
    EXPECT_EQ (countPixels (image, juce::Colour (0xff0000ff), image.getBounds()), 0);

    button.setToggleState (false, juce::dontSendNotification);
    image = draw();
    EXPECT_GT (countPixels (image, juce::Colour (0xff0000ff), image.getBounds()), 0);

    button.setEnabled (false);
    image = draw();
    EXPECT_EQ (countPixels (image, juce::Colour (0xff0000ff), image.getBounds()), 0);
    // Disabled text is the off colour at half alpha over black: 0xff × 0.5 gives about 0x80 of
    // blue, so the test looks for 0xff000080 within 1.
    EXPECT_GT (countNear (image, juce::Colour (0xff000080), image.getBounds(), 1), 0);
}

TEST_F (ButtonsLook, WidthToFitTextIsAtLeast64)
{
    juce::TextButton empty;
    // A button without text still gets the minimum width of 64.
    EXPECT_EQ (lf.getTextButtonWidthToFitText (empty, 20), 64);

    juce::TextButton wide ("A rather long caption for a button");
    juce::LookAndFeel_V2 base;
    const auto textWidth = lf.getTextButtonFont (wide, 20).getStringWidth (wide.getButtonText());
    // For long text the width is the text width plus the 20 passed as the button height plus 16,
    // whenever that exceeds 64.
    EXPECT_EQ (lf.getTextButtonWidthToFitText (wide, 20), juce::jmax (64, textWidth + 20 + 16));
}

TEST_F (ButtonsLook, TickShapeFitsTheSquareOfItsHeight)
{
    // The tick path for height 20 fills the 20 by 20 square from the origin.
    const auto tick = lf.getTickShape (20.0f);
    const auto bounds = tick.getBounds();
    EXPECT_NEAR (bounds.getX(), 0.0f, 1e-4f);
    EXPECT_NEAR (bounds.getY(), 0.0f, 1e-4f);
    EXPECT_NEAR (bounds.getWidth(), 20.0f, 1e-3f);
    EXPECT_NEAR (bounds.getHeight(), 20.0f, 1e-3f);
    EXPECT_TRUE (tick.isUsingNonZeroWinding());
    EXPECT_TRUE (tick.contains (7.458f, 13.382f)); // inside the check mark's corner
    EXPECT_FALSE (tick.contains (2.0f, 2.0f));

    // Zero, negative, NaN and infinite heights each give an empty path.
    for (const auto bad :
         { 0.0f, -3.0f, std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity() })
        EXPECT_TRUE (lf.getTickShape (bad).isEmpty());
}

TEST_F (ButtonsLook, TickBoxOutlineAndTick)
{
    auto draw = [&] (bool ticked, bool enabled) {
        return render (
            30, 30,
            [&] (juce::Graphics& g) {
                lf.drawTickBox (g, button, 0.0f, 0.0f, 18.0f, 18.0f, ticked, enabled, false, false);
            },
            juce::Colours::white);
    };

    const auto empty = draw (false, true);
    // More than 30 dark pixels show the box outline on white.
    EXPECT_GT (countDarker (empty, 0.5f, { 0, 0, 30, 30 }), 30);
    // Box of 0.7 × 18 = 12.6 units, centred vertically in 18.
    const auto box = boundsNotOfColour (empty, juce::Colours::white);
    // (18 - 12.6) / 2 = 2.7 puts the top edge in row 2, and 12.6 units from x 0 reach into column
    // 12, so the right bound is 13.
    EXPECT_EQ (box.getX(), 0);
    EXPECT_EQ (box.getRight(), 13);
    EXPECT_EQ (box.getY(), 2);

    const auto ticked = draw (true, true);
    const auto disabled = draw (true, false);
    // A tick adds more than 5 dark pixels. A disabled tick is drawn near the grey 0xff808080
    // instead, so its dark count stays equal to the empty box's.
    EXPECT_GT (countDarker (ticked, 0.5f, { 0, 0, 30, 30 }), countDarker (empty, 0.5f, { 0, 0, 30, 30 }) + 5);
    EXPECT_GT (countNear (disabled, juce::Colour (0xff808080), { 0, 0, 30, 30 }, 12), 3);
    EXPECT_EQ (countDarker (disabled, 0.5f, { 0, 0, 30, 30 }), countDarker (empty, 0.5f, { 0, 0, 30, 30 }));
}

TEST_F (ButtonsLook, ToggleDrawsTickBoxAndText)
{
    juce::ToggleButton toggle ("Enabled");
    toggle.setSize (120, 24);
    toggle.setColour (juce::ToggleButton::textColourId, juce::Colour (0xffff0000));
    toggle.setToggleState (true, juce::dontSendNotification);

    const auto image = render (
        120, 24, [&] (juce::Graphics& g) { lf.drawToggleButton (g, toggle, false, false); }, juce::Colours::white);
    saveArtefact (image, "toggle");

    // 14.5 × 1.1 = 15.95, truncated to 15, is taken as the tick area. Black tick pixels lie within
    // x 4 to 19, no red text appears before x 20, and red text appears after it.
    const auto tickWidth = 14.5f * 1.1f;
    EXPECT_GT (countPixels (image, juce::Colours::black, { 4, 0, static_cast<int> (tickWidth), 24 }), 10);
    EXPECT_EQ (countPixels (image, juce::Colour (0xffff0000), { 0, 0, static_cast<int> (tickWidth) + 5, 24 }), 0);
    EXPECT_GT (countPixels (image, juce::Colour (0xffff0000), { static_cast<int> (tickWidth) + 5, 0, 80, 24 }), 0);
}
