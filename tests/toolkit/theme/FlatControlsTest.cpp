/*
 * Checks the flat theme's slider, drop-down and property-row painter by laying each out at fixed
 * sizes, painting it into ARGB images and testing both geometry getters and sampled pixel colours.
 * Converter gives the slider a two-decimal text form, and paintOf renders a component with its
 * children into a transparent image the size of its bounds. The slider tests cover how the text
 * field and the track share the width, the value bar and knob, absolute presses on the track, and
 * a focus highlight that only Tab traversal turns on. The property-style test varies the editor's
 * flag bits and checks where label ink lands and in what colour.
 */
#include "tests/toolkit/ControlsTestSupport.h"
#include "tests/toolkit/GuiTestSupport.h"
#include "toolkit/theme/FlatDropDown.h"
#include "toolkit/theme/FlatSlider.h"
#include "toolkit/theme/PropertiesDisplayStyle.h"
#include "toolkit/theme/Theme.h"

#include <gtest/gtest.h>

namespace
{
class Converter : public LexicalConverter<double>
{
public:
    // Formats slider values with two decimal places for the slider's text field.
    juce::String toText (double value) const override { return juce::String (value, 2); }
};

juce::Image paintOf (juce::Component& c)
{
    // The last argument clears the image to transparent black, so any pixel with alpha was put
    // there by the paint.
    juce::Image image (juce::Image::ARGB, c.getWidth(), c.getHeight(), true);
    juce::Graphics g (image);
    // false keeps the component's own alpha level in effect while painting.
    c.paintEntireComponent (g, false);
    return image;
}

// Reference colours for the value bar and the knob; the tests compare against them with a
// tolerance through isNear.
const juce::Colour green { 0xff00bc42 };
const juce::Colour knob { 0xfffcfefa };
} // namespace

TEST (FlatSlider, LayoutOfTheFieldAndTheTrack)
{
    Converter converter;

    struct Case
    {
        int width;
        int textWidth;
        juce::Rectangle<int> field;
        juce::Rectangle<int> foreground;
    };

    // The field takes textWidth, or 58 when it is -1, at the right edge, cut to the slider's
    // width; the track starts 6 in and stops 12 short of the field. At 200: field x = 200 - 58 =
    // 142, track width 142 - 6 - 12 = 124.
    const Case cases[] = {
        { 200, -1, { 142, 0, 58, 20 }, { 6, 0, 124, 20 } },
        { 70, -1, { 12, 0, 58, 20 }, { 0, 0, 0, 20 } }, // 6 left: a point track at its right end
        { 60, -1, { 2, 0, 58, 20 }, { 0, 0, 0, 20 } },  // nothing left
        { 40, -1, { 0, 0, 40, 20 }, { 0, 0, 0, 20 } },  // the field is cut to the width
        { 80, 50, { 30, 0, 50, 20 }, { 0, 0, 0, 20 } }, // 24 left: 24 - 12 = 12 wide
    };

    for (const auto& c : cases)
    {
        theme::FlatSlider slider (&converter, c.textWidth);
        slider.setBounds (0, 0, c.width, 20);

        ASSERT_NE (slider.getTextEditor(), nullptr);
        EXPECT_EQ (slider.getTextEditor()->getBounds(), c.field) << c.width;

        // Widths 80 and 70 are checked against the literal rectangles written here instead of the
        // table's foreground column; every other width uses the table.
        if (c.width == 80)
        {
            EXPECT_EQ (slider.getForegroundArea(), juce::Rectangle<int> (6, 0, 12, 20));
        }
        else if (c.width == 70)
        {
            EXPECT_EQ (slider.getForegroundArea(), juce::Rectangle<int> (0, 0, 0, 20));
        }
        else
        {
            EXPECT_EQ (slider.getForegroundArea(), c.foreground) << c.width;
        }

        // Hit margin, orientation and drag mode stay the same at every width.
        EXPECT_EQ (slider.getHitMargin(), 5);
        EXPECT_EQ (slider.getOrientation(), 1);
        EXPECT_EQ (slider.getDragMode(), 1);
    }

    // 6 to 11 left: a point at the right end less 6.
    theme::FlatSlider narrow (&converter, 58);
    // 73 wide puts the field at 15, which is 9 past the track's 6-pixel start; the zero-width
    // track then sits at 15 - 12 = 3.
    narrow.setBounds (0, 0, 58 + 6 + 9, 20);
    EXPECT_EQ (narrow.getForegroundArea(), juce::Rectangle<int> (3, 0, 0, 20));
}

