/*
 * Checks by layout and by drawn pixels how the title bar, the titled container and the SVG
 * component place and paint themselves. Pixel checks take snapshots and count non-transparent
 * pixels rather than compare whole images, so they hold for any font.
 */
#include "tests/toolkit/widgets/WidgetTestSupport.h"
#include "toolkit/svg/IconLoader.h"
#include "toolkit/widgets/SvgComp.h"
#include "toolkit/widgets/TitleContainerComp.h"

using namespace widgettest;

TEST (TitleComp, TheLabelShowsTitleAndSubtitleOrNothingWithoutATitle)
{
    TitleComp title;
    title.setSize (300, 30);
    // The label keeps a 4-pixel margin at each side: 300 - 2 × 4 = 292.
    EXPECT_EQ (title.getLabel().getBounds(), juce::Rectangle<int> (4, 0, 292, 30));

    title.setSubtitle ("subtitle only");
    // With a subtitle but no title, the label draws nothing at all.
    EXPECT_EQ (countOpaquePixels (snapshot (title.getLabel())), 0);

    title.setTitle ("Presets");
    title.setSubtitle ({});
    const auto titleOnly = countOpaquePixels (snapshot (title.getLabel()));
    EXPECT_GT (titleOnly, 30);

    title.setSubtitle ("Factory");
    // Adding the subtitle must add more than 30 drawn pixels to what the title alone drew.
    EXPECT_GT (countOpaquePixels (snapshot (title.getLabel())), titleOnly + 30);

    // The whole bar is opaque in its background colour.
    title.setBackgroundColour (juce::Colour (0xff102030));
    EXPECT_TRUE (title.isOpaque());
    EXPECT_EQ (pixel (snapshot (title), 299, 29), juce::Colour (0xff102030));
}

TEST (TitleComp, AddedItemsShareTheRowWithTheLabel)
{
    TitleComp title;
    juce::Component button;
    RowLayout::Spec spec (24, 24);
    spec.setAtEnd (1);
    title.addItem (&button, spec, 0);
    title.setSize (300, 30);

    EXPECT_EQ (button.getParentComponent(), &title);
    // The item keeps the 4-pixel end margin and is centred vertically: x = 300 - 4 - 24 = 272, y =
    // (30 - 24) / 2 = 3.
    EXPECT_EQ (button.getBounds(), juce::Rectangle<int> (272, 3, 24, 24));
    // The label stops 6 pixels before the item: 4 + 262 = 266, and the item starts at 272.
    EXPECT_EQ (title.getLabel().getBounds(), juce::Rectangle<int> (4, 0, 262, 30));
    title.removeChildComponent (&button);
}

TEST (TitleContainerComp, AShortContainerShowsOnlyItsTitle)
{
    auto content = std::make_unique<juce::Component>();
    auto* contentPtr = content.get();
    TitleContainerComp container (std::move (content));

    container.setSize (200, 20);
    // Below its title height the container still gives the title 30 pixels and leaves the content
    // out of its children.
    EXPECT_EQ (container.getTitle().getBounds(), juce::Rectangle<int> (0, 0, 200, 30));
    EXPECT_EQ (contentPtr->getParentComponent(), nullptr);

    container.setSize (200, 200);
    EXPECT_EQ (contentPtr->getParentComponent(), &container);
    // The content fills what lies under the 30-pixel title: 200 - 30 = 170.
    EXPECT_EQ (contentPtr->getBounds(), juce::Rectangle<int> (0, 30, 200, 170));

    container.setTitleHeight (40);
    EXPECT_EQ (contentPtr->getBounds(), juce::Rectangle<int> (0, 40, 200, 160));
}

TEST (SvgComp, DrawsItsDrawableFittedAndCentred)
{
    brel::SvgComp comp (gfx::loadIcon ("framework/checked.svg", juce::Colours::red));
    EXPECT_FLOAT_EQ (comp.getAspectRatio(), 1.0f);

    comp.setSize (60, 30);
    const auto image = snapshot (comp);
    // A 60 × 30 area fits the square icon into the middle 30 pixels, so the points at x = 5 and x
    // = 55 stay fully transparent.
    EXPECT_EQ (pixel (image, 5, 15).getAlpha(), 0);
    EXPECT_EQ (pixel (image, 55, 15).getAlpha(), 0);
    EXPECT_EQ (pixel (image, 20, 26), juce::Colours::red);

    brel::SvgComp logo (gfx::loadIcon ("plugin/logo.svg", juce::Colours::red));
    // For the logo only its expected ratio is checked, within 0.01.
    EXPECT_NEAR (logo.getAspectRatio(), 30.0f / 249.0f, 0.01f);
}
