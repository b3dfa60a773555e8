/*
 * Checks MetroTextLabel in two ways: by reading back its bounds, and by painting it over a fixed
 * background and finding where its text's pixels land. inkColumns turns a painted image into the
 * horizontal span of pixels near the ink colour, and the placement and ellipsis tests compare that
 * span with the label's edges. The fit tests run one fixed sequence of setText, setFont, setSize
 * and fitToContent calls for each size-flag value. After each call they check whether width and
 * height follow the content or keep the size last given. The last test puts the label in a real
 * window to see where clicks land.
 */
#include "editor/text/MetroTextLabel.h"
#include "storage/packages/FontHolder.h"
#include "tests/toolkit/GuiTestSupport.h"
#include "tests/toolkit/widgets/WidgetTestSupport.h"

#include <cmath>
#include <string>

namespace
{
// Fill under every painted label, so any pixel that differs from it was drawn by the label.
const juce::Colour background (0xff00ff00);

// Paints the label alone into an image of its own size, over the fixed background, with no window
// involved.
juce::Image paintLabel (MetroTextLabel& label)
{
    return render (
        label.getWidth(), label.getHeight(), [&label] (juce::Graphics& g) { label.paint (g); }, background);
}

/** The columns that hold pixels of the text colour (within a tolerance for anti-aliasing). */
juce::Range<int> inkColumns (const juce::Image& image, juce::Colour ink, int rowFrom = 0, int rowTo = -1)
{
    // A negative rowTo means up to the last row, so callers can scan the whole image by passing
    // only the colour.
    if (rowTo < 0)
        rowTo = image.getHeight();

    int first = -1, last = -1;

    // Columns go left to right, and the inner loop stops at the first matching row, so each column
    // is only asked whether it has any ink. first keeps the leftmost hit and last the rightmost.
    // Example: ink only in columns 5 and 9 gives Range (5, 10).
    for (int x = 0; x < image.getWidth(); ++x)
        for (int y = rowFrom; y < rowTo; ++y)
            if (isNear (image.getPixelAt (x, y), ink, 40))
            {
                if (first < 0)
                    first = x;
                last = x;
                break;
            }

    // Half-open, so the end is one past the last inked column. With no ink anywhere an empty range
    // comes back, which callers assert against before using it.
    return first < 0 ? juce::Range<int>() : juce::Range<int> (first, last + 1);
}
} // namespace

TEST (MetroTextLabel, StartsEmptyInTheRegularFontDarkAndLeftAlignedAndIgnoresTheMouse)
{
    // Size flags 0: neither dimension follows the content, so the defaults are checked without any
    // resizing.
    MetroTextLabel label (0);
    EXPECT_EQ (label.getText(), "");
    EXPECT_EQ (label.getTextColour(), juce::Colour (0xff1d1d1d));
    // The same flag set the placement table below names Left.
    EXPECT_EQ (label.getJustification().getFlags(), 33);
    EXPECT_EQ (label.getFont().getTypefaceName(), FontHolder::getInstance()->getRegularTypeface().getTypefaceName());
    EXPECT_FLOAT_EQ (label.getFont().getHeight(), 14.5f);

    bool clicks = true, childClicks = true;
    // Both outputs start true so the test sees the label clear them. A label that takes neither
    // its own clicks nor its children's lets them through to whatever lies behind.
    label.getInterceptsMouseClicks (clicks, childClicks);
    EXPECT_FALSE (clicks);
    EXPECT_FALSE (childClicks);
}

// One row of the fit table: the flags passed to the constructor and whether width and height
// should then track the text and font.
struct FitCase
{
    int sizeFlags;
    bool widthFollows;
    bool heightFollows;
};

class MetroTextLabelFit : public ::testing::TestWithParam<FitCase>
{};

TEST_P (MetroTextLabelFit, FollowsTextAndFontOnlyWhereTheFlagsSay)
{
    const auto& c = GetParam();
    MetroTextLabel label (c.sizeFlags);
    // A size unlike any fitted size, so a dimension that does not follow must keep exactly 50 or
    // 10.
    label.setBounds (7, 9, 50, 10);
    int givenWidth = 50, givenHeight = 10;

    const auto check = [&] (const char* step) {
        SCOPED_TRACE (step);
        const auto& font = label.getFont();
        // A following width is the font's string width of the current text, so empty text gives
        // width 0. A following height is the font height rounded up, e.g. 31.3 gives 32. Neither
        // changes the top-left corner.
        EXPECT_EQ (label.getWidth(), c.widthFollows ? font.getStringWidth (label.getText()) : givenWidth);
        EXPECT_EQ (label.getHeight(), c.heightFollows ? static_cast<int> (std::ceil (font.getHeight())) : givenHeight);
        EXPECT_EQ (label.getPosition(), juce::Point<int> (7, 9));
    };

    label.setText ("Hello");
    check ("short text");
    const auto shortWidth = label.getWidth();

    label.setText ("A much longer caption");
    check ("long text");
    // Only a label whose width follows grows with the longer text.
    EXPECT_EQ (label.getWidth() > shortWidth, c.widthFollows);

    label.setFont (label.getFont().withHeight (31.3f));
    check ("big font");

    label.setText ("");
    check ("empty text");

    // Colour and justification never change the size.
    label.setSize (33, 44);
    // The size set by hand becomes what the non-following dimensions must keep from here on.
    givenWidth = 33;
    givenHeight = 44;
    label.setTextColour (juce::Colours::red);
    label.setJustification (juce::Justification::centred);
    EXPECT_EQ (label.getBounds(), juce::Rectangle<int> (7, 9, 33, 44));

    // fitToContent brings the following dimensions back from 33 by 44 to the content, while the
    // others stay at 33 or 44.
    label.fitToContent();
    check ("fit after a resize");
}

