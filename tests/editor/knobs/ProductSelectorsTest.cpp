/*
 * Checks the product's selector controls through the ProductControlsTest fixture. Each control is
 * built by make<> from a product type id, its parameter indices and a position, then sized, given
 * its choice and pumped. The tests then read its text, snapshot pixels, parameter values, undo
 * steps and host gesture counts. Text radios, voice digits, the upright selector, the filter-type
 * segment row, the label-free drop-down box and the two caption labels are covered. Fixtures that
 * click first automate a start value and then clear the undo history, so their step counts start
 * from zero.
 */
#include "core/params/ParameterReader.h"
#include "core/undo/UndoHistory.h"
#include "editor/product/GroupTextRadio.h"
#include "editor/product/LabelessMetroBox.h"
#include "editor/product/PellinBigLabel.h"
#include "editor/product/PellinParamLabel.h"
#include "editor/product/PellinVerticalTextRadio.h"
#include "editor/product/ProductControlTypes.h"
#include "editor/product/ProductLook.h"
#include "editor/product/TextRadioButton.h"
#include "editor/product/VoiceTextRadio.h"
#include "processor/params/ParameterIndex.h"
#include "tests/editor/knobs/KnobsTestSupport.h"
#include "tests/toolkit/GuiTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <string>

using namespace knobstest;

namespace
{
// Parameter indices of the first voice (voice index 0), used by the filter segments and the
// drop-down cases.
constexpr int filterType1 = ParameterIndex::voice (0, VoiceParameter::filterType);
constexpr int tuneModSrc1 = ParameterIndex::voice (0, VoiceParameter::tuneModSrc);
constexpr int shiftMode1 = ParameterIndex::voice (0, VoiceParameter::shiftMode);

// Caption colours of a selector: white when selected, a lighter grey under the mouse and a darker
// grey when idle; the tests count pixels near each.
const juce::Colour selectedText (juce::Colours::white), overText (0xff808080), idleText (0xff606060);

//==============================================================================
struct TextCase
{
    // One parameterised case: a name that suffixes the test name, the control type to build, its
    // parameter, the choice index and highest index passed to setChoice, and the text the selector
    // must then report.
    const char* name;
    int typeId;
    int parameter;
    int choice;
    int maxIndex;
    const char* expected;
};

class SelectorText : public ProductControlsTest, public ::testing::WithParamInterface<TextCase>
{};

// For the voice and LFO selectors the text is the one-based digit, so choice 2 of 0..4 reads "3",
// and choice 3 of 0..3 reads "4".
TEST_P (SelectorText, ShowsItsChoiceInCapitals)
{
    const auto& c = GetParam();
    // The assertion stops the test before a null control could be dereferenced.
    auto* selector = make<TextSelectorBase> (c.typeId, { c.parameter }, { 10, 10 });
    ASSERT_NE (selector, nullptr);
    selector->setSize (80, 24);
    selector->setChoice (c.choice, c.maxIndex);
    EXPECT_EQ (selector->getSelectorText(), juce::String (c.expected));
    EXPECT_EQ (selector->textFont, bigLabelFont());
}

// The last argument turns each case's name field into the suffix of its test name.
INSTANTIATE_TEST_SUITE_P (
    Cases, SelectorText,
    ::testing::Values (
        TextCase { "XyPad", productTypes::groupTextRadio, ParameterIndex::bottomPanel, 0, 1, "XY PAD" },
        TextCase { "Tracking", productTypes::groupTextRadio, ParameterIndex::bottomPanel, 1, 1, "TRACKING" },
        TextCase { "Cutoff", productTypes::groupTextRadio, ParameterIndex::gridHorizontal, 1, 2, "CUTOFF" },
        TextCase { "Volume", productTypes::verticalTextRadio, ParameterIndex::gridVertical, 3, 3, "VOLUME" },
        TextCase { "Voice3", productTypes::voiceTextRadio, ParameterIndex::visibleVoice, 2, 4, "3" },
        TextCase { "Lfo4", productTypes::voiceTextRadio, ParameterIndex::visibleLfo, 3, 3, "4" }),
    [] (const ::testing::TestParamInfo<TextCase>& p) { return std::string (p.param.name); });

//==============================================================================
/** Five voice digits over the visible voice, as the VOICE tab lays them out. */
struct VoiceSelector : ProductControlsTest
{
    // Automating the visible voice to 0 and then clearing the history leaves digit 0 selected
    // without counting the automation as an undo step. The five digits sit 22 units apart at x =
    // 50, 72, ..., 138, each 17 by 20, and setChoice (i, 4) gives digit i the value i / 4.
    void SetUp() override
    {
        ProductControlsTest::SetUp();
        automate (ParameterIndex::visibleVoice, 0.0f);
        history().clear();
        for (int i = 0; i < 5; ++i)
        {
            auto* b = make<VoiceTextRadio> (productTypes::voiceTextRadio, { ParameterIndex::visibleVoice },
                                            { 50 + 22 * i, 62 });
            ASSERT_NE (b, nullptr);
            b->setSize (17, 20);
            b->setChoice (i, 4);
            buttons[static_cast<size_t> (i)] = b;
        }
        pump (20);
    }

