/*
 * Checks how the look-and-feel draws scroll bars, tree-view triangles, file browser rows, the
 * go-up button and header text, and how it lays out a file browser. Each drawing call is rendered
 * into an image and compared pixel by pixel. Untouched pixels keep the render background, which
 * the checks here treat as green unless a test passes black. FileRows adds the objects a file row
 * needs, plus a helper that draws one 30-unit row with fixed file details.
 */
#include "tests/toolkit/GuiTestSupport.h"
#include "toolkit/lookandfeel/WexLookAndFeel.h"
#include "toolkit/theme/Theme.h"

namespace
{
// The checks treat this colour as the render background, so any pixel that is still green was not
// drawn.
const juce::Colour green (0xff00ff00);

class BrowsersLook : public ::testing::Test
{
protected:
    // Components look their colours up in the default look-and-feel, as in the product.
    void SetUp() override { WexLookAndFeel::installAsDefault(); }

    // Bound when the fixture is constructed, before SetUp installs the default.
    WexLookAndFeel& lf = *WexLookAndFeel::getInstance();
};

class FileRows : public BrowsersLook
{
protected:
    // Members are built in declaration order, each from the one before: the scan thread, the
    // contents list that uses it, and the list component that shows the contents. They are
    // destroyed in reverse order.
    juce::TimeSliceThread thread { "scan" };
    juce::DirectoryContentsList contents { nullptr, thread };
    juce::FileListComponent list { contents };

    // Draws row 0 with fixed name, size and date, optionally selected and with a supplied icon,
    // over a black background.
    juce::Image row (int width, bool isDirectory, bool selected = false, juce::Image* icon = nullptr)
    {
        return render (
            width, 30,
            [&] (juce::Graphics& g) {
                lf.drawFileBrowserRow (g, width, 30, juce::File ("/tmp/x"), "name.xml", icon, "123 KB", "1 Jan 2020",
                                       isDirectory, selected, 0, list);
            },
            juce::Colours::black);
    }
};
} // namespace

TEST_F (BrowsersLook, NoScrollBarButtonsAndTwelveWide)
{
    EXPECT_FALSE (lf.areScrollbarButtonsVisible());
    EXPECT_EQ (lf.getDefaultScrollbarWidth(), 12);

    juce::ScrollBar bar (true);
    // With buttons hidden, drawing a scroll-bar button must leave the image all green.
    const auto image =
        render (20, 20, [&] (juce::Graphics& g) { lf.drawScrollbarButton (g, bar, 20, 20, 0, true, true, true); });
    EXPECT_TRUE (isUniform (image, green));
}

TEST_F (BrowsersLook, ThumbIsInsetByAQuarterOfTheThickness)
{
    juce::ScrollBar bar (true);
    // The thumb starts at 50 with size 100 on a 12-wide bar. The inset is 12 / 4 = 3, giving x 3
    // to 9 and y 53 to 147, also 3 in from the thumb's own span. The horizontal bar, with its
    // thumb from 20 to 60, gives 23 to 57 along and 3 to 9 across.
    const auto image = render (
        12, 200, [&] (juce::Graphics& g) { lf.drawScrollbar (g, bar, 0, 0, 12, 200, true, 50, 100, false, false); });

    EXPECT_EQ (boundsNotOfColour (image, green), juce::Rectangle<int> (3, 53, 6, 94));
    EXPECT_EQ (image.getPixelAt (5, 100).getARGB(), 0xffa0a0a0u);

    juce::ScrollBar horizontal (false);
    const auto across = render (200, 12, [&] (juce::Graphics& g) {
        lf.drawScrollbar (g, horizontal, 0, 0, 200, 12, false, 20, 40, false, false);
    });
    EXPECT_EQ (boundsNotOfColour (across, green), juce::Rectangle<int> (23, 3, 34, 6));
}

TEST_F (BrowsersLook, ZeroThumbDrawsOnlyTheTrack)
{
    juce::ScrollBar bar (true);
    bar.setColour (juce::ScrollBar::backgroundColourId, juce::Colour (0xff0000ff));
    const auto image = render (
        12, 100, [&] (juce::Graphics& g) { lf.drawScrollbar (g, bar, 0, 0, 12, 100, true, 10, 0, false, false); });

    // With a thumb size of 0 only the blue track is drawn. It covers 12 × 98 pixels, so two of the
    // 100 rows stay background, the top one among them.
    EXPECT_EQ (countPixels (image, juce::Colour (0xff0000ff), image.getBounds()), 12 * 98);
    EXPECT_EQ (image.getPixelAt (5, 0), green);
}

