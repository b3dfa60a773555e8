/*
 * Checks the SVG-icon buttons by rendering snapshots and reading colours at a probe point inside
 * the icon, which probeFor maps from the icon's own coordinates. Each button type is stepped
 * through its states, with toggle or selection, and compared with the colour that state should
 * draw. Further cases cover the channel-shift helper, icon placement and inset, missing drawables,
 * and the focus fill shown after keyboard traversal.
 */
#include "tests/toolkit/widgets/WidgetTestSupport.h"
#include "toolkit/svg/Drawing.h"
#include "toolkit/theme/Theme.h"
#include "toolkit/widgets/SvgPushButton.h"
#include "toolkit/widgets/SvgRadioButton.h"
#include "toolkit/widgets/SvgToggleButton.h"

using namespace widgettest;

namespace
{
// Short names for the button states used in the case tables.
constexpr auto normal = brel::Button::normal;
constexpr auto over = brel::Button::over;
constexpr auto down = brel::Button::down;

/** Where a point of the icon's own coordinates lands in a button of that size and inset. The
    probe point lies inside the filled square of "framework/checked.svg", away from its tick. */
juce::Point<int> probeFor (const juce::Drawable& d, juce::Rectangle<int> bounds, float inset)
{
    // Maps the probe linearly from the drawable's bounds into the rectangle that fitCentred gives
    // inside the inset area, then rounds to whole pixels.
    const auto source = d.getDrawableBounds();
    const auto area = bounds.toFloat().reduced (inset);
    const auto placed = gfx::fitCentred (source, area);
    const juce::Point<float> svgPoint (5.5f, 17.5f);
    return { juce::roundToInt (placed.getX() + (svgPoint.x - source.getX()) * placed.getWidth() / source.getWidth()),
             juce::roundToInt (placed.getY() +
                               (svgPoint.y - source.getY()) * placed.getHeight() / source.getHeight()) };
}

// Accepts a difference of one per channel, alpha included, so rounding in rendering and blending
// does not fail a check.
void expectColour (juce::Colour actual, juce::Colour expected)
{
    EXPECT_NEAR (actual.getRed(), expected.getRed(), 1);
    EXPECT_NEAR (actual.getGreen(), expected.getGreen(), 1);
    EXPECT_NEAR (actual.getBlue(), expected.getBlue(), 1);
    EXPECT_NEAR (actual.getAlpha(), expected.getAlpha(), 1);
}

const char* icon = "framework/checked.svg";
} // namespace

TEST (SvgPushButton, DrawsEachStateInItsColour)
{
    brel::SvgPushButton b (icon);
    b.setSize (30, 30);
    const auto probe = probeFor (*b.getDrawable (normal), b.getLocalBounds(), 3.0f);

    struct Case
    {
        brel::Button::State state;
        bool enabled;
        juce::Colour expected;
    };

    // Normal and down share one colour and only over differs; disabled draws the normal colour at
    // half alpha.
    const std::vector<Case> cases {
        { normal, true, theme::colour (9) },
        { over, true, juce::Colour (0xffdfdfdf) },
        { down, true, theme::colour (9) },
        { normal, false, theme::colour (9).withAlpha (0.5f) },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (std::to_string (c.state) + (c.enabled ? " enabled" : " disabled"));
        b.setEnabled (c.enabled);
        b.setState (c.state);
        const auto image = snapshot (b);
        expectColour (pixel (image, probe.x, probe.y), c.expected);

        // Nothing is drawn in the inset border.
        EXPECT_EQ (pixel (image, 1, 1).getAlpha(), 0);
    }
}

TEST (SvgPushButton, ColourRulesAndPlacement)
{
    // Each colour channel moves by the amount and is clamped to 0..255, with alpha untouched. So
    // 0x10 - 32 and 0x20 - 32 give 0, 0x30 - 32 gives 0x10, and 0xfa + 8 clamps to 0xff.
    EXPECT_EQ (brel::shiftChannels (juce::Colour (0x80102030), -32), juce::Colour (0x80000010));
    EXPECT_EQ (brel::shiftChannels (juce::Colour (0xfffffffa), 8), juce::Colour (0xffffffff));

    // A black source stays black under the pointer.
    brel::SvgPushButton black (icon, juce::Colours::black);
    black.setSize (30, 30);
    black.setState (over);
    const auto probe = probeFor (*black.getDrawable (over), black.getLocalBounds(), 3.0f);
    expectColour (pixel (snapshot (black), probe.x, probe.y), juce::Colours::black);

    // A wide button draws the icon at full inset height, centred, with empty sides.
    brel::SvgPushButton wide (icon, juce::Colours::red);
    wide.setSize (90, 30);
    const auto image = snapshot (wide);
    // With inset 3 the icon area is 84x24 at (3, 3), so the icon is fitted to 24 high and centred,
    // and columns 10 and 80 are expected empty.
    EXPECT_EQ (pixel (image, 10, 15).getAlpha(), 0);
    EXPECT_EQ (pixel (image, 80, 15).getAlpha(), 0);
    const auto centreProbe = probeFor (*wide.getDrawable (normal), wide.getLocalBounds(), 3.0f);
    EXPECT_GT (centreProbe.x, 30);
    expectColour (pixel (image, centreProbe.x, centreProbe.y), juce::Colours::red);

    // An inset beyond half the button leaves nothing visible.
    wide.setInset (20.0f);
    const auto empty = snapshot (wide);
    // A 20-pixel inset on a 30-pixel-high button leaves no area, so every third pixel along the
    // middle row must stay transparent.
    for (int x = 0; x < 90; x += 3)
        ASSERT_EQ (pixel (empty, x, 15).getAlpha(), 0) << x;

    // A state without a drawable draws nothing.
    brel::SvgPushButton bare;
    bare.setSize (20, 20);
    EXPECT_EQ (pixel (snapshot (bare), 10, 10).getAlpha(), 0);
}

