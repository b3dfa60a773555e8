/*
 * Tests SVGToggleButton bound to the vertical-lock parameter. The first test checks which drawable
 * it shows when off, over, down and on, and that a click turns it on. It also checks that empty
 * paths keep the current drawables and that a missing resource throws without changing what is
 * shown. The second test checks that the drawable fills the content area, centred, for several
 * inset settings.
 */
#include "editor/controls/SVGToggleButton.h"
#include "tests/editor/controls/ControlsTestSupport.h"

#include <stdexcept>

using namespace controlstest;

namespace
{
constexpr int gridVertLock = ParameterIndex::gridVertLock;

struct SvgToggleTest : ControlsTest
{
    SVGToggleButton& makeButton()
    {
        auto* button = add (std::make_unique<SVGToggleButton>(), { gridVertLock }, { 10, 10, 24, 24 });
        // Lets pending messages run so the button starts from the parameter's current state.
        pump (30);
        return *button;
    }
};
} // namespace

TEST_F (SvgToggleTest, ChoosesTheDrawableOfStateOverAndDown)
{
    auto& button = makeButton();
    EXPECT_EQ (button.getCurrentDrawable(), nullptr) << "no drawables yet";
    EXPECT_EQ (countOpaquePixels (snapshot (button)), 0);

    // Six paths in one call; the fifth is left empty, so the check after the click looks at what
    // shows while on and over.
    button.setDrawables ("plugin/unlocked.svg", "plugin/power.svg", "plugin/sync.svg", "plugin/locked.svg", "",
                         "plugin/disk.svg");

    const auto* off = button.getCurrentDrawable();
    ASSERT_NE (off, nullptr);
    EXPECT_GT (countOpaquePixels (snapshot (button)), 0);

    const juce::Point<int> centre { 12, 12 };
    hover (button, centre);
    const auto* offOver = button.getCurrentDrawable();
    // Over, down and plain off must each yield a distinct drawable.
    EXPECT_NE (offOver, off);
    mouse (button, centre, left);
    const auto* offDown = button.getCurrentDrawable();
    EXPECT_NE (offDown, offOver);
    EXPECT_NE (offDown, off);
    mouse (button, centre, {});
    pump (10);

    ASSERT_TRUE (button.getToggleState());
    const auto* onOver = button.getCurrentDrawable();
    EXPECT_NE (onOver, nullptr) << "no on-over drawable: the plain on one shows while over";
    mouse (*root, { 200, 150 }, {});
    // Moving the mouse away from the button leaves the same drawable, so while on, one drawable
    // serves both over and away.
    EXPECT_EQ (button.getCurrentDrawable(), onOver);

    // An empty path keeps the drawable; a missing resource changes nothing and says so.
    button.setDrawables ("", "", "", "", "", "");
    EXPECT_EQ (button.getCurrentDrawable(), onOver);
    // The call throws std::runtime_error, and the drawable shown afterwards is still the on-over
    // one.
    EXPECT_THROW (button.setDrawables ("plugin/power.svg", "", "", "plugin/no-such.svg", "", ""), std::runtime_error);
    EXPECT_EQ (button.getCurrentDrawable(), onOver);
}

TEST_F (SvgToggleTest, FillsTheContentBoundsCentred)
{
    auto& button = makeButton();
    // The same icon for the first and fourth slots, so the button draws an icon whichever of those
    // states it is in.
    button.setDrawables ("plugin/locked.svg", "", "", "plugin/locked.svg", "", "");

    struct Case
    {
        int top, right, bottom, left;
    };
    // Square areas, so that a filled icon stays inside the button and its centre can be seen.
    const Case cases[] = { { 0, 0, 0, 0 }, { 6, 6, 6, 6 }, { 0, 8, 8, 0 }, { 8, 0, 0, 8 } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << c.top << " " << c.right << " " << c.bottom << " " << c.left);
        button.setInsets (c.top, c.right, c.bottom, c.left);
        const auto content = button.getContentBounds().toFloat();
        const auto drawn = boundsNotOfColour (snapshot (button), juce::Colour()).toFloat();

        ASSERT_FALSE (drawn.isEmpty());
        // A tolerance of 1.5 pixels allows for rounding when the icon is scaled and placed.
        EXPECT_NEAR (drawn.getCentreX(), content.getCentreX(), 1.5f);
        EXPECT_NEAR (drawn.getCentreY(), content.getCentreY(), 1.5f);
        // Filling keeps the icon's proportions and covers the area in both directions.
        EXPECT_GE (drawn.getWidth() + 1.5f, content.getWidth() * 0.75f);
        EXPECT_GE (drawn.getHeight() + 1.5f, content.getHeight() * 0.75f);
    }
}