TEST_F (BrowsersLook, HoverDoublesTheThumbAlpha)
{
    juce::ScrollBar bar (true);
    bar.setColour (juce::ScrollBar::thumbColourId, juce::Colour (0x80ff0000));

    const auto normal = render (
        12, 100, [&] (juce::Graphics& g) { lf.drawScrollbar (g, bar, 0, 0, 12, 100, true, 0, 100, false, false); });
    const auto hovered = render (
        12, 100, [&] (juce::Graphics& g) { lf.drawScrollbar (g, bar, 0, 0, 12, 100, true, 0, 100, true, false); });

    // Unhovered, the thumb's 0x80 alpha blends with the green, so only a near match is asked. When
    // hovered, 0x80 doubled reaches full alpha and the pixel is plain red.
    EXPECT_TRUE (isNear (normal.getPixelAt (5, 50), green.overlaidWith (juce::Colour (0x80ff0000)), 2));
    EXPECT_EQ (hovered.getPixelAt (5, 50).getARGB(), 0xffff0000u);
}

TEST_F (BrowsersLook, TreeTrianglesPointRightOrDown)
{
    juce::TreeView tree;
    EXPECT_FALSE (lf.areLinesDrawnForTreeView (tree));
    // Tree lines are off, and each level indents by 12.
    EXPECT_EQ (lf.getTreeViewIndentSize (tree), 12);

    auto draw = [&] (bool open) {
        return render (20, 20, [&] (juce::Graphics& g) {
            lf.drawTreeviewPlusMinusBox (g, { 0.0f, 0.0f, 20.0f, 20.0f }, juce::Colours::red, open, true);
        });
    };

    const auto open = draw (true);
    const auto closed = draw (false);

    // A 7 by 7 cell one unit right of the centre: x 7.5 to 14.5, y 6.5 to 13.5.
    for (const auto* image : { &open, &closed })
    {
        // Each triangle must lie inside the 8 by 8 box holding the 7 by 7 cell and span at least 7
        // units each way.
        const auto bounds = boundsNotOfColour (*image, green);
        EXPECT_TRUE (juce::Rectangle<int> (7, 6, 8, 8).contains (bounds));
        EXPECT_GE (bounds.getWidth(), 7);
        EXPECT_GE (bounds.getHeight(), 7);
    }
    // The open triangle points down, so its top near (11, 7) is filled while the lower-left point
    // (8, 12) is not. The closed one points right, so its left side at (8, 10) is filled.
    EXPECT_EQ (open.getPixelAt (11, 7), juce::Colours::white);
    EXPECT_EQ (closed.getPixelAt (8, 10), juce::Colours::white);
    EXPECT_EQ (open.getPixelAt (8, 12), green);
}

TEST_F (FileRows, NameOnlyUpTo450Wide)
{
    const auto grey = juce::Colour (0xffb0b0b0);
    const auto narrow = row (450, false);
    const auto wide = row (451, false);
    const auto folder = row (600, true);
    saveArtefact (wide, "file-row");

    // A file row 450 wide has no pixels near the grey 0xffb0b0b0 from x 316 on, while one more
    // unit of width brings them. A 600-wide folder row shows none either.
    EXPECT_EQ (countNear (narrow, grey, { 316, 0, 134, 30 }, 24), 0);
    EXPECT_GT (countNear (wide, grey, { 316, 0, 135, 30 }, 24), 0);
    EXPECT_EQ (countNear (folder, grey, { 300, 0, 300, 30 }, 24), 0);
}

