/*
 * Tests the WexButton that the control factory makes for wexButtonTypeId, bound to the
 * horizontal-lock parameter. It checks the factory's size, the packaged off, on and down faces
 * with no over face, the wiring to the core, and that registering the types again keeps the first
 * maker. Painting must follow off, on and pressed, with pressed winning over on. A custom over
 * image must show only while off and hovered, and fill the inset content area.
 */
#include "editor/controls/WexButton.h"
#include "tests/editor/controls/ControlsTestSupport.h"

#include "storage/packages/ImageResourceHolder.h"

using namespace controlstest;

namespace
{
constexpr int gridHorizLock = ParameterIndex::gridHorizLock; // default off

/** The colour at the middle of a packaged face, where its flat lamp is. */
juce::Colour lampOf (const char* path)
{
    const auto* image = ImageResourceHolder::getInstance()->get (path);
    // A missing resource gives the default transparent colour, so two missing faces compare equal
    // and the checks that the faces differ fail instead of crashing.
    return image == nullptr ? juce::Colour() : image->getPixelAt (image->getWidth() / 2, image->getHeight() / 2);
}

struct WexButtonTest : ControlsTest
{
    WexButton& makeButton()
    {
        auto* button = dynamic_cast<WexButton*> (
            factory.create (root.get(), wexButtonTypeId, factory.nextWidgetId(), { gridHorizLock }, 10, 10, true));
        EXPECT_NE (button, nullptr);
        pump (30);
        return *button;
    }

    // The middle of a 29 by 19 button, rounded down.
    const juce::Point<int> centre { 14, 9 };
};
} // namespace

TEST_F (WexButtonTest, TheMakerOfTypeTwoGivesA29By19ButtonWithThePackagedFaces)
{
    ASSERT_TRUE (types.hasPlainMaker (wexButtonTypeId));
    auto& button = makeButton();

    EXPECT_EQ (button.getBounds(), juce::Rectangle<int> (10, 10, 29, 19));
    EXPECT_TRUE (button.getOffImage().isValid());
    EXPECT_TRUE (button.getOnImage().isValid());
    EXPECT_TRUE (button.getDownImage().isValid());
    EXPECT_FALSE (button.getOverImage().isValid());
    EXPECT_EQ (button.getParameterIndex(), gridHorizLock);
    EXPECT_EQ (button.getActionHandler(), static_cast<ActionHandler*> (&core));

    // Registering again keeps the first maker.
    registerControlTypes (types);
    EXPECT_NE (dynamic_cast<WexButton*> (types.construct (wexButtonTypeId).get()), nullptr);
}

TEST_F (WexButtonTest, PaintsTheOffOnAndPressedFaces)
{
    const auto off = lampOf ("plugin/button_off.png");
    const auto on = lampOf ("plugin/button_on.png");
    const auto pressed = lampOf ("plugin/button_depressed.png");
    // The three lamp colours must differ by more than 40, so the later checks with a tolerance of
    // 3 can tell the faces apart.
    ASSERT_FALSE (isNear (off, on, 40));
    ASSERT_FALSE (isNear (on, pressed, 40));
    ASSERT_FALSE (isNear (off, pressed, 40));

    auto& button = makeButton();
    EXPECT_TRUE (isNear (snapshot (button).getPixelAt (14, 9), off, 3));

    automate (gridHorizLock, 1.0f);
    EXPECT_TRUE (isNear (snapshot (button).getPixelAt (14, 9), on, 3));

    hover (button, centre);
    mouse (button, centre, left);
    EXPECT_TRUE (button.isDown());
    EXPECT_TRUE (isNear (snapshot (button).getPixelAt (14, 9), pressed, 3)) << "pressed wins over on";

    mouse (button, centre, {});
    // The release inside the button toggles from on back to off.
    pump (10);
    EXPECT_FALSE (button.getToggleState());
    EXPECT_FLOAT_EQ (core.getValue (gridHorizLock), 0.0f);
    EXPECT_TRUE (isNear (snapshot (button).getPixelAt (14, 9), off, 3));
}

TEST_F (WexButtonTest, AHoverImageShowsOnlyWhileOffAndOverAndFillsTheInsetArea)
{
    auto& button = makeButton();
    auto solid = [] (juce::Colour colour) {
        juce::Image image (juce::Image::ARGB, 8, 8, true);
        image.clear (image.getBounds(), colour);
        return image;
    };
    button.setImages (solid (juce::Colours::black), solid (juce::Colours::white), solid (juce::Colours::blue),
                      solid (juce::Colours::red));
    button.setInsets (2, 3, 4, 5);
    // Insets of top 2, right 3, bottom 4 and left 5 give x 5, y 2, width 29 - 5 - 3 = 21 and
    // height 19 - 2 - 4 = 13.
    EXPECT_EQ (button.getContentBounds(), juce::Rectangle<int> (5, 2, 21, 13));

    hover (button, centre);
    ASSERT_TRUE (button.isOver());
    auto image = snapshot (button);
    EXPECT_EQ (image.getPixelAt (14, 9), juce::Colour (juce::Colours::red));
    // Exactly 21 times 13 red pixels: the over image fills the content area and nothing outside
    // it.
    EXPECT_EQ (countPixels (image, juce::Colours::red, image.getBounds()), 21 * 13);

    automate (gridHorizLock, 1.0f);
    // Once on, the on image (white) shows even while the mouse is over the button.
    EXPECT_EQ (snapshot (button).getPixelAt (14, 9), juce::Colour (juce::Colours::white));

    mouse (*root, { 200, 150 }, {});
    automate (gridHorizLock, 0.0f);
    // Away and off, the off image (black) shows again.
    EXPECT_EQ (snapshot (button).getPixelAt (14, 9), juce::Colour (juce::Colours::black));
}
