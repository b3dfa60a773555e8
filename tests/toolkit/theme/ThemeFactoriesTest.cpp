/*
 * Checks the theme's factory functions for labels and SVG push buttons. Label cases pair each
 * created label with the typeface and height it should use, taken from the shared FontHolder
 * instance and getFontSize. Each icon button is rendered in its normal and over states, and the
 * colour most of its opaque pixels share is compared with palette entries 9 and 10.
 */
#include "toolkit/theme/ThemeFactories.h"
#include "storage/packages/FontHolder.h"
#include "toolkit/theme/Theme.h"
#include "toolkit/widgets/SvgPushButton.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>

TEST (ThemeFactories, CaptionAndPlainLabels)
{
    struct Case
    {
        // Owns the created label, so each case's label is deleted when the cases array goes out of
        // scope.
        std::unique_ptr<juce::Label> label;
        juce::Font typeface;
        float height;
    };

    auto& fonts = *FontHolder::getInstance();
    // Caption labels use the bold typeface at getFontSize of their size argument, -1 included; a
    // plain label uses the regular typeface at 14.5.
    Case cases[] = { { std::unique_ptr<juce::Label> (theme::createCaptionLabel ("Caption", 2)), fonts.getBoldTypeface(),
                       getFontSize (2) },
                     { std::unique_ptr<juce::Label> (theme::createCaptionLabel ("Caption", -1)),
                       fonts.getBoldTypeface(), getFontSize (-1) },
                     { std::unique_ptr<juce::Label> (theme::createLabel ("Plain")), fonts.getRegularTypeface(),
                       14.5f } };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.label->getText().toStdString());
        // Each factory gives the label its text as its component name as well.
        EXPECT_EQ (c.label->getName(), c.label->getText());
        EXPECT_FLOAT_EQ (c.label->getMinimumHorizontalScale(), 1.0f);
        EXPECT_EQ (c.label->getBorderSize(), juce::BorderSize<int> (0));
        EXPECT_NEAR (c.label->getFont().getHeight(), c.height, 1e-4f);
        // Typefaces are compared by pointer, so both sides must come from the same FontHolder
        // instance.
        EXPECT_EQ (c.label->getFont().getTypefacePtr(), c.typeface.getTypefacePtr());
    }
}

namespace
{
/** The colour most of the button's opaque pixels have: the icon's own colour. */
juce::Colour mainColourOf (brel::SvgPushButton& button, brel::Button::State state)
{
    // The state is set before the snapshot, so the image shows that state's drawable.
    button.setState (state);
    const auto image = button.createComponentSnapshot (button.getLocalBounds(), false, 1.0f);
    std::map<juce::uint32, int> counts;

    // Only fully opaque pixels are counted, keyed by ARGB; partly transparent anti-aliased edges
    // are left out.
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            if (const auto c = image.getPixelAt (x, y); c.getAlpha() == 255)
                ++counts[c.getARGB()];

    // Returns transparent black when no pixel is fully opaque.
    if (counts.empty())
        return juce::Colours::transparentBlack;

    // Picks the largest count; on a tie std::max_element keeps the first, which in the ordered map
    // is the lowest ARGB value.
    const auto most = std::max_element (counts.begin(), counts.end(),
                                        [] (const auto& a, const auto& b) { return a.second < b.second; });
    return juce::Colour (most->first);
}
} // namespace

TEST (ThemeFactories, IconButtonsUseTheirIconInPaletteNineAndTenUnderTheMouse)
{
    using Factory = brel::SvgPushButton* (*) ();
    // Each factory takes no arguments and returns a raw pointer, which the loop then owns through
    // a unique_ptr.
    const std::pair<Factory, const char*> factories[] = {
        { theme::createAddButton, "add" },
        { theme::createRemoveButton, "remove" },
        { theme::createFullAddButton, "full-add" },
        { theme::createCloseButton, "close" },
        { theme::createFullCloseButton, "full-close" },
    };

    for (const auto& [factory, name] : factories)
    {
        SCOPED_TRACE (name);
        std::unique_ptr<brel::SvgPushButton> button (factory());
        ASSERT_NE (button, nullptr);
        // Sized before painting, since the snapshot covers the button's local bounds.
        button->setSize (40, 40);
        ASSERT_NE (button->getDrawable (brel::Button::normal), nullptr);
        EXPECT_EQ (mainColourOf (*button, brel::Button::normal), theme::colour (9));
        EXPECT_EQ (mainColourOf (*button, brel::Button::over), theme::colour (10));
    }
}