    VoiceTextRadio& button (int i) { return *buttons[static_cast<size_t> (i)]; }
    // Counts the pixels of button i's snapshot within a tolerance of 2 of the colour; the tests
    // only compare this with 0 or 3, so the exact glyph shape does not matter.
    int ink (int i, juce::Colour colour)
    {
        const auto image = snapshotOf (button (i));
        return countNear (image, colour, image.getBounds(), 2);
    }

    std::array<VoiceTextRadio*, 5> buttons {};
};

TEST_F (VoiceSelector, TheSelectedDigitIsWhiteTheHoveredOneLighterGrey)
{
    EXPECT_GT (ink (0, selectedText), 3);
    for (int i = 1; i < 5; ++i)
    {
        EXPECT_EQ (ink (i, selectedText), 0) << i;
        EXPECT_GT (ink (i, idleText), 3) << i;
    }

    // Hovering digit 3 turns its idle grey into the hover grey while digit 2 keeps its idle grey,
    // so the hover colour reaches only the button under the mouse.
    hover (button (3), { 8, 10 });
    EXPECT_GT (ink (3, overText), 3);
    EXPECT_EQ (ink (3, idleText), 0);
    EXPECT_GT (ink (2, idleText), 3);
}

TEST_F (VoiceSelector, EachClickSelectsAVoiceAsOneUndoStep)
{
    struct Step
    {
        int clicked;
        float value;
    };
    // Each click picks choice k of 0..4, i.e. value k / 4: digit 3 gives 0.75, digit 1 gives 0.25
    // and digit 4 gives 1.0.
    const Step steps[] = { { 3, 0.75f }, { 1, 0.25f }, { 4, 1.0f } };

    int expectedSteps = 0;
    for (const auto& s : steps)
    {
        click (button (s.clicked), { 8, 10 });
        settle();
        ++expectedSteps;
        EXPECT_FLOAT_EQ (valueOf (ParameterIndex::visibleVoice), s.value);
        EXPECT_EQ (undoSteps(), expectedSteps) << "radio selections never meld";
        // Moves the mouse off so the clicked digit shows the selected colour rather than the hover
        // colour during the colour check.
        moveAway();
        for (int i = 0; i < 5; ++i)
            EXPECT_EQ (ink (i, selectedText) > 0, i == s.clicked) << i;
    }
    // Three clicks give three begin and three end gesture calls to the host, one gesture per
    // click.
    EXPECT_EQ (host.begins[ParameterIndex::visibleVoice], 3);
    EXPECT_EQ (host.ends[ParameterIndex::visibleVoice], 3);

    // Undoing the last step (digit 4) brings back the value of the click before it, 0.25, and
    // digit 1 is selected again.
    history().undo();
    settle();
    EXPECT_FLOAT_EQ (valueOf (ParameterIndex::visibleVoice), 0.25f);
    EXPECT_TRUE (button (1).isSelected());
}

//==============================================================================
TEST_F (ProductControlsTest, TheVerticalSelectorReadsUpward)
{
    // Value 1.0 with choice 3 of 0..3 selects both selectors, so both draw their text in the
    // selected white.
    automate (ParameterIndex::gridVertical, 1.0f);
    auto* vertical =
        make<PellinVerticalTextRadio> (productTypes::verticalTextRadio, { ParameterIndex::gridVertical }, { 10, 10 });
    auto* across = make<GroupTextRadio> (productTypes::groupTextRadio, { ParameterIndex::gridVertical }, { 100, 10 });
    ASSERT_NE (vertical, nullptr);
    ASSERT_NE (across, nullptr);
    vertical->setSize (18, 70);
    vertical->setChoice (3, 3);
    across->setSize (70, 18);
    across->setChoice (3, 3);
    // The same font height for both makes the upright glyphs the flat ones turned, apart from edge
    // smoothing.
    across->textFont = vertical->textFont = bigLabelFont().withHeight (14.0f);
    pump (20);

    const auto up = snapshotOf (*vertical);
    const auto flat = snapshotOf (*across);

    // The upright text turned a quarter anticlockwise: (x, y) of the flat text lands on
    // (y, 69 - x). Turned the other way it would land on (17 - y, x).
    int inked = 0, sameUp = 0, sameDown = 0;
    for (int y = 0; y < 18; ++y)
        for (int x = 0; x < 70; ++x)
        {
            // Only pixels clearly white in the flat image count, at tolerance 60; the turned image
            // is matched with the looser 100.
            if (! editortest::near (flat.getPixelAt (x, y), selectedText, 60))
                continue;
            ++inked;
            sameUp += editortest::near (up.getPixelAt (y, 69 - x), selectedText, 100) ? 1 : 0;
            sameDown += editortest::near (up.getPixelAt (17 - y, x), selectedText, 100) ? 1 : 0;
        }

    ASSERT_GT (inked, 20);
    // At least 70 % of the flat ink must land under the anticlockwise mapping, e.g. 100 inked
    // pixels need sameUp above 70. The clockwise mapping must match fewer than half as many.
    EXPECT_GT (sameUp * 10, inked * 7);
    EXPECT_LT (sameDown * 2, sameUp);
    saveArtefact (up, "vertical-selector.png");
}

TEST_F (ProductControlsTest, TheVerticalSelectorShortensTextThatDoesNotFit)
{
    // Value 0 with choice 0 selects the first entry, whose caption the inline comment below names.
    automate (ParameterIndex::gridVertical, 0.0f);
    auto* vertical =
        make<PellinVerticalTextRadio> (productTypes::verticalTextRadio, { ParameterIndex::gridVertical }, { 10, 10 });
    ASSERT_NE (vertical, nullptr);
    vertical->setSize (18, 30);
    vertical->setChoice (0, 3); // "FEEDBACK" is longer than 30 units
    pump (20);

    const auto image = snapshotOf (*vertical);
    int inkedRows = 0;
    // Counts the rows of the 18 by 30 image that hold any near-white pixel; more than 10 such rows
    // means the text runs along the height.
    for (int y = 0; y < 30; ++y)
        inkedRows += countNear (image, selectedText, { 0, y, 18, 1 }, 80) > 0 ? 1 : 0;
    EXPECT_GT (inkedRows, 10) << "text drawn along the height";

    // The same text drawn turned, once cut short with an ellipsis and once merely cut off: the
    // selector shows the first.
    const auto turned = [&] (bool ellipsis) {
        return render (
            18, 30,
            [&] (juce::Graphics& g) {
                g.addTransform (vertical->getTextTransform());
                g.setColour (selectedText);
                g.setFont (vertical->textFont);
                g.drawText ("FEEDBACK", juce::Rectangle<int> (0, 0, 30, 18), juce::Justification::centred, ellipsis);
            },
            background);
    };
    // Counts the pixels whose colours differ by more than a tolerance of 8.
    const auto differing = [] (const juce::Image& a, const juce::Image& b) {
        int n = 0;
        for (int y = 0; y < a.getHeight(); ++y)
            for (int x = 0; x < a.getWidth(); ++x)
                n += editortest::near (a.getPixelAt (x, y), b.getPixelAt (x, y), 8) ? 0 : 1;
        return n;
    };
    const auto withEllipsis = turned (true);
    const auto cutOff = turned (false);
    // The two references must differ by more than 5 pixels, or the next check could not tell them
    // apart; the control must then be at least four times closer to the ellipsis version.
    ASSERT_GT (differing (withEllipsis, cutOff), 5);
    EXPECT_LT (differing (image, withEllipsis) * 4, differing (image, cutOff));
}

//==============================================================================
/** Four filter-type segments of voice 1, as the FILTER section lays them out. */
struct FilterSegments : ProductControlsTest
{
    // Sets the first voice's filter type to 0 and clears the history, then builds four segments 32
    // units apart from x = 214. Segment k holds choice k of 0..3, the colour productColour (2) and
    // its caption.
    void SetUp() override
    {
        ProductControlsTest::SetUp();
        automate (filterType1, 0.0f);
        history().clear();
        const char* captions[] = { "Off", "lp", "BP", "HP" };
        for (int k = 0; k < 4; ++k)
        {
            auto* s = make<TextRadioButton> (productTypes::textRadioButton, { filterType1 }, { 214 + 32 * k, 52 });
            ASSERT_NE (s, nullptr);
            s->setChoice (k, 3);
            s->setLook (productColour (2), captions[k]);
            segments[static_cast<size_t> (k)] = s;
        }
        pump (20);
    }