TEST (FlatSlider, DrawsTheValueBarAndTheKnob)
{
    Converter converter;
    theme::FlatSlider slider (&converter);
    slider.setBounds (0, 0, 200, 20);
    slider.setTextEntryEnabled (false);
    slider.setBounds (0, 0, 200, 21);
    const auto track = slider.getForegroundArea();
    // 188 = 200 - 2 × 6: with text entry off no field takes any width, leaving only the 6-pixel
    // margin on each side.
    ASSERT_EQ (track, juce::Rectangle<int> (6, 0, 188, 21));

    slider.setValue (0.0, false);
    auto image = paintOf (slider);
    EXPECT_EQ (countNear (image, green, image.getBounds()), 0) << "no value bar at the minimum";
    EXPECT_TRUE (isNear (image.getPixelAt (6, 10), knob, 8)) << "the knob sits at the track's left end";

    slider.setValue (1.0, false);
    image = paintOf (slider);
    // At the maximum the bar covers the track, and the knob sits at its right end, 6 + 188 = 194.
    EXPECT_TRUE (isNear (image.getPixelAt (20, 10), green, 8));
    EXPECT_TRUE (isNear (image.getPixelAt (180, 10), green, 8)) << "the bar spans the track";
    EXPECT_TRUE (isNear (image.getPixelAt (194, 10), knob, 8));

    // An absolute press on the track jumps there.
    slider.mouseDown (controlstest::mouseAt (slider, { 6 + 47, 10 }, controlstest::left));
    slider.mouseUp (controlstest::mouseAt (slider, { 6 + 47, 10 }, controlstest::left));
    // The press lies 47 pixels into the 188-pixel track, and 47 / 188 = 0.25 of the 0 to 1 range.
    EXPECT_NEAR (slider.getValue(), 0.25, 1e-12);
}

TEST (FlatSlider, TabFocusHighlightsAndMouseFocusDoesNot)
{
    Converter converter;
    juce::Component holder;
    juce::TextButton before ("before");
    theme::FlatSlider slider (&converter);
    slider.setTextEntryEnabled (false);
    holder.addAndMakeVisible (before);
    holder.addAndMakeVisible (slider);
    before.setBounds (0, 0, 50, 20);
    slider.setBounds (0, 30, 200, 20);
    // Lets the button take focus, so focus traversal can start from it and move on to the slider.
    before.setWantsKeyboardFocus (true);

    ShownWindow shown (holder, 300, 100);
    // Set again once the holder is shown in its 300 × 100 window, so the children keep these
    // positions.
    before.setBounds (0, 0, 50, 20);
    slider.setBounds (0, 30, 200, 20);

    ASSERT_TRUE (focus (slider));
    EXPECT_FALSE (slider.isHighlighted()) << "focus by a call is not focus by Tab";
    EXPECT_FALSE (slider.isShowingFocus());

    ASSERT_TRUE (focus (before));
    // Moves focus to the next sibling, the slider, the same way a Tab press would; pump lets the
    // focus change be delivered.
    before.moveKeyboardFocusToSibling (true);
    pump (20);
    ASSERT_TRUE (slider.hasKeyboardFocus (false));
    EXPECT_TRUE (slider.isHighlighted());
    EXPECT_TRUE (slider.isShowingFocus());

    const auto image = paintOf (slider);
    // (2, 3) lies in the 6-pixel margin left of the track, so finding the highlight colour there
    // shows the fill reaches past the track.
    EXPECT_TRUE (isNear (image.getPixelAt (2, 3), theme::colour (2), 4)) << "the highlight fills the track and margin";

    slider.setEnabled (false);
    // Disabling clears the highlight.
    EXPECT_FALSE (slider.isHighlighted());
}

