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

    button.setDrawables ("plugin/unlocked.svg", "plugin/power.svg", "plugin/sync.svg", "plugin/locked.svg", "",
                         "plugin/disk.svg");

    const auto* off = button.getCurrentDrawable();
    ASSERT_NE (off, nullptr);
    EXPECT_GT (countOpaquePixels (snapshot (button)), 0);

    const juce::Point<int> centre { 12, 12 };
    mouse (button, centre, {});
    const auto* offOver = button.getCurrentDrawable();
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
    EXPECT_EQ (button.getCurrentDrawable(), onOver);

    // An empty path keeps the drawable; a missing resource changes nothing and says so.
    button.setDrawables ("", "", "", "", "", "");
    EXPECT_EQ (button.getCurrentDrawable(), onOver);
    EXPECT_THROW (button.setDrawables ("plugin/power.svg", "", "", "plugin/no-such.svg", "", ""), std::runtime_error);
    EXPECT_EQ (button.getCurrentDrawable(), onOver);
}

TEST_F (SvgToggleTest, DrawsWithinTheContentBounds)
{
    auto& button = makeButton();
    button.setDrawables ("plugin/locked.svg", "", "", "plugin/locked.svg", "", "");
    button.setInsets (6, 6, 6, 6);

    const auto image = snapshot (button);
    const auto drawn = juce::Rectangle<int> (6, 6, 12, 12);
    EXPECT_GT (countOpaquePixels (image), 0);

    int outside = 0;
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            if (! drawn.contains (x, y) && image.getPixelAt (x, y).getAlpha() > 0)
                ++outside;
    EXPECT_EQ (outside, 0);
}