    TextRadioButton& segment (int k) { return *segments[static_cast<size_t> (k)]; }

    std::array<TextRadioButton*, 4> segments {};
};

TEST_F (FilterSegments, TheRowIsOnePillRoundedOnlyAtItsEnds)
{
    struct Case
    {
        int k;
        bool leftRounded, rightRounded;
    };
    // Only the outer ends of the row are rounded: segment 0 on its left, segment 3 on its right
    // and the middle two on neither side.
    const Case cases[] = { { 0, true, false }, { 1, false, false }, { 2, false, false }, { 3, false, true } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.k);
        const auto image = snapshotOf (segment (c.k));
        // A corner pixel equal to the background was left unpainted by the shape, meaning that
        // corner is rounded.
        const auto corner = [&] (int x, int y) { return image.getPixelAt (x, y) == background; };
        EXPECT_EQ (corner (0, 0), c.leftRounded);
        EXPECT_EQ (corner (0, 17), c.leftRounded);
        EXPECT_EQ (corner (30, 0), c.rightRounded);
        EXPECT_EQ (corner (30, 17), c.rightRounded);
        // Every segment's shape has the same 31 by 18 bounds, whatever its rounding.
        EXPECT_EQ (segment (c.k).getShape().getBounds(), juce::Rectangle<float> (0.0f, 0.0f, 31.0f, 18.0f));
    }
}