TEST (FlatDropDown, DrawsTextArrowsAndFocusOnlyWhenEnabled)
{
    theme::FlatDropDown dropDown;
    dropDown.setBounds (0, 0, 120, 24);
    dropDown.setItems ({ DropDown::makeItem (1, "Software") });
    dropDown.setSelectedId (1, false);

    // The 14-pixel arrow square sits 2 in from the right edge, 120 - 2 - 14 = 104, and is centred
    // vertically, (24 - 14) / 2 = 5.
    EXPECT_EQ (dropDown.getArrowArea(), juce::Rectangle<int> (104, 5, 14, 14));
    EXPECT_EQ (dropDown.getLeftIndent(), 5);
    EXPECT_EQ (dropDown.getColour (0), theme::colour (5));

    auto image = paintOf (dropDown);
    EXPECT_TRUE (isNear (image.getPixelAt (60, 2), juce::Colour (0xff4a4a4a), 2)) << "background";
    const auto arrows = dropDown.getArrowArea();
    int brightArrow = 0;

    // Scans only the arrow square for its brightest pixel, scaled to a percentage; at least 90 is
    // required, so the arrows are drawn bright.
    for (int y = arrows.getY(); y < arrows.getBottom(); ++y)
        for (int x = arrows.getX(); x < arrows.getRight(); ++x)
            brightArrow = std::max (brightArrow, (int) image.getPixelAt (x, y).getBrightness() * 100);

    EXPECT_GE (brightArrow, 90);
    EXPECT_EQ (countNear (image, theme::colour (4), image.getBounds(), 10), 0) << "no focus outline without Tab focus";

    // Disabled: text and arrows at half strength over the background.
    dropDown.setEnabled (false);
    image = paintOf (dropDown);
    float brightest = 0.0f;

    // The brightest pixel anywhere must fall between 0.5 and 0.8: text and arrows are still drawn,
    // but dimmed.
    for (int y = 0; y < 24; ++y)
        for (int x = 0; x < 120; ++x)
            brightest = std::max (brightest, image.getPixelAt (x, y).getBrightness());

    EXPECT_LT (brightest, 0.8f);
    EXPECT_GT (brightest, 0.5f);
}

