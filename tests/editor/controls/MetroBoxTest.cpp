/*
 * Checks that a MetroBox bound to the track-scale parameter paints the short form of its current
 * choice's text in its text colour, with the chosen justification, and fills with its hover colour
 * only while the mouse is over it. The test sets the parameter by automation and moves the mouse
 * away from the box. It renders the box on black and compares where its non-black pixels lie with
 * the short text drawn by hand in the box's own font. Then it hovers the box and counts the red
 * fill.
 */
#include "editor/controls/MetroBox.h"
#include "tests/editor/controls/ControlsTestSupport.h"

using namespace controlstest;

namespace
{
constexpr int trackScale = ParameterIndex::trackScale; // ten scales, "Harmonic Minor" shortened

struct MetroBoxTest : ControlsTest
{};
} // namespace

TEST_F (MetroBoxTest, DrawsTheShortTextOfItsChoiceOverTheHoverFill)
{
    auto* box = add (std::make_unique<MetroBox>(), { trackScale }, { 10, 10, 120, 24 });
    EXPECT_EQ (box->getJustification(), 33);
    EXPECT_EQ (box->getHoverColour(), juce::Colour());
    EXPECT_EQ (box->getTextColour(), juce::Colour());

    box->setHoverColour (juce::Colours::red);
    box->setTextColour (juce::Colours::white);
    box->setJustification (juce::Justification::centred);

    int harmonicMinor = -1;
    // Finds the choice by its text rather than a fixed index, so the test does not depend on where
    // that scale sits in the list; if the text appeared twice, the last match would win.
    for (int k = 0; k < core.getNumSteps (trackScale); ++k)
        if (core.getChoiceText (trackScale, k) == "Harmonic Minor")
            harmonicMinor = k;
    ASSERT_GE (harmonicMinor, 0);
    // Turns the index into a normalised value as k / (steps - 1); with ten steps, index 4 would
    // give 4 / 9, about 0.444, which must map back to exactly that choice.
    automate (trackScale, static_cast<float> (harmonicMinor) / static_cast<float> (core.getNumSteps (trackScale) - 1));
    ASSERT_EQ (box->getCurrentChoice(), harmonicMinor);

    // Moves the mouse to a point of the root outside the box, so the first render is of the box
    // not hovered.
    mouse (*root, { 250, 150 }, {});
    ASSERT_FALSE (box->isOver());

    // What it draws is the short text, centred: compare with the same text drawn by hand.
    const auto drawn = render (
        120, 24, [&] (juce::Graphics& g) { box->paintEntireComponent (g, false); }, juce::Colour (0xff000000));
    const auto expected = render (
        120, 24,
        [&] (juce::Graphics& g) {
            g.setFont (box->getFont());
            g.setColour (juce::Colours::white);
            g.drawText ("Harm Min", juce::Rectangle<int> (0, 0, 120, 24), juce::Justification::centred, false);
        },
        juce::Colour (0xff000000));
    EXPECT_GT (countPixels (drawn, juce::Colours::white, drawn.getBounds()), 0);
    // Compares only the extent of the non-background pixels, so small antialiasing differences
    // inside the glyphs do not matter, while the text's width, position and centring must all
    // agree.
    EXPECT_EQ (boundsNotOfColour (drawn, juce::Colour (0xff000000)),
               boundsNotOfColour (expected, juce::Colour (0xff000000)));
    EXPECT_EQ (countPixels (drawn, juce::Colours::red, drawn.getBounds()), 0) << "no hover fill while away";

    mouse (*box, { 5, 5 }, {});
    ASSERT_TRUE (box->isOver());
    const auto hovered = snapshot (*box);
    // A lower bound of 2000 red pixels out of the 120 by 24 box's 2880 means most of the box is
    // filled, leaving room for the white text drawn over it.
    EXPECT_GT (countPixels (hovered, juce::Colours::red, hovered.getBounds()), 100 * 20);
}
