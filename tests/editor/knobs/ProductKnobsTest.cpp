/*
 * Tests the product's rotary knobs (HighlightedRotary, SmallRotary and ModRotary) as the widget
 * factory makes them. Cases cover their layout bands and colours, the value arc drawn around each
 * knob, the colour a modulation depth knob takes from its source, and a drag recorded as one undo
 * step. The arc tests read single pixels of a panel snapshot on a circle whose centre and radius
 * arcCircle gives per type. Each pixel is classed as value colour, track colour or panel
 * background. Values are set through automate, so every knob receives them on the same frame path
 * a host change takes.
 */
#include "core/undo/UndoHistory.h"
#include "editor/product/HighlightedRotary.h"
#include "editor/product/ModRotary.h"
#include "editor/product/ProductControlTypes.h"
#include "editor/product/ProductLook.h"
#include "editor/product/SmallRotary.h"
#include "processor/params/ParameterIndex.h"
#include "tests/editor/knobs/KnobsTestSupport.h"
#include "tests/toolkit/GuiTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

using namespace knobstest;

namespace
{
// Voice 0 parameters: feedback for the main knobs, tune for the bipolar drag, and tuneMod for
// depth knobs.
constexpr int feedback1 = ParameterIndex::voice (0, VoiceParameter::feedback);
constexpr int tune1 = ParameterIndex::voice (0, VoiceParameter::tune);
constexpr int tuneMod1 = ParameterIndex::voice (0, VoiceParameter::tuneMod);

// trackColour is the grey of the unfilled arc. red replaces the default highlight, so value ink
// cannot be mistaken for the factory colour.
const juce::Colour trackColour (0xff404040);
const juce::Colour red (0xffe94441);

// Converts degrees to radians; for example, 180 gives pi.
float degrees (float d) { return d * juce::MathConstants<float>::pi / 180.0f; }

//==============================================================================
struct LayoutCase
{
    const char* name;
    int typeId;
    int width, height;
    juce::Rectangle<int> knob, caption, valueText;
    juce::Colour captionColour, valueTextColour, highlight;
};

class KnobLayout : public ProductControlsTest, public ::testing::WithParamInterface<LayoutCase>
{};

// highlightColour is a member of each concrete knob class, so each type is tried in turn. Any
// other type yields a default-constructed colour.
juce::Colour highlightOf (WexRotary& knob)
{
    if (auto* h = dynamic_cast<HighlightedRotary*> (&knob))
        return h->highlightColour;
    if (auto* s = dynamic_cast<SmallRotary*> (&knob))
        return s->highlightColour;
    if (auto* m = dynamic_cast<ModRotary*> (&knob))
        return m->highlightColour;
    return {};
}

TEST_P (KnobLayout, TheFactoryMakesTheKnobWithItsArrangement)
{
    const auto& c = GetParam();
    auto* knob = make<WexRotary> (c.typeId, { feedback1 }, { 20, 20 });
    ASSERT_NE (knob, nullptr);

    EXPECT_EQ (knob->getWidth(), c.width);
    EXPECT_EQ (knob->getHeight(), c.height);
    EXPECT_EQ (knob->getPosition(), juce::Point<int> (20, 20));
    EXPECT_EQ (knob->getKnobBounds(), c.knob);
    EXPECT_EQ (knob->getCaptionBounds(), c.caption);
    EXPECT_EQ (knob->getCaptionColour(), c.captionColour);
    EXPECT_EQ (knob->getValueTextBounds(), c.valueText);
    EXPECT_EQ (knob->getValueTextColour(), c.valueTextColour);
    EXPECT_EQ (highlightOf (*knob), c.highlight);
    EXPECT_EQ (knob->getParameterIndex(), feedback1);
    EXPECT_EQ (knob->getFilmstrips().size(), 3u) << "the three packaged strips";
    // The caption stays empty until a test sets one.
    EXPECT_TRUE (knob->getCaption().isEmpty());
}

// Empty bounds, for the modulation knob that has no caption band.
const juce::Rectangle<int> none;

// The knob is centred in its width. For example, the standard 40-pixel knob in a 56-pixel control
// starts at (56 - 40) / 2 = 8 and is centred at (28, 50). The small knob, 32 pixels in 48, is
// centred at (24, 50).
INSTANTIATE_TEST_SUITE_P (Types, KnobLayout,
                          ::testing::Values (LayoutCase { "Standard",
                                                          productTypes::highlightedRotary,
                                                          56,
                                                          100,
                                                          { 8, 30, 40, 40 },
                                                          { 0, 0, 56, 18 },
                                                          { 0, 82, 56, 18 },
                                                          juce::Colour (0xffe0e0e0),
                                                          juce::Colours::white,
                                                          juce::Colour (0xff1a9dc8) },
                                             LayoutCase { "StandardSecondId",
                                                          productTypes::highlightedRotaryAlt,
                                                          56,
                                                          100,
                                                          { 8, 30, 40, 40 },
                                                          { 0, 0, 56, 18 },
                                                          { 0, 82, 56, 18 },
                                                          juce::Colour (0xffe0e0e0),
                                                          juce::Colours::white,
                                                          juce::Colour (0xff1a9dc8) },
                                             LayoutCase { "Small",
                                                          productTypes::smallRotary,
                                                          48,
                                                          100,
                                                          { 8, 34, 32, 32 },
                                                          { 0, 0, 48, 18 },
                                                          { 0, 82, 48, 18 },
                                                          juce::Colour (0xffe0e0e0),
                                                          juce::Colours::white,
                                                          juce::Colour (0xff1a9dc8) },
                                             LayoutCase { "Modulation",
                                                          productTypes::modRotary,
                                                          48,
                                                          68,
                                                          { 8, 8, 32, 32 },
                                                          none,
                                                          { 0, 48, 48, 18 },
                                                          juce::Colour(),
                                                          juce::Colour (0xfff2f2f4),
                                                          juce::Colour (0xff484848) }),
                          [] (const ::testing::TestParamInfo<LayoutCase>& p) { return std::string (p.param.name); });

//==============================================================================
/** What a probe on the arc circle should find. */
enum class Ink
{
    // The pixel is in the highlight colour that the test installed.
    value,
    // The pixel is the grey of the unfilled track.
    track,
    // The pixel is the panel background, as in the gap below the knob.
    nothing
};

struct Probe
{
    // Degrees clockwise from the top of the arc circle.
    float angleDegrees;
    Ink ink;
};

struct ArcCase
{
    const char* name;
    int typeId;
    bool bipolar;
    float value;
    // Angles to sample, each paired with the ink expected there.
    std::vector<Probe> probes;
};

class KnobArc : public ProductControlsTest, public ::testing::WithParamInterface<ArcCase>
{};

/** Centre and radius of the arc circle in knob coordinates, per type. */
std::pair<juce::Point<float>, float> arcCircle (int typeId)
{
    // Each centre is the centre of the knob bounds from the layout table, and each radius lies 5
    // pixels beyond the knob's edge. For example, the small knob's bounds (8, 34, 32, 32) give
    // centre (24, 50) and radius 16 + 5 = 21.
    if (typeId == productTypes::smallRotary)
        return { { 24.0f, 50.0f }, 21.0f };
    if (typeId == productTypes::modRotary)
        return { { 24.0f, 24.0f }, 21.0f };
    return { { 28.0f, 50.0f }, 25.0f };
}

TEST_P (KnobArc, TheArcShowsTheValueInTheHighlightColour)
{
    const auto& c = GetParam();
    auto* knob = make<WexRotary> (c.typeId, { feedback1 }, { 20, 20 });
    ASSERT_NE (knob, nullptr);

    // Only HighlightedRotary has a bipolar switch; every type gets red as its highlight.
    if (auto* h = dynamic_cast<HighlightedRotary*> (knob))
    {
        h->bipolar = c.bipolar;
        h->setHighlightColour (red);
    }
    else if (auto* s = dynamic_cast<SmallRotary*> (knob))
        s->setHighlightColour (red);
    else if (auto* m = dynamic_cast<ModRotary*> (knob))
        m->setHighlightColour (red);

    automate (feedback1, c.value);
    // The probes only mean something once the automated value has reached the knob, so a mismatch
    // stops the case here.
    ASSERT_FLOAT_EQ (knob->getValue(), c.value);

    // The snapshot is taken in panel coordinates, which places knob coordinates over the panel's
    // background fill.
    const auto image = snapshotOf (*knob);
    const auto [centre, radius] = arcCircle (c.typeId);

    for (const auto& probe : c.probes)
    {
        const auto at = pointOnCircle (centre, radius, degrees (probe.angleDegrees));
        const auto pixel = image.getPixelAt (at.x, at.y);
        SCOPED_TRACE (juce::String (probe.angleDegrees) + " degrees at " + at.toString() + ": " +
                      pixel.toDisplayString (true));

        // Tolerances differ: value and track ink allow for anti-aliasing, while the background
        // must be nearly exact.
        switch (probe.ink)
        {
            case Ink::value:
                EXPECT_TRUE (editortest::near (pixel, red, 30));
                break;
            case Ink::track:
                EXPECT_TRUE (editortest::near (pixel, trackColour, 24));
                break;
            case Ink::nothing:
                EXPECT_TRUE (editortest::near (pixel, background, 4));
                break;
        }
    }
}

INSTANTIATE_TEST_SUITE_P (
    Cases, KnobArc,
    ::testing::Values (
        ArcCase { "StandardAtZeroShowsOnlyTheTrack",
                  productTypes::highlightedRotary,
                  false,
                  0.0f,
                  { { -140, Ink::track },
                    { -60, Ink::track },
                    { 0, Ink::track },
                    { 140, Ink::track },
                    { 180, Ink::nothing } } },
        ArcCase { "StandardAtHalfReachesTheTop",
                  productTypes::highlightedRotary,
                  false,
                  0.5f,
                  { { -140, Ink::value },
                    { -60, Ink::value },
                    { -10, Ink::value },
                    { 20, Ink::track },
                    { 140, Ink::track },
                    { 180, Ink::nothing } } },
        ArcCase { "StandardAtOneCoversTheTrack",
                  productTypes::highlightedRotary,
                  false,
                  1.0f,
                  { { -140, Ink::value }, { 0, Ink::value }, { 140, Ink::value }, { 180, Ink::nothing } } },
        ArcCase { "BipolarAtHalfShowsTheGapAtTheTop",
                  productTypes::highlightedRotary,
                  true,
                  0.5f,
                  { { 0, Ink::nothing },
                    { -15, Ink::track },
                    { 15, Ink::track },
                    { -140, Ink::track },
                    { 140, Ink::track } } },
        ArcCase { "BipolarAboveHalfGrowsClockwise",
                  productTypes::highlightedRotary,
                  true,
                  0.75f,
                  { { 20, Ink::value }, { 60, Ink::value }, { 100, Ink::track }, { -40, Ink::track } } },
        ArcCase { "BipolarBelowHalfGrowsAnticlockwise",
                  productTypes::highlightedRotary,
                  true,
                  0.25f,
                  { { -20, Ink::value }, { -60, Ink::value }, { -100, Ink::track }, { 40, Ink::track } } },
        ArcCase { "BipolarAtZeroReachesTheLowerLeft",
                  productTypes::highlightedRotary,
                  true,
                  0.0f,
                  { { -140, Ink::value }, { -20, Ink::value }, { 20, Ink::track }, { 180, Ink::nothing } } },
        ArcCase { "SmallAtHalfRisesFromTheLowerLeftToTheTop",
                  productTypes::smallRotary,
                  false,
                  0.5f,
                  { { -140, Ink::value },
                    { -60, Ink::value },
                    { 30, Ink::track },
                    { 140, Ink::track },
                    { 180, Ink::nothing } } },
        ArcCase { "SmallAtZeroHasNoValueArc",
                  productTypes::smallRotary,
                  false,
                  0.0f,
                  { { -140, Ink::track }, { -60, Ink::track }, { 60, Ink::track } } },
        ArcCase { "SmallAtOneCoversTheTrack",
                  productTypes::smallRotary,
                  false,
                  1.0f,
                  { { -140, Ink::value }, { 0, Ink::value }, { 140, Ink::value }, { 180, Ink::nothing } } },
        ArcCase { "ModulationIsAlwaysBipolar",
                  productTypes::modRotary,
                  false,
                  0.5f,
                  { { 0, Ink::nothing }, { -30, Ink::track }, { 30, Ink::track } } },
        ArcCase { "ModulationAboveHalf",
                  productTypes::modRotary,
                  false,
                  0.9f,
                  { { 30, Ink::value }, { 110, Ink::value }, { -30, Ink::track } } }),
    [] (const ::testing::TestParamInfo<ArcCase>& p) { return std::string (p.param.name); });

//==============================================================================
struct SourceCase
{
    // One modulation source choice, with the colour the depth knob should take from it.
    const char* name;
    int sourceChoice;
    juce::Colour expected;
};

class DepthColour : public ProductControlsTest, public ::testing::WithParamInterface<SourceCase>
{};

TEST_P (DepthColour, ADepthKnobTakesTheColourOfItsModulationSource)
{
    const auto& c = GetParam();
    auto* knob = make<ModRotary> (productTypes::modRotary, { tuneMod1 }, { 20, 20 });
    ASSERT_NE (knob, nullptr);
    // Full depth makes the bipolar arc run clockwise from the top, through the 90-degree probe on
    // the right.
    automate (tuneMod1, 1.0f);

    // modulationSourceColour maps the choice to its colour, and the knob's stored highlight must
    // equal it exactly.
    knob->setHighlightColour (modulationSourceColour (c.sourceChoice));
    EXPECT_EQ (knob->highlightColour, c.expected);

    const auto image = snapshotOf (*knob);
    // The modulation knob's arc circle: centre (24, 24) and radius 21, as arcCircle gives for this
    // type.
    const auto at = pointOnCircle ({ 24.0f, 24.0f }, 21.0f, degrees (90.0f));
    EXPECT_TRUE (editortest::near (image.getPixelAt (at.x, at.y), c.expected, 30))
        << image.getPixelAt (at.x, at.y).toDisplayString (true);
}

INSTANTIATE_TEST_SUITE_P (Sources, DepthColour,
                          ::testing::Values (SourceCase { "None", 0, juce::Colour (0xffa0a0a0) },
                                             SourceCase { "Lfo1Orange", 1, juce::Colour (0xfffa7611) },
                                             SourceCase { "Lfo2Red", 2, juce::Colour (0xffe94441) },
                                             SourceCase { "Lfo3Purple", 3, juce::Colour (0xffab4bc3) },
                                             SourceCase { "Lfo4Green", 4, juce::Colour (0xff269d5c) }),
                          [] (const ::testing::TestParamInfo<SourceCase>& p) { return std::string (p.param.name); });

//==============================================================================
TEST_F (ProductControlsTest, TheHighlightColourChangesOnlyTheArc)
{
    auto* a = make<HighlightedRotary> (productTypes::highlightedRotary, { feedback1 }, { 20, 20 });
    auto* b = make<HighlightedRotary> (productTypes::highlightedRotary, { feedback1 }, { 120, 20 });
    ASSERT_NE (a, nullptr);
    ASSERT_NE (b, nullptr);
    automate (feedback1, 1.0f);
    // Only b is recoloured, so any difference between the two snapshots comes from the highlight.
    b->setHighlightColour (productColour (1));

    const auto imageA = snapshotOf (*a);
    const auto imageB = snapshotOf (*b);

    // The knob image inside the arc is the same filmstrip frame for both.
    int differing = 0;
    // Pixels closer than 18 to the centre (28, 50) lie inside the knob image, well clear of the
    // arc at radius 25.
    for (int y = 32; y < 68; ++y)
        for (int x = 10; x < 46; ++x)
            if (juce::Point<int> (x, y).getDistanceFrom ({ 28, 50 }) < 18)
                differing += imageA.getPixelAt (x, y) == imageB.getPixelAt (x, y) ? 0 : 1;
    EXPECT_EQ (differing, 0);

    // At value 1, -90 degrees (the knob's left side) falls inside the filled arc of both knobs.
    const auto at = pointOnCircle ({ 28.0f, 50.0f }, 25.0f, degrees (-90.0f));
    EXPECT_TRUE (editortest::near (imageA.getPixelAt (at.x, at.y), juce::Colour (0xff1a9dc8), 30));
    EXPECT_TRUE (editortest::near (imageB.getPixelAt (at.x, at.y), productColour (1), 30));

    // An unchanged colour asks for no repaint: setting it again leaves the knob's state alone.
    const auto before = b->highlightColour;
    b->setHighlightColour (productColour (1));
    EXPECT_EQ (b->highlightColour, before);
}

TEST_F (ProductControlsTest, CaptionAndValueTextSitInTheirBands)
{
    auto* knob = make<HighlightedRotary> (productTypes::highlightedRotary, { feedback1 }, { 20, 20 });
    auto* depth = make<ModRotary> (productTypes::modRotary, { tuneMod1 }, { 120, 20 });
    ASSERT_NE (knob, nullptr);
    ASSERT_NE (depth, nullptr);
    knob->setCaption ("FEEDBACK");
    // Waits for the repaint that shows the new caption.
    settle();

    const auto image = snapshotOf (*knob);
    // The caption sits in the top 18 rows and the value text in the bottom 18. The caption colour
    // must not spill into the 4 rows just below its band.
    EXPECT_GT (countNear (image, juce::Colour (0xffe0e0e0), { 0, 0, 56, 18 }, 10), 10) << "caption";
    EXPECT_GT (countNear (image, juce::Colours::white, { 0, 82, 56, 18 }, 10), 10) << "value text";
    EXPECT_EQ (countNear (image, juce::Colour (0xffe0e0e0), { 0, 18, 56, 4 }, 10), 0);

    // The depth knob has no caption: above its knob is only the arc.
    const auto small = snapshotOf (*depth);
    EXPECT_GT (countNear (small, juce::Colour (0xfff2f2f4), { 0, 48, 48, 18 }, 10), 5) << "value text";
    // The depth knob starts at y 8, so the strip above it must hold neither text colour, even at a
    // loose tolerance of 40.
    EXPECT_EQ (countNear (small, juce::Colour (0xfff2f2f4), { 0, 0, 48, 8 }, 40), 0);
    EXPECT_EQ (countNear (small, juce::Colour (0xffe0e0e0), { 0, 0, 48, 8 }, 40), 0);
}

TEST_F (ProductControlsTest, DraggingAProductKnobIsOneUndoStepAndMovesItsArc)
{
    auto* knob = make<HighlightedRotary> (productTypes::highlightedRotary, { tune1 }, { 20, 20 });
    ASSERT_NE (knob, nullptr);
    knob->bipolar = true;
    // With bipolar on, 0.5 is the centre value, so any upward drag moves it above half.
    automate (tune1, 0.5f);
    history().clear();

    const juce::Point<int> centre (28, 50);
    hover (*knob, centre);
    // Press at the knob centre, then drag straight up in 10-pixel steps to 50 pixels above it, all
    // with the button held.
    mouse (*knob, centre, juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier));
    for (int dy = 10; dy <= 50; dy += 10)
        mouse (*knob, centre.translated (0, -dy), juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier));
    // Releasing at the last point ends the gesture.
    mouse (*knob, centre.translated (0, -50), {});
    juce::ModifierKeys::currentModifiers = {};
    settle();

    EXPECT_GT (valueOf (tune1), 0.5f);
    // The whole drag is one undo step and one begin/end gesture pair, however many moves it took.
    EXPECT_EQ (undoSteps(), 1);
    EXPECT_EQ (host.begins[tune1], 1);
    EXPECT_EQ (host.ends[tune1], 1);

    // The arc now grows clockwise from the top.
    moveAway();
    const auto image = snapshotOf (*knob);
    // 8 degrees lies just clockwise of the top, where a bipolar arc above half begins.
    const auto at = pointOnCircle ({ 28.0f, 50.0f }, 25.0f, degrees (8.0f));
    EXPECT_TRUE (editortest::near (image.getPixelAt (at.x, at.y), juce::Colour (0xff1a9dc8), 30));

    // Undo restores the centre value in both the parameter and the knob.
    history().undo();
    settle();
    EXPECT_FLOAT_EQ (valueOf (tune1), 0.5f);
    EXPECT_FLOAT_EQ (knob->getValue(), 0.5f);
}
} // namespace