TEST (PropertiesDisplayStyle, LabelsFollowTheFlagBits)
{
    auto style = createPropertiesDisplayStyle();
    // Declared after style, so display is destroyed first while the style it was given, as a raw
    // pointer, still exists.
    PropertiesDisplay display (style.get());
    display.setBounds (0, 0, 300, 200);

    struct Labels : juce::Component
    {};

    struct Case
    {
        int flags;
        bool inGroup;
        int height;
        juce::Rectangle<int> expectedInk; // where text may appear, in the label area's coordinates
    };

    // Every case draws "MMMM" and checks that its ink lies in the expected band.
    const Case
        cases[] = {
            { 1, false, 24, { 4, 2, 92, 20 } },     { 1, true, 24, { 22, 2, 74, 20 } },
            { 3, false, 24, { 12, 2, 84, 20 } },    { 3, true, 24, { 30, 2, 66, 20 } },
            { 1, false, 60, { 4, 2, 92, 20 } }, // a tall row keeps its label in the top row height
            { 1 | 8, false, 24, { 2, 2, 90, 20 } },
        };

    // Band offsets: bit 0 alone starts ink at 4; bit 1 adds 8, giving 12; a row in a group adds
    // 18, giving 22; both together give 4 + 8 + 18 = 30. Every band ends at x 96, 4 short of the
    // 100-pixel label area, while bit 3 moves the band to 2..92 and right-aligns the text.
    for (const auto& c : cases)
    {
        PropertyEditor editor ("MMMM", c.flags, nullptr, { 10, c.height });
        // The label area covers the whole image, so image coordinates are also label-area
        // coordinates.
        editor.setLabelArea ({ 0, 0, 100, c.height });
        juce::Image image (juce::Image::ARGB, 100, c.height, true);
        {
            juce::Graphics g (image);
            // The inner block ends the Graphics before any pixels are read.
            style->paintRow (g, display, editor, 0, c.inGroup);
        }

        // Bounding box of every pixel that is not transparent black, i.e. the drawn ink.
        const auto ink = boundsNotOfColour (image, juce::Colours::transparentBlack);
        ASSERT_FALSE (ink.isEmpty()) << c.flags;
        EXPECT_TRUE (c.expectedInk.contains (ink)) << c.flags << " " << ink.toString();

        if ((c.flags & 8) == 0)
        {
            // Left-aligned ink must start within 2 pixels of the band's left edge.
            EXPECT_LE (ink.getX(), c.expectedInk.getX() + 2) << "left-aligned at the indent";
        }
        else
        {
            // Right-aligned ink must reach at least x 85 inside the 2..92 band.
            EXPECT_GE (ink.getRight(), 85) << "right-aligned";
        }
    }

    // Without bit 0 nothing is drawn, whatever the name.
    PropertyEditor unlabelled ("Name", 2 | 4 | 8, nullptr, { 10, 24 });
    unlabelled.setLabelArea ({ 0, 0, 100, 24 });
    juce::Image blank (juce::Image::ARGB, 100, 24, true);
    {
        juce::Graphics g (blank);
        style->paintRow (g, display, unlabelled, 0, false);
    }
    // Flags 2 | 4 | 8 lack bit 0, so the whole image must stay transparent black.
    EXPECT_TRUE (isUniform (blank, juce::Colours::transparentBlack));

    // Bold (bit 2) wins over small (bit 4); small is grey 0xffe0e0e0.
    const auto inkColour = [&] (int flags) {
        // Paints one labelled row and returns its most opaque pixel made fully opaque, so
        // anti-aliased edges do not pull the compared colour down.
        PropertyEditor editor ("MMMM", flags, nullptr, { 10, 24 });
        editor.setLabelArea ({ 0, 0, 100, 24 });
        juce::Image image (juce::Image::ARGB, 100, 24, true);
        juce::Graphics g (image);
        style->paintRow (g, display, editor, 0, false);
        // Starts at alpha 0, so any pixel with some alpha replaces it; on equal alpha the first
        // pixel found in row order is kept.
        juce::Colour brightest;

        for (int y = 0; y < 24; ++y)
            for (int x = 0; x < 100; ++x)
                if (image.getPixelAt (x, y).getAlpha() > brightest.getAlpha())
                    brightest = image.getPixelAt (x, y);

        return brightest.withAlpha (1.0f);
    };

    EXPECT_TRUE (isNear (inkColour (1 | 16), juce::Colour (0xffe0e0e0), 3));
    EXPECT_TRUE (isNear (inkColour (1 | 4 | 16), theme::colour (5), 3));

    juce::Image separator (juce::Image::ARGB, 10, 3, true);
    {
        juce::Graphics g (separator);
        // paintBackground must fill exactly the rectangle it is given, here the single row at y 1,
        // and not the rows beside it.
        style->paintBackground (g, { 0, 1, 10, 1 });
    }
    EXPECT_EQ (separator.getPixelAt (5, 1), juce::Colour (0xff242424));
    EXPECT_EQ (separator.getPixelAt (5, 0).getAlpha(), 0);
}