TEST (SvgToggleButton, DrawsEachStatePairInItsColourAtFullStrengthEvenDisabled)
{
    brel::SvgToggleButton b (icon);
    b.setSize (30, 30);
    const auto probe = probeFor (*b.getDrawable (false, normal), b.getLocalBounds(), 3.0f);

    struct Case
    {
        bool on;
        brel::Button::State state;
        bool enabled;
        juce::Colour expected;
    };

    // Off draws one colour at normal and a shared one for over and down, and on does the same with
    // its own pair. Unlike the push button, a disabled on button keeps full strength.
    const std::vector<Case> cases {
        { false, normal, true, theme::colour (11) },      { false, over, true, juce::Colour (0xff889088) },
        { false, down, true, juce::Colour (0xff889088) }, { true, normal, true, theme::colour (9) },
        { true, over, true, juce::Colour (0xfff7f7f7) },  { true, down, true, juce::Colour (0xfff7f7f7) },
        { true, normal, false, theme::colour (9) },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (std::string (c.on ? "on " : "off ") + std::to_string (c.state));
        b.setEnabled (c.enabled);
        b.setToggleState (c.on, false);
        b.setState (c.state);
        expectColour (pixel (snapshot (b), probe.x, probe.y), c.expected);
    }

    // A white off colour stays white when raised.
    brel::SvgToggleButton white (icon, juce::Colours::red, juce::Colours::white);
    white.setSize (30, 30);
    white.setState (over);
    // The probe from b applies here because white has the same icon and size.
    expectColour (pixel (snapshot (white), probe.x, probe.y), juce::Colours::white);
}

TEST (SvgRadioButton, DrawsSelectionAndStateColoursAndBackgrounds)
{
    brel::SvgRadioButton b (1, 3, icon);
    b.setSize (30, 30);
    const auto probe = probeFor (*b.getDrawable (false, normal), b.getLocalBounds(), 3.0f);

    struct Case
    {
        bool selected;
        brel::Button::State state;
        juce::Colour expected;
    };

    const std::vector<Case> cases {
        { false, normal, theme::colour (11) }, { false, over, theme::colour (12) }, { false, down, theme::colour (12) },
        { true, normal, theme::colour (9) },   { true, over, theme::colour (9) },   { true, down, theme::colour (9) },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (std::string (c.selected ? "selected " : "unselected ") + std::to_string (c.state));

        if (c.selected)
            b.select (false);
        else
            b.deselect();

        b.setState (c.state);
        expectColour (pixel (snapshot (b), probe.x, probe.y), c.expected);
    }

    // The last case left b selected. Removing the selected-normal drawable and giving it a blue
    // background fills the button blue, even at the probe where the icon was.
    b.setDrawable (true, normal, nullptr, juce::Colours::blue);
    b.setState (normal);
    const auto image = snapshot (b);
    expectColour (pixel (image, 1, 1), juce::Colours::blue);
    expectColour (pixel (image, probe.x, probe.y), juce::Colours::blue);
}

TEST (SvgButtons, TheFocusFillShowsOnlyWhenTabbedTo)
{
    TestWindow window (200, 60);
    brel::SvgPushButton first (icon), second (icon);
    first.setBounds (10, 10, 30, 30);
    second.setBounds (50, 10, 30, 30);
    window.addAndMakeVisible (first);
    window.addAndMakeVisible (second);

    // Focus given directly, not by traversal, draws no fill in the corner.
    ASSERT_TRUE (focusOn (first));
    EXPECT_EQ (pixel (snapshot (first), 1, 1).getAlpha(), 0);

    // Moving focus to the next sibling, as tabbing does, gives the second button the focus fill at
    // (1, 1).
    first.moveKeyboardFocusToSibling (true);
    ASSERT_TRUE (second.hasKeyboardFocus (false));
    expectColour (pixel (snapshot (second), 1, 1), theme::colour (2));

    window.removeChildComponent (&first);
    window.removeChildComponent (&second);
}