TEST_F (FileRows, FoldersGetTheRecolouredIconFilesNone)
{
    // Folders have a default image and files have none, so a file row's icon area stays black.
    ASSERT_NE (lf.getDefaultFolderImage(), nullptr);
    EXPECT_EQ (lf.getDefaultDocumentFileImage(), nullptr);

    const auto folder = row (300, true);
    const auto file = row (300, false);
    const auto iconArea = juce::Rectangle<int> (0, 0, 30, 30);

    // The folder icon is drawn in theme colour 15, with more than 50 such pixels in the 30 by 30
    // icon area.
    EXPECT_GT (countPixels (folder, theme::colour (15), iconArea), 50);
    EXPECT_TRUE (boundsNotOfColour (file.getClippedImage (iconArea), juce::Colours::black).isEmpty());

    // The cached icon itself keeps its colours.
    const auto again = row (300, true);
    EXPECT_EQ (countPixels (again, theme::colour (15), iconArea), countPixels (folder, theme::colour (15), iconArea));
}

TEST_F (FileRows, SuppliedImageAndSelection)
{
    juce::Image icon (juce::Image::ARGB, 16, 16, true);
    icon.clear (icon.getBounds(), juce::Colour (0xffff0000));

    const auto image = row (300, false, true, &icon);
    // A selected row is filled with theme colour 2.
    EXPECT_EQ (image.getPixelAt (200, 2), theme::colour (2));
    // The count must be exactly 16 × 16 = 256, the red icon's own pixel count.
    EXPECT_EQ (countPixels (image, juce::Colour (0xffff0000), { 0, 0, 32, 30 }), 16 * 16);
}

TEST_F (BrowsersLook, GoUpButtonAndHeaderText)
{
    std::unique_ptr<juce::Button> button (lf.createFileBrowserGoUpButton());
    auto* drawableButton = dynamic_cast<juce::DrawableButton*> (button.get());
    ASSERT_NE (drawableButton, nullptr);
    EXPECT_EQ (button->getName(), "up");
    EXPECT_EQ (drawableButton->getStyle(), juce::DrawableButton::ImageOnButtonBackground);
    ASSERT_NE (drawableButton->getNormalImage(), nullptr);

    const auto text = lf.createFileChooserHeaderText ("Open", "Choose a preset");
    // The title and the instructions are joined by an empty line and carry one attribute each; the
    // title is white.
    EXPECT_EQ (text.getText(), "Open\n\nChoose a preset");
    EXPECT_EQ (text.getJustification(), juce::Justification::centred);
    ASSERT_EQ (text.getNumAttributes(), 2);
    EXPECT_NEAR (text.getAttribute (0).font.getHeight(), 16.13f, 0.01f);
    EXPECT_NEAR (text.getAttribute (1).font.getHeight(), 15.29f, 0.01f);
    EXPECT_EQ (text.getAttribute (0).colour, juce::Colours::white);
}

TEST_F (BrowsersLook, FileBrowserLayout)
{
    // The browser opens in the user's home directory. The look-and-feel is set on the browser
    // directly and removed at the end, before the browser goes away.
    juce::FileBrowserComponent browser (
        juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles,
        juce::File::getSpecialLocation (juce::File::userHomeDirectory), nullptr, nullptr);
    browser.setLookAndFeel (&lf);

    for (const auto width : { 500, 640 })
    {
        browser.setSize (width, 400);

        juce::Label* label = nullptr;
        juce::ComboBox* pathBox = nullptr;
        juce::TextEditor* nameBox = nullptr;

        // Keeps the first label found but the last combo box and the last text editor.
        for (auto* child : browser.getChildren())
        {
            if (label == nullptr)
                label = dynamic_cast<juce::Label*> (child);
            if (auto* box = dynamic_cast<juce::ComboBox*> (child))
                pathBox = box;
            if (auto* editor = dynamic_cast<juce::TextEditor*> (child))
                nameBox = editor;
        }

        ASSERT_NE (label, nullptr);
        ASSERT_NE (pathBox, nullptr);
        ASSERT_NE (nameBox, nullptr);
        EXPECT_EQ (label->getText(), "File:");
        EXPECT_EQ (label->getHeight(), 22);
        // For either width, the path box starts 8 from the left and is width - 44 wide. The
        // file-name box starts at x 58 and y 374 and ends 8 short of the right edge, since 58 +
        // width - 66 = width - 8.
        EXPECT_EQ (pathBox->getBounds(), juce::Rectangle<int> (8, 4, width - 44, 22));
        EXPECT_FALSE (pathBox->isTextEditable());
        EXPECT_EQ (nameBox->getBounds(), juce::Rectangle<int> (58, 30 + 340 + 4, width - 66, 22));
    }

    browser.setLookAndFeel (nullptr);
}
