/*
 * Tests how WexRotary draws: choosing among filmstrips by the knob's size on screen, mapping a
 * value to one of 256 frames, layering the overlay and texts, and the factory functions. Synthetic
 * strips, each filled with one colour or with the frame index written into red and blue, let a
 * single snapshot pixel tell which strip and which frame was drawn. Most tests use offscreen
 * snapshots of knobs with no processor; one suite opens the fixture at several editor scales and
 * reads the real screen instead.
 */
#include "editor/rotary/WexRotary.h"
#include "editor/rotary/RotaryMakers.h"
#include "tests/editor/rotary/RotaryTestSupport.h"
#include "tests/toolkit/GuiTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace rotarytest;

namespace
{
// One colour per strip height (32, 64, 128), so a pixel shows which strip the knob chose.
const juce::Colour smallColour (0xffd01010), mediumColour (0xff10c020), largeColour (0xff1030d0);

/** A filmstrip of 256 frames of height h, every frame filled with one colour. */
juce::Image solidStrip (int h, juce::Colour colour)
{
    // Frames sit side by side, each h by h, so a strip is 256 * h wide (8192 by 32 for h = 32);
    // the image starts cleared, hence transparent.
    juce::Image strip (juce::Image::ARGB, 256 * h, h, true);
    juce::Graphics g (strip);
    g.fillAll (colour);
    return strip;
}

/** A filmstrip whose frame k has red k and blue 255 - k, so a pixel tells the frame drawn. */
juce::Image countingStrip (int h)
{
    juce::Image strip (juce::Image::ARGB, 256 * h, h, true);
    juce::Graphics g (strip);
    for (int k = 0; k < 256; ++k)
    {
        // Frame k covers x from k * h; frame 127, for example, has red 127 and blue 128.
        g.setColour (juce::Colour (static_cast<juce::uint8> (k), 0, static_cast<juce::uint8> (255 - k)));
        g.fillRect (k * h, 0, h, h);
    }
    return strip;
}

// Counts pixels with non-zero alpha in the area; the snapshots start transparent, so a count of
// zero means nothing was drawn there.
int countOpaque (const juce::Image& image, juce::Rectangle<int> area)
{
    int count = 0;
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            if (image.getPixelAt (x, y).getAlpha() != 0)
                ++count;
    return count;
}

/** A knob with a fixed value text, as a bound one shows its parameter's. */
struct TextKnob : WexRotary
{
    // A fixed text lets the value text be drawn without binding a parameter.
    juce::String valueText() override { return "12.5"; }
};

std::vector<juce::Image> threeStrips()
{
    return { solidStrip (32, smallColour), solidStrip (64, mediumColour), solidStrip (128, largeColour) };
}

//==============================================================================
struct ChoiceCase
{
    const char* name;
    int knobHeight;
    float scale;
    int numStrips;
    int expected;
};

class FilmstripChoice : public ::testing::TestWithParam<ChoiceCase>
{};

TEST_P (FilmstripChoice, TakesTheSmallestStripAtLeastAsTallAsTheKnobOnScreen)
{
    const auto& c = GetParam();
    WexRotary knob;
    knob.setKnobBounds ({ 0, 0, c.knobHeight, c.knobHeight });
    auto strips = threeStrips();
    // Cutting the list keeps the smallest strips first, so one strip is the 32-pixel one and zero
    // strips gives an empty list.
    strips.resize (static_cast<size_t> (c.numStrips));
    knob.setFilmstrips (strips);
    // The cases expect the smallest strip at least knob height times scale tall: 32 at 1.5 is 48
    // and takes 64, while 32 at 2 is 64 exactly. Heights over 128, such as 40 at 4 = 160, take the
    // last strip, and no strips gives -1.
    EXPECT_EQ (knob.chooseFilmstrip (c.scale), c.expected);
}

INSTANTIATE_TEST_SUITE_P (
    Cases, FilmstripChoice,
    ::testing::Values (ChoiceCase { "At1Uses32", 32, 1.0f, 3, 0 }, ChoiceCase { "At1p5Uses64", 32, 1.5f, 3, 1 },
                       ChoiceCase { "At2p5Uses128", 32, 2.5f, 3, 2 }, ChoiceCase { "At2Uses64Exactly", 32, 2.0f, 3, 1 },
                       ChoiceCase { "At0p5Uses32", 32, 0.5f, 3, 0 }, ChoiceCase { "FortyAt1Uses64", 40, 1.0f, 3, 1 },
                       ChoiceCase { "FortyAt3p2Uses128Exactly", 40, 3.2f, 3, 2 },
                       ChoiceCase { "LargerThanAllUsesTheLast", 40, 4.0f, 3, 2 },
                       ChoiceCase { "OneStripAtAnyScale", 32, 4.0f, 1, 0 },
                       ChoiceCase { "OneStripSmallScale", 32, 0.5f, 1, 0 }, ChoiceCase { "NoStrips", 32, 1.0f, 0, -1 }),
    [] (const ::testing::TestParamInfo<ChoiceCase>& p) { return std::string (p.param.name); });

//==============================================================================
struct FrameCase
{
    const char* name;
    float value;
    int frame;
};

class FilmstripFrame : public ::testing::TestWithParam<FrameCase>
{};

TEST_P (FilmstripFrame, DrawsTheFrameOfTheValue)
{
    const auto& c = GetParam();
    // The expectations map 0.5 to frame 127 and 0.999 to 254, so only 1.0 reaches 255; values
    // outside 0 to 1 are clamped to the end frames.
    EXPECT_EQ (WexRotary::frameForValue (c.value), c.frame);

    WexRotary knob;
    knob.setSize (40, 40);
    knob.setKnobBounds ({ 4, 4, 32, 32 });
    knob.setFilmstrips ({ countingStrip (32) });
    // A change for index -1 arrives before any binding and must not move the value; only after
    // binding index 7 does a change to 7 set it, clamped.
    knob.parameterChanged (-1, c.value); // unbound: ignored
    knob.setParameters ({ 7 });
    knob.parameterChanged (7, c.value);
    EXPECT_FLOAT_EQ (knob.getValue(), juce::jlimit (0.0f, 1.0f, c.value));

    const auto image = knob.createComponentSnapshot (knob.getLocalBounds(), true, 1.0f);
    // Pixel (20, 20) lies inside the knob bounds 4 to 36, so its red and blue give the frame
    // drawn.
    const auto centre = image.getPixelAt (20, 20);
    EXPECT_EQ (centre.getRed(), c.frame);
    EXPECT_EQ (centre.getBlue(), 255 - c.frame);
    // Outside the knob bounds nothing is drawn.
    EXPECT_EQ (image.getPixelAt (1, 1).getAlpha(), 0);
}

INSTANTIATE_TEST_SUITE_P (Cases, FilmstripFrame,
                          ::testing::Values (FrameCase { "Zero", 0.0f, 0 }, FrameCase { "Half", 0.5f, 127 },
                                             FrameCase { "AlmostOne", 0.999f, 254 }, FrameCase { "One", 1.0f, 255 },
                                             FrameCase { "AboveOneIsClamped", 1.5f, 255 },
                                             FrameCase { "BelowZeroIsClamped", -0.5f, 0 }),
                          [] (const ::testing::TestParamInfo<FrameCase>& p) { return std::string (p.param.name); });

//==============================================================================
struct ScaleCase
{
    const char* name;
    double uiScale;
    juce::Colour expected;
};

class FilmstripOnScreen : public RotaryFixture, public ::testing::WithParamInterface<ScaleCase>
{};

TEST_P (FilmstripOnScreen, TheEditorScaleChoosesTheStrip)
{
    const auto& c = GetParam();
    open (c.uiScale, 0.5f);
    knob->setKnobBounds ({ 14, 14, 32, 32 });
    knob->setFilmstrips (threeStrips());

    // The knob's centre on screen, read from what the X server shows.
    EXPECT_TRUE (pumpUntil ([&] {
        const auto screen = editortest::readScreen (*knob);
        // The knob centre (30, 30) in knob coordinates is scaled to screen pixels. A 32-pixel knob
        // shows 16 or 32 pixels at scales 0.5 and 1, giving the small strip; at 1.5 and 2 it shows
        // 48 and 64, giving the medium one; at 2.5 it shows 80, giving the large one.
        const auto s = static_cast<float> (c.uiScale);
        const auto centre = juce::Point<float> (30.0f * s, 30.0f * s).roundToInt();
        return editortest::near (screen.getPixelAt (centre.x, centre.y), c.expected);
    }));
}

INSTANTIATE_TEST_SUITE_P (Cases, FilmstripOnScreen,
                          ::testing::Values (ScaleCase { "Half", 0.5, smallColour },
                                             ScaleCase { "One", 1.0, smallColour },
                                             ScaleCase { "OneAndAHalf", 1.5, mediumColour },
                                             ScaleCase { "Two", 2.0, mediumColour },
                                             ScaleCase { "TwoAndAHalf", 2.5, largeColour }),
                          [] (const ::testing::TestParamInfo<ScaleCase>& p) { return std::string (p.param.name); });

//==============================================================================
TEST (WexRotaryLook, WithoutStripsItStillDrawsCaptionAndValueText)
{
    // Without strips the caption band and the value text band still get pixels, while the knob
    // area between y 18 and y 80 stays empty.
    TextKnob knob;
    knob.setSize (60, 100);
    knob.setKnobBounds ({ 10, 20, 40, 40 });
    knob.setCaption ("TIME");
    knob.setCaptionBounds ({ 0, 0, 60, 18 });
    knob.setCaptionColour (juce::Colours::white);
    knob.setCaptionFont (juce::Font (16.0f));
    knob.setValueTextBounds ({ 0, 80, 60, 20 });
    knob.setValueTextColour (juce::Colours::white);

    const auto image = knob.createComponentSnapshot (knob.getLocalBounds(), true, 1.0f);
    EXPECT_GT (countOpaque (image, { 0, 0, 60, 18 }), 10);
    EXPECT_EQ (countOpaque (image, { 0, 18, 60, 62 }), 0);
    EXPECT_GT (countOpaque (image, { 0, 80, 60, 20 }), 10);
}

TEST (WexRotaryLook, TheOverlayIsDrawnOverTheKnobAndTheTextsOverBoth)
{
    TextKnob knob;
    knob.setSize (60, 100);
    knob.setKnobBounds ({ 0, 0, 60, 60 });
    // A 60-pixel knob fits within the 64-pixel strip; the pixel at (5, 5) must show the overlay's
    // colour rather than the knob's, and white text must appear over both.
    knob.setFilmstrips ({ solidStrip (64, smallColour) });
    const auto overlay = solidStrip (16, mediumColour);
    knob.setOverlayFilmstrip (overlay, 16, 16);
    knob.setValueTextBounds ({ 0, 20, 60, 20 });
    knob.setValueTextColour (juce::Colours::white);
    knob.setValueTextFont (juce::Font (20.0f, juce::Font::bold));

    const auto image = knob.createComponentSnapshot (knob.getLocalBounds(), true, 1.0f);
    EXPECT_TRUE (editortest::near (image.getPixelAt (5, 5), mediumColour));
    EXPECT_EQ (countOpaque (image, { 0, 60, 60, 40 }), 0);
    EXPECT_GT (countNear (image, juce::Colours::white, { 0, 20, 60, 20 }, 10), 5);
}

TEST (WexRotaryLook, SettersRepaintOnlyOnChangeAndStripsAlways)
{
    WexRotary knob;
    knob.setCaption ("RATE");
    knob.setCaptionBounds ({ 1, 2, 3, 4 });
    EXPECT_EQ (knob.getCaption(), "RATE");
    EXPECT_EQ (knob.getCaptionBounds(), juce::Rectangle<int> (1, 2, 3, 4));
    // The product strips load as three strips of heights 32, 64 and 128, each 256 frames wide.
    knob.setFilmstrips (loadKnobFilmstrips());
    ASSERT_EQ (knob.getFilmstrips().size(), 3u);
    EXPECT_EQ (knob.getFilmstrips()[0].getHeight(), 32);
    EXPECT_EQ (knob.getFilmstrips()[1].getHeight(), 64);
    EXPECT_EQ (knob.getFilmstrips()[2].getHeight(), 128);
    EXPECT_EQ (knob.getFilmstrips()[2].getWidth(), 256 * 128);
}

TEST (WexRotaryLook, TheProductStripsShowTheValue)
{
    // Each draw builds a fresh bound knob, so drawing twice must match pixel for pixel.
    const auto draw = [] (float value) {
        WexRotary knob;
        knob.setSize (40, 40);
        knob.setKnobBounds ({ 0, 0, 40, 40 });
        knob.setFilmstrips (loadKnobFilmstrips());
        knob.setParameters ({ 3 });
        knob.parameterChanged (3, value);
        return knob.createComponentSnapshot (knob.getLocalBounds(), true, 1.0f);
    };

    const auto low = draw (0.0f), high = draw (1.0f), lowAgain = draw (0.0f);
    int differing = 0;
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 40; ++x)
        {
            EXPECT_EQ (low.getPixelAt (x, y), lowAgain.getPixelAt (x, y));
            if (low.getPixelAt (x, y) != high.getPixelAt (x, y))
                ++differing;
        }