TEST_F (FilterSegments, TheSelectedSegmentTakesTheVoiceColourAndADarkCaption)
{
    const auto purple = productColour (2);

    // Pixel (2, 9) lies inside the segment's fill, away from its caption.
    const auto middleOf = [&] (int k) { return snapshotOf (segment (k)).getPixelAt (2, 9); };
    // Segment 0 is selected (value 0) and takes the voice colour; unselected segment 1 is
    // 0xff303030 and hovered segment 2 the slightly lighter 0xff383838.
    EXPECT_TRUE (editortest::near (middleOf (0), purple, 3)) << middleOf (0).toDisplayString (true);
    EXPECT_TRUE (editortest::near (middleOf (1), juce::Colour (0xff303030), 3));

    hover (segment (2), { 15, 9 });
    EXPECT_TRUE (editortest::near (middleOf (2), juce::Colour (0xff383838), 3));

    // Shading: lighter at the top, darker at the bottom.
    const auto image = snapshotOf (segment (0));
    EXPECT_GT (image.getPixelAt (15, 0).getBrightness(), image.getPixelAt (2, 9).getBrightness());
    EXPECT_LT (image.getPixelAt (15, 17).getBrightness(), image.getPixelAt (2, 9).getBrightness());

    // Captions: nearly black on the selected segment, grey on the others.
    EXPECT_GT (countNear (image, juce::Colour (0xff101010), { 4, 3, 23, 12 }, 6), 3);
    const auto other = snapshotOf (segment (3));
    EXPECT_GT (countNear (other, juce::Colour (0xff808080), { 4, 3, 23, 12 }, 6), 3);
}