// As the table reads: flags 1 make the width follow, 2 the height, and 3 both.
INSTANTIATE_TEST_SUITE_P (SizeFlags, MetroTextLabelFit,
                          ::testing::Values (FitCase { 0, false, false }, FitCase { 1, true, false },
                                             FitCase { 2, false, true }, FitCase { 3, true, true }),
                          [] (const ::testing::TestParamInfo<FitCase>& p) {
                              // Names each instance after its flags, e.g. Flags3.
                              return "Flags" + std::to_string (p.param.sizeFlags);
                          });

struct PlacementCase
{
    const char* name;
    int justification;
    bool nearLeft;
    bool nearRight;
};

class MetroTextLabelPlacement : public ::testing::TestWithParam<PlacementCase>
{};

TEST_P (MetroTextLabelPlacement, DrawsTheTextInItsColourWhereTheJustificationSays)
{
    const auto& c = GetParam();
    MetroTextLabel label (0);
    // 200 pixels leave room for the short word to sit clearly at the left, in the middle or at the
    // right.
    label.setSize (200, 24);
    label.setTextColour (juce::Colour (0xffff0000));
    label.setJustification (juce::Justification (c.justification));
    label.setText ("Tune");

    const auto image = paintLabel (label);
    const auto columns = inkColumns (image, juce::Colour (0xffff0000));
    ASSERT_FALSE (columns.isEmpty());
    // More than 20 pixels close to the ink colour show the text was drawn in it, not just
    // anti-aliased edges.
    EXPECT_GT (countNear (image, juce::Colour (0xffff0000), image.getBounds(), 10), 20);
    // Within 10 pixels of an edge counts as placed against it; centred text touches neither side.
    EXPECT_EQ (columns.getStart() < 10, c.nearLeft);
    EXPECT_EQ (columns.getEnd() > 190, c.nearRight);
}

INSTANTIATE_TEST_SUITE_P (Justifications, MetroTextLabelPlacement,
                          ::testing::Values (PlacementCase { "Left", 33, true, false },
                                             PlacementCase { "Centred", 36, false, false },
                                             PlacementCase { "Right", 34, false, true }),
                          [] (const ::testing::TestParamInfo<PlacementCase>& p) { return std::string (p.param.name); });

TEST (MetroTextLabel, LongTextInAFixedSizeEndsInAnEllipsis)
{
    MetroTextLabel label (0);
    // 70 pixels cannot hold twenty capitals, and with size flags 0 the long text does not widen
    // the label.
    label.setSize (70, 24);
    label.setTextColour (juce::Colour (0xffff0000));
    label.setText ("MMMMMMMMMMMMMMMMMMMM");
    EXPECT_EQ (label.getBounds(), juce::Rectangle<int> (0, 0, 70, 24));

    const auto image = paintLabel (label);
    const auto ink = juce::Colour (0xffff0000);
    const auto columns = inkColumns (image, ink);
    ASSERT_FALSE (columns.isEmpty());
    // All ink stays inside the label's 70 columns.
    EXPECT_LE (columns.getEnd(), 70);

    // Full-height capitals fill the upper half of the line; the dots of the ellipsis at its end
    // sit on the baseline only.
    const auto upper = inkColumns (image, ink, 0, 11);
    // Rows 0 to 10 are the upper half of the 24-row image. Ink reaching more than 4 columns
    // further right in the full image than in those rows can only be low marks such as the dots.
    EXPECT_GT (columns.getEnd() - upper.getEnd(), 4);

    // The same text with room to spare reaches no ellipsis: capitals up to its end.
    label.setSize (400, 24);
    // The same label repainted at 400 wide, where the whole text fits.
    const auto wide = paintLabel (label);
    // Here the last inked column of the upper rows is within one of the last overall, so the line
    // ends in capitals.
    EXPECT_LE (inkColumns (wide, ink).getEnd() - inkColumns (wide, ink, 0, 11).getEnd(), 1);
}

TEST (MetroTextLabel, ClicksReachTheComponentBehind)
{
    using namespace widgettest;

    struct Behind : juce::Component
    {
        void mouseDown (const juce::MouseEvent&) override { ++downs; }
        int downs = 0;
    } behind;

    // A real window, so clicks go through JUCE's hit testing rather than straight into one
    // component.
    TestWindow window (200, 100);
    behind.setBounds (0, 0, 200, 100);
    // behind fills the window and is added first, so the label lies on top of it.
    window.addAndMakeVisible (behind);

    MetroTextLabel label (0);
    label.setBounds (20, 20, 100, 30);
    label.setText ("caption");
    juce::Component labelChild;
    // The child covers the label's right 40 pixels (window x 80 to 120), so the test also covers
    // clicks on the label's children.
    labelChild.setBounds (60, 0, 40, 30);
    label.addAndMakeVisible (labelChild);
    window.addAndMakeVisible (label);
    // Lets the window settle before mouse events are sent.
    widgettest::pump (30);

    // (30, 30) hits the label's own area and (100, 35) its child; each point gets a press and then
    // a release.
    for (auto point : { juce::Point<int> (30, 30), juce::Point<int> (100, 35) })
    {
        window.mouse (point, leftButton);
        window.mouse (point, noButtons);
    }

    widgettest::pump (30);
    // Both presses reached behind, so neither the label nor its child kept a click.
    EXPECT_EQ (behind.downs, 2);
}
