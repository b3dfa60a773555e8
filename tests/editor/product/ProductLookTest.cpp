/*
 * Pins the product look helpers: the shared colour table for voices and modulation sources, the
 * three packaged fonts, the mapping of a normalised parameter value to a choice index, the grid
 * axis to voice parameter mapping, and the value arc drawing. A stub reader with one parameter
 * feeds the choice helpers, so each case sets only a step count and a value. Arcs are drawn into
 * small images on black, and the pixels of the exact arc colour are counted inside chosen regions
 * to tell which side of the circle was filled.
 */
#include "editor/product/ProductLook.h"

#include "core/params/ParameterReader.h"
#include "storage/packages/FontHolder.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace
{
/** A reader of one parameter with a chosen number of steps and value. */
class OneParameterReader : public ParameterReader
{
public:
    // Public so each case can set the step count and the value that getValue returns before
    // calling the helper under test; every other override returns an empty or neutral result.
    int steps = 5;
    float value = 0.0f;

    int getNumParameters() override { return 1; }
    juce::String getName (int) override { return {}; }
    float getValueForText (int, const juce::String&) override { return 0.0f; }
    int findParameter (ParameterAddress) override { return -1; }
    ParameterAddress getParameterAddress (int) override { return {}; }
    float getValue (int) override { return value; }
    float getDefaultValue (int) override { return 0.0f; }
    juce::String getDisplayText (int) override { return {}; }
    int getNumSteps (int) override { return steps; }
    juce::String getChoiceText (int, int) override { return {}; }
    juce::String getTextForValue (int, float) override { return {}; }
    juce::String getShortChoiceText (int, int) override { return {}; }
    bool isLocked (int) override { return false; }
};

TEST (ProductColour, VoicesLfosAndSourcesShareTheTable)
{
    EXPECT_EQ (productColour (0).getARGB(), 0xfff1c40fu);
    EXPECT_EQ (productColour (1).getARGB(), 0xff269d5cu);
    EXPECT_EQ (productColour (2).getARGB(), 0xffab4bc3u);
    EXPECT_EQ (productColour (3).getARGB(), 0xffe94441u);
    EXPECT_EQ (productColour (4).getARGB(), 0xfffa7611u);

    EXPECT_EQ (modulationSourceColour (0).getARGB(), 0xffa0a0a0u);
    // Source 0 has a colour of its own, while sources 1 and 4 reuse product entries 4 and 1.
    EXPECT_EQ (modulationSourceColour (1), productColour (4)); // LFO 1 orange
    EXPECT_EQ (modulationSourceColour (4), productColour (1)); // LFO 4 green

    // Indices outside 0 to 4 throw instead of wrapping or clamping.
    EXPECT_THROW (productColour (5), std::out_of_range);
    EXPECT_THROW (productColour (-1), std::out_of_range);
}

TEST (ProductFonts, ComeFromThePackagedTypefaces)
{
    const auto big = bigLabelFont();
    auto& holder = *FontHolder::getInstance();
    // Fonts are compared by typeface name with what the FontHolder singleton loaded, so a font
    // that fell back to another typeface fails here.
    EXPECT_EQ (big.getTypefaceName(), holder.getTypeface ("Oswald").getTypefaceName());
    EXPECT_FLOAT_EQ (big.getHeight(), 20.0f);
    EXPECT_FLOAT_EQ (big.getExtraKerningFactor(), 0.015f);

    const auto regular = regularFont();
    EXPECT_EQ (regular.getTypefaceName(), holder.getTypeface ("SourceSansPro-Regular").getTypefaceName());
    EXPECT_NE (regular.getTypefaceName(), big.getTypefaceName());
    EXPECT_FLOAT_EQ (regular.getHeight(), 16.0f);
    EXPECT_FLOAT_EQ (regular.getExtraKerningFactor(), 0.0f);

    const auto semibold = semiboldFont();
    EXPECT_EQ (semibold.getTypefaceName(), holder.getTypeface ("SourceSansPro-Semibold").getTypefaceName());
    EXPECT_FLOAT_EQ (semibold.getHeight(), 14.0f);
    EXPECT_FLOAT_EQ (semibold.getExtraKerningFactor(), 0.01f);
    // A positive width shows that the semibold typeface actually lays out glyphs.
    EXPECT_GT (semibold.getStringWidthFloat ("Feedback"), 0.0f);
}

struct ChoiceCase
{
    int steps;
    float value;
    int expected;
};

class ChoiceIndex : public ::testing::TestWithParam<ChoiceCase>
{};

TEST_P (ChoiceIndex, TruncatesTheSinglePrecisionProduct)
{
    OneParameterReader reader;
    reader.steps = GetParam().steps;
    reader.value = GetParam().value;

    // The cases expect value times steps, truncated, capped at steps - 1: with 5 steps, 0.7999 * 5
    // = 3.9995 gives 3, 0.8 * 5 = 4 gives 4, and 1.0 * 5 = 5 is capped to 4; with 2 steps, 0.49
    // gives 0 and 0.5 gives 1.
    EXPECT_EQ (choiceIndexOf (reader, 0), GetParam().expected);
    EXPECT_EQ (isChoiceOn (reader, 0), GetParam().expected != 0);
    // The value passed matches the reader's value here, so all three helpers must agree that any
    // index above 0 counts as on.
    EXPECT_EQ (isChoiceOnForValue (reader, 0, GetParam().value), GetParam().expected != 0);
}

INSTANTIATE_TEST_SUITE_P (Values, ChoiceIndex,
                          ::testing::Values (ChoiceCase { 5, 1.0f, 4 }, ChoiceCase { 5, 0.999f, 4 },
                                             ChoiceCase { 5, 0.8f, 4 }, ChoiceCase { 5, 0.7999f, 3 },
                                             ChoiceCase { 5, 0.0f, 0 }, ChoiceCase { 5, 0.19f, 0 },
                                             ChoiceCase { 5, 0.2f, 1 }, ChoiceCase { 2, 0.49f, 0 },
                                             ChoiceCase { 2, 0.5f, 1 }, ChoiceCase { 2, 1.0f, 1 }));

TEST (ChoiceIndex, OnForValueLooksAtTheGivenValueOnly)
{
    OneParameterReader reader;
    reader.steps = 2;
    reader.value = 1.0f;

    // The reader holds 1.0, yet the given 0.0 reads as off; then the reader holds 0.0 and the
    // given 1.0 reads as on.
    EXPECT_FALSE (isChoiceOnForValue (reader, 0, 0.0f));
    reader.value = 0.0f;
    EXPECT_TRUE (isChoiceOnForValue (reader, 0, 1.0f));
}

struct AxisCase
{
    int kind;
    bool sync;
    int voice;
    int expected;
};

class GridAxis : public ::testing::TestWithParam<AxisCase>
{};

TEST_P (GridAxis, NamesTheVoiceParameter)
{
    // Kind 0 picks different parameters for sync on and off (55 against 54 for voice 2), kind 1
    // gives the same one either way, and kinds 3 and -1 give 0.
    EXPECT_EQ (gridAxisParameter (GetParam().kind, GetParam().sync, GetParam().voice), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P (Axes, GridAxis,
                          ::testing::Values (AxisCase { 0, true, 2, 55 }, AxisCase { 0, false, 2, 54 },
                                             AxisCase { 0, false, 0, 2 }, AxisCase { 1, false, 4, 113 },
                                             AxisCase { 1, true, 4, 113 }, AxisCase { 2, false, 0, 11 },
                                             AxisCase { 2, true, 3, 89 }, AxisCase { 3, false, 2, 0 },
                                             AxisCase { -1, true, 1, 0 }));

/** Renders an arc on black and counts lit pixels of a colour inside an area. */
int countColour (const juce::Image& image, juce::Colour colour, juce::Rectangle<int> area)
{
    int count = 0;

    // The area is half-open, and pixels must match the colour's native ARGB exactly, so blended
    // edge pixels of the arc are not counted.
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            if (image.getPixelAt (x, y).getPixelARGB().getNativeARGB() == colour.getPixelARGB().getNativeARGB())
                ++count;

    return count;
}

juce::Image drawArc (float value, bool bipolar, int size = 60)
{
    // The image starts cleared and is then filled black, so no unlit pixel can equal the arc
    // colour.
    juce::Image image (juce::Image::ARGB, size, size, true);
    juce::Graphics g (image);
    g.fillAll (juce::Colours::black);
    drawValueArc (g, 0.0f, 0.0f, static_cast<float> (size), static_cast<float> (size), value, juce::Colour (0xffff0000),
                  bipolar);
    return image;
}

TEST (ValueArc, UnipolarFillsFromTheStartToTheValue)
{
    const juce::Colour red (0xffff0000);
    const auto low = drawArc (0.25f, false);
    const auto high = drawArc (1.0f, false);

    // The value arc runs clockwise from the lower left: a quarter stays on the left half.
    EXPECT_GT (countColour (low, red, { 0, 0, 30, 60 }), 0);
    // Column 30, the vertical centre line, is left out of both regions.
    EXPECT_EQ (countColour (low, red, { 31, 0, 29, 60 }), 0);
    // A full value reaches the lower right.
    EXPECT_GT (countColour (high, red, { 40, 35, 20, 25 }), 0);
}

TEST (ValueArc, BipolarDrawsFromTheTopAndNothingAtTheCentre)
{
    const juce::Colour red (0xffff0000);
    const auto centre = drawArc (0.5f, true);
    const auto left = drawArc (0.0f, true);
    const auto right = drawArc (0.9f, true);

    // At the centre value a bipolar arc has nothing to fill.
    EXPECT_EQ (countColour (centre, red, centre.getBounds()), 0);
    // The track leaves a gap at the top: the top centre column is dark at value 0.5.
    EXPECT_EQ (centre.getPixelAt (30, 3).getBrightness(), 0.0f);
    // Value 0 fills only to the left and 0.9 only to the right; columns 29 to 31 are left
    // unchecked on either side of the centre line.
    EXPECT_GT (countColour (left, red, { 0, 0, 29, 60 }), 0);
    EXPECT_EQ (countColour (left, red, { 32, 0, 28, 60 }), 0);
    EXPECT_GT (countColour (right, red, { 32, 0, 28, 60 }), 0);
    EXPECT_EQ (countColour (right, red, { 0, 0, 28, 60 }), 0);
}

TEST (ValueArc, TinyAreasCollapseToTheCentre)
{
    juce::Image image (juce::Image::ARGB, 20, 20, true);
    juce::Graphics g (image);
    g.fillAll (juce::Colours::black);
    // The 6 by 4 area at (5, 5) is centred on (8, 7).
    drawValueArc (g, 5.0f, 5.0f, 6.0f, 4.0f, 1.0f, juce::Colour (0xffff0000), false);

    // A radius of 0 in both directions leaves everything away from the centre untouched.
    EXPECT_EQ (countColour (image, juce::Colour (0xffff0000), { 0, 0, 20, 5 }), 0);
    // Rows 5 to 11 around that centre are left unchecked.
    EXPECT_EQ (countColour (image, juce::Colour (0xffff0000), { 0, 12, 20, 8 }), 0);
}
} // namespace