TEST_F (FilterSegments, ClicksSelectTypesAsOneUndoStepEach)
{
    // Choice 2 of 0..3 stores 2 / 3, and choice 3 stores 1.0.
    click (segment (2), { 15, 9 });
    settle();
    EXPECT_FLOAT_EQ (valueOf (filterType1), 2.0f / 3.0f);
    EXPECT_TRUE (segment (2).isSelected());
    EXPECT_FALSE (segment (0).isSelected());
    EXPECT_EQ (undoSteps(), 1);

    click (segment (3), { 15, 9 });
    settle();
    EXPECT_FLOAT_EQ (valueOf (filterType1), 1.0f);
    EXPECT_EQ (undoSteps(), 2);
    // Two begins and two ends after two clicks: each click is one host gesture.
    EXPECT_EQ (host.begins[filterType1], 2);
    EXPECT_EQ (host.ends[filterType1], 2);

    // A ctrl-click restores the parameter default instead of selecting segment 1, and it is still
    // its own undo step.
    click (segment (1), { 15, 9 }, ctrl);
    settle();
    EXPECT_FLOAT_EQ (valueOf (filterType1), static_cast<ParameterReader&> (*core).getDefaultValue (filterType1));
    EXPECT_EQ (undoSteps(), 3);

    moveAway();
    const auto purple = productColour (2);
    // The selected segment is read back from the core's current choice because this test does not
    // fix the default's index; only that segment shows the voice colour.
    const int selected = choiceIndexOf (static_cast<ParameterReader&> (*core), filterType1);
    for (int k = 0; k < 4; ++k)
        EXPECT_EQ (editortest::near (snapshotOf (segment (k)).getPixelAt (2, 9), purple, 3), k == selected) << k;
}

//==============================================================================
struct BoxCase
{
    // Case of the drop-down box: the parameter, the normalised value automated onto it and the
    // short text the box must show. For example, 0.5 on the first voice's tune modulation source
    // shows "LFO 2".
    const char* name;
    int parameter;
    float value;
    const char* shown;
};

class DropDownText : public ProductControlsTest, public ::testing::WithParamInterface<BoxCase>
{};

TEST_P (DropDownText, ShowsTheShortTextOfTheChoiceOnADarkPill)
{
    const auto& c = GetParam();
    // Automating before building means the box already shows the value when it is first painted.
    automate (c.parameter, c.value);
    auto* box = make<LabelessMetroBox> (productTypes::labelessMetroBox, { c.parameter }, { 10, 10 });
    ASSERT_NE (box, nullptr);
    box->setSize (94, 22);
    pump (20);

    EXPECT_EQ (box->getShownText(), juce::String (c.shown));

    const auto image = snapshotOf (*box);
    const juce::Colour pill (0xff0e0f19);
    // Points just inside the edges show the dark pill colour, and the top-left corner pixel does
    // not.
    EXPECT_EQ (image.getPixelAt (4, 2), pill);
    EXPECT_EQ (image.getPixelAt (90, 19), pill);
    EXPECT_NE (image.getPixelAt (0, 0), pill) << "rounded corner";

    // An empty text has no white pixels, so the centring check is skipped for it.
    if (juce::String (c.shown).isNotEmpty())
    {
        // The text is white and centred.
        int left = image.getWidth(), right = -1;
        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 0; x < image.getWidth(); ++x)
                if (editortest::near (image.getPixelAt (x, y), juce::Colours::white, 80))
                {
                    left = std::min (left, x);
                    right = std::max (right, x);
                }
        ASSERT_GE (right, left);
        // The midpoint of the white ink columns must lie within 3 of 47, the middle of the 94-wide
        // box; for example, left 30 and right 63 give 47.
        EXPECT_NEAR ((left + right + 1) / 2, 47, 3);
    }
}

INSTANTIATE_TEST_SUITE_P (Cases, DropDownText,
                          ::testing::Values (BoxCase { "NoneIsADash", tuneModSrc1, 0.0f, "-" },
                                             BoxCase { "Lfo2", tuneModSrc1, 0.5f, "LFO 2" },
                                             BoxCase { "HarmonicMinor", ParameterIndex::trackScale, 7.0f / 9.0f,
                                                       "Harm Min" },
                                             BoxCase { "EchoShift", shiftMode1, 0.5f, "Echo Shift" }),
                          [] (const ::testing::TestParamInfo<BoxCase>& p) { return std::string (p.param.name); });
} // namespace