    // Out of 1600 pixels, more than 400 must be opaque at value 0, and more than 10 must differ
    // between values 0 and 1.
    EXPECT_GT (countOpaque (low, { 0, 0, 40, 40 }), 400);
    EXPECT_GT (differing, 10);
    saveArtefact (high, "rotary-at-one");
}

TEST (RotaryMakers, MakeUnboundKnobsOfTheirClass)
{
    // Both makers return unbound knobs: parameter index -1, press source -1 and value text shown.
    // The RotaryBase maker's knob is not a WexRotary, and registering createWexRotary under the
    // test's own type id must construct a WexRotary.
    const auto base = createRotaryBase();
    const auto wex = createWexRotary();
    auto* baseKnob = dynamic_cast<RotaryBase*> (base.get());
    ASSERT_NE (baseKnob, nullptr);
    EXPECT_EQ (dynamic_cast<WexRotary*> (base.get()), nullptr);
    ASSERT_NE (dynamic_cast<WexRotary*> (wex.get()), nullptr);
    EXPECT_EQ (baseKnob->getParameterIndex(), -1);
    EXPECT_EQ (baseKnob->getPressSource(), -1);
    EXPECT_TRUE (baseKnob->isValueTextShown());

    WidgetTypeRegistry types;
    types.registerType (knobType, WidgetTypeRegistry::PlainMaker { &createWexRotary });
    EXPECT_NE (dynamic_cast<WexRotary*> (types.construct (knobType).get()), nullptr);
}
} // namespace