namespace
{
//==============================================================================
TEST_F (ProductControlsTest, CtrlPressResetsTheDropDownAsOneStep)
{
    // The source starts at 0, which the second half shows is also its default. The first
    // ctrl-click may therefore leave the value unchanged, so undoSteps is only bounded by 1.
    automate (tuneModSrc1, 0.0f);
    history().clear();
    auto* box = make<LabelessMetroBox> (productTypes::labelessMetroBox, { tuneModSrc1 }, { 10, 10 });
    ASSERT_NE (box, nullptr);

    click (*box, { 30, 11 }, ctrl);
    settle();
    EXPECT_FLOAT_EQ (valueOf (tuneModSrc1), static_cast<ParameterReader&> (*core).getDefaultValue (tuneModSrc1));
    EXPECT_EQ (box->getShownText(), "-");
    EXPECT_LE (undoSteps(), 1);

    automate (tuneModSrc1, 0.75f);
    history().clear();
    // Clearing the begin counts makes the later check count only the second ctrl-click's gesture.
    host.begins.clear();
    // At 0.75 the box reads LFO 3; the reset takes it to 0.0 and the dash.
    EXPECT_EQ (box->getShownText(), "LFO 3");
    click (*box, { 30, 11 }, ctrl);
    settle();
    EXPECT_FLOAT_EQ (valueOf (tuneModSrc1), 0.0f);
    EXPECT_EQ (undoSteps(), 1);
    EXPECT_EQ (host.begins[tuneModSrc1], 1);
    EXPECT_EQ (box->getShownText(), "-");
}

//==============================================================================
TEST (ProductLabels, TheSectionCaptionIsWhiteInTheBigFontAndFollowsItsText)
{
    // With widthFollowsText, setText resizes the label to the big font's string width, replacing
    // the width of 40 given by setBounds; with flags 0 the width stays 40.
    PellinBigLabel label (MetroTextLabel::widthFollowsText);
    EXPECT_EQ (label.getSizeFlags(), MetroTextLabel::widthFollowsText);
    EXPECT_EQ (label.getFont(), bigLabelFont());
    EXPECT_EQ (label.getTextColour(), juce::Colour (0xffffffff));

    label.setBounds (10, 0, 40, 24);
    label.setText ("MODULATION");
    EXPECT_EQ (label.getWidth(), bigLabelFont().getStringWidth ("MODULATION"));

    PellinBigLabel fixed (0);
    fixed.setBounds (10, 0, 40, 24);
    fixed.setText ("MODULATION");
    EXPECT_EQ (fixed.getWidth(), 40);
}

TEST (ProductLabels, TheControlCaptionIsCentredLightGreySemibold)
{
    // With no size flags the caption keeps the bounds it is given. Its centring is judged from the
    // box around pixels with alpha above 100 in the 94 by 24 snapshot: the middle must be within 2
    // of 47 across and within 3 of 12 down.
    PellinParamLabel label;
    EXPECT_EQ (label.getSizeFlags(), 0);
    EXPECT_EQ (label.getFont(), semiboldFont());
    EXPECT_EQ (label.getTextColour(), juce::Colour (0xffe0e0e0));
    EXPECT_EQ (label.getJustification(), juce::Justification (juce::Justification::centred));

    label.setBounds (58, 27, 94, 24);
    label.setText ("MODE");
    EXPECT_EQ (label.getBounds(), juce::Rectangle<int> (58, 27, 94, 24));

    const auto image = label.createComponentSnapshot (label.getLocalBounds(), true, 1.0f);
    int left = image.getWidth(), right = -1, top = image.getHeight(), bottom = -1;
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            if (image.getPixelAt (x, y).getAlpha() > 100)
            {
                left = std::min (left, x);
                right = std::max (right, x);
                top = std::min (top, y);
                bottom = std::max (bottom, y);
            }
    ASSERT_GE (right, left);
    EXPECT_NEAR ((left + right + 1) / 2.0, 47.0, 2.0);
    EXPECT_NEAR ((top + bottom + 1) / 2.0, 12.0, 3.0);
}
} // namespace
