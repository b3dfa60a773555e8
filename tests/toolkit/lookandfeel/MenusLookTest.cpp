/*
 * Renders single pop-up menu parts through the shared WexLookAndFeel into small images and checks
 * their pixels, sizes and bounds, then opens a real PopupMenu and checks a snapshot of its window.
 * The fixture installs the look-and-feel as the default before each test so that components find
 * its colours. The item helper wraps drawPopupMenuItem and fills in defaults for the arguments
 * that rarely change. Green marks pixels the look-and-feel left untouched: a uniformly green image
 * means nothing was drawn, and boundsNotOfColour against green gives the extent of what was drawn.
 */
#include "tests/toolkit/GuiTestSupport.h"
#include "toolkit/lookandfeel/WexLookAndFeel.h"
#include "toolkit/theme/Theme.h"

namespace
{
// menuBackground and highlight equal the PopupMenu background and highlighted-background colours
// that the colour-table test checks; separator is the colour the separator line is expected to
// have.
const juce::Colour green (0xff00ff00);
const juce::Colour menuBackground (0xff272731);
const juce::Colour separator (0xff1f1f27);
const juce::Colour highlight (0xff1565c0);

class MenusLook : public ::testing::Test
{
protected:
    // Components look their colours up in the default look-and-feel, as in the product.
    void SetUp() override { WexLookAndFeel::installAsDefault(); }

    // This initialiser runs before SetUp, so it relies on getInstance returning the same object
    // that installAsDefault then installs.
    WexLookAndFeel& lf = *WexLookAndFeel::getInstance();

    // Draws one menu row into a 120×40 image; area may be smaller than the image, leaving the rest
    // green. The shortcut text is always empty and the last argument always null.
    juce::Image item (juce::Rectangle<int> area, bool isSeparator, bool active, bool highlighted, bool ticked,
                      const juce::String& text = "Item", const juce::Drawable* icon = nullptr, bool subMenu = false)
    {
        return render (120, 40, [&] (juce::Graphics& g) {
            lf.drawPopupMenuItem (g, area, isSeparator, active, highlighted, ticked, subMenu, text, {}, icon, nullptr);
        });
    }
};

// Returns the first showing desktop component with non-zero width that is not a ResizableWindow,
// which skips the test's own window so the pop-up menu's window is found; returns nullptr while no
// such component is showing.
juce::Component* findMenuWindow()
{
    auto& desktop = juce::Desktop::getInstance();

    for (int i = 0; i < desktop.getNumComponents(); ++i)
        if (auto* c = desktop.getComponent (i);
            c != nullptr && c->isShowing() && c->getWidth() > 0 && dynamic_cast<juce::ResizableWindow*> (c) == nullptr)
            return c;

    return nullptr;
}
} // namespace

TEST_F (MenusLook, BackgroundWithNearBlackBorder)
{
    // A corner, the right edge and the bottom edge must be the border colour, and the centre the
    // menu background.
    const auto image = render (60, 30, [&] (juce::Graphics& g) { lf.drawPopupMenuBackground (g, 60, 30); });
    EXPECT_EQ (image.getPixelAt (0, 0).getARGB(), 0xff101010u);
    EXPECT_EQ (image.getPixelAt (59, 15).getARGB(), 0xff101010u);
    EXPECT_EQ (image.getPixelAt (30, 29).getARGB(), 0xff101010u);
    EXPECT_EQ (image.getPixelAt (30, 15), menuBackground);
}

TEST_F (MenusLook, SeparatorIsOneFullWidthLineAtHalfHeight)
{
    struct Case
    {
        int height;
        int lineRow; // -1: nothing drawn
    };

    // The line row is height / 2 with integer division: 7 gives row 3, 1 gives row 0, and a
    // zero-height row draws nothing at all.
    for (const auto c : { Case { 10, 5 }, Case { 1, 0 }, Case { 0, -1 }, Case { 7, 3 } })
    {
        SCOPED_TRACE (c.height);
        const auto image = item ({ 0, 0, 100, c.height }, true, true, false, false);

        if (c.lineRow < 0)
        {
            EXPECT_TRUE (isUniform (image, green));
            continue;
        }

        // Exactly 100 separator pixels in the whole image, all of them in the expected row, means
        // a single full-width line and nothing else in that colour.
        EXPECT_EQ (countPixels (image, separator, image.getBounds()), 100);
        EXPECT_EQ (countPixels (image, separator, { 0, c.lineRow, 100, 1 }), 100);
    }
}

TEST_F (MenusLook, InactiveHighlightedItemDrawsTextFaintOverOpaqueHighlight)
{
    // Both rows are highlighted and only the active flag differs, so the brightest red channel
    // isolates the text opacity.
    const auto active = item ({ 0, 0, 120, 28 }, false, true, true, false, "Wide Menu Item");
    const auto inactive = item ({ 0, 0, 120, 28 }, false, false, true, false, "Wide Menu Item");
    saveArtefact (inactive, "menu-item-inactive");

    // Pixel 118 lies inside the inset and shows the full highlight colour even though the item is
    // inactive.
    EXPECT_EQ (inactive.getPixelAt (118, 2), highlight);
    EXPECT_EQ (inactive.getPixelAt (0, 0), green); // the row is inset by one unit

    auto brightest = [] (const juce::Image& image) {
        int best = 0;
        // Scans only the inset interior, rows 1–26 and columns 1–118.
        for (int y = 1; y < 27; ++y)
            for (int x = 1; x < 119; ++x)
                best = juce::jmax (best, int (image.getPixelAt (x, y).getRed()));
        return best;
    };

    // White text at opacity 0.4 over the blue highlight never gets above 0.4 × 255 + 0.6 × 0x15.
    EXPECT_GT (brightest (active), 200);
    // The highlight's red channel is 0x15 (21): 0.4 × 255 + 0.6 × 21 = 114.6, so the limit of 116
    // allows for rounding.
    EXPECT_LE (brightest (inactive), 116);
}

TEST_F (MenusLook, TickedItemShowsIconInsteadOfTick)
{
    juce::DrawableRectangle icon;
    icon.setRectangle (juce::Parallelogram<float> (juce::Rectangle<float> (0.0f, 0.0f, 10.0f, 10.0f)));
    icon.setFill (juce::Colour (0xffff0000));

    // These four rows have no text and cross icon with tick. With an icon, the ticked and unticked
    // rows must cover the same area and no pure white pixel may appear.
    const auto withIconTicked = item ({ 0, 0, 120, 28 }, false, true, false, true, "", &icon);
    const auto withIcon = item ({ 0, 0, 120, 28 }, false, true, false, false, "", &icon);
    const auto tickOnly = item ({ 0, 0, 120, 28 }, false, true, false, true, "");
    const auto plain = item ({ 0, 0, 120, 28 }, false, true, false, false, "");

    EXPECT_GT (countPixels (withIconTicked, juce::Colour (0xffff0000), withIconTicked.getBounds()), 0);
    EXPECT_TRUE (boundsNotOfColour (withIconTicked, green) == boundsNotOfColour (withIcon, green));
    EXPECT_EQ (countPixels (withIconTicked, juce::Colours::white, withIconTicked.getBounds()), 0);

    // Without an icon the tick is drawn in the icon column (33 units wide for a 26-unit row).
    const auto tickBounds = boundsNotOfColour (tickOnly, green);
    EXPECT_TRUE (boundsNotOfColour (plain, green).isEmpty());
    // For a 26-unit row the allowed tick span is x 9 to 26: 1 inset + 6 + 2 on the left, and 1 +
    // 32 − 6 − 2 + 1 on the right.
    EXPECT_GE (tickBounds.getX(), 1 + 6 + 2);
    EXPECT_LE (tickBounds.getRight(), 1 + 32 - 6 - 2 + 1);
}

TEST_F (MenusLook, SubMenuArrowAtTheRight)
{
    // Only the sub-menu flag is set and the text is empty, so every non-green pixel belongs to the
    // arrow, which must lie between x 100 and the right inset.
    const auto image = item ({ 0, 0, 120, 28 }, false, true, false, false, "", nullptr, true);
    const auto arrow = boundsNotOfColour (image, green);
    ASSERT_FALSE (arrow.isEmpty());
    EXPECT_GT (arrow.getX(), 100);
    EXPECT_LT (arrow.getRight(), 119);
}

TEST_F (MenusLook, IdealSizes)
{
    int width = 0, height = 0;
    // A separator with standard height 40 comes out 50 wide and 10 high.
    lf.getIdealPopupMenuItemSize ("Anything", true, 40, width, height);
    EXPECT_EQ (width, 50);
    EXPECT_EQ (height, 10);

    lf.getIdealPopupMenuItemSize ("Open", false, 20, width, height);
    // Ordinary rows are at least 28 high: 20 is raised to 28, while 35 is kept.
    EXPECT_EQ (height, 28);
    lf.getIdealPopupMenuItemSize ("Open", false, 35, width, height);
    EXPECT_EQ (height, 35);

    int shortWidth = 0;
    lf.getIdealPopupMenuItemSize ("", false, 20, shortWidth, height);
    // With empty text the width is twice the raised row height, not the requested 20: 2 × 28 = 56.
    EXPECT_EQ (shortWidth, 56); // two row heights beside the text
}

TEST_F (MenusLook, SectionHeaderIsUpperCase)
{
    auto header = [&] (const juce::String& name) {
        return render (200, 30, [&] (juce::Graphics& g) {
            lf.drawPopupMenuSectionHeader (g, { 0, 0, 200, 30 }, name);
        });
    };

    // Rendering the same name in both cases and comparing every pixel shows that the header
    // upper-cases its text; the non-uniform check stops two blank images from passing.
    const auto mixed = header ("Mixed Case");
    const auto upper = header ("MIXED CASE");
    EXPECT_FALSE (isUniform (mixed, green));

    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 200; ++x)
            ASSERT_EQ (mixed.getPixelAt (x, y), upper.getPixelAt (x, y)) << x << "," << y;

    // Flush left at x 12.
    const auto bounds = boundsNotOfColour (mixed, green);
    EXPECT_GE (bounds.getX(), 12);
    EXPECT_LT (bounds.getX(), 15);
}

TEST_F (MenusLook, RealMenuIsDrawnByTheLookAndFeel)
{
    WexLookAndFeel::installAsDefault();

    juce::PopupMenu sub;
    sub.addItem (10, "Inner");

    juce::PopupMenu menu;
    menu.addSectionHeader ("Section");
    menu.addItem (1, "Ticked", true, true);
    menu.addSeparator();
    menu.addItem (2, "Disabled", false);
    menu.addSubMenu ("More", sub);

    // JUCE closes the menus of a process whose windows all lack the focus, so the menu opens over
    // a window that holds it, once the window manager has made every change of focus it had still
    // to make.
    juce::TextEditor anchor;
    ShownWindow shown (anchor);
    ASSERT_TRUE (focusAndSettle (anchor));

    int chosen = -1;
    // SafePointer turns null if the menu window is deleted, so the later check catches a menu that
    // closed during pumping.
    juce::Component::SafePointer<juce::Component> window;
    menu.showMenuAsync (juce::PopupMenu::Options().withTargetComponent (anchor), [&] (int result) { chosen = result; });
    // The predicate assigns window, so the window it finds is kept; pump (100) then lets the menu
    // finish painting before the snapshot.
    ASSERT_TRUE (pumpUntil ([&] { return (window = findMenuWindow()) != nullptr; }));
    pump (100);
    ASSERT_NE (window.getComponent(), nullptr);

    const auto snapshot = window->createComponentSnapshot (window->getLocalBounds());
    saveArtefact (snapshot, "popup-menu");

    // The top-left corner and the middle of the bottom row must be the border colour, and at least
    // 20 rows' worth of pixels must show the menu background.
    EXPECT_EQ (snapshot.getPixelAt (0, 0).getARGB(), 0xff101010u);
    EXPECT_EQ (snapshot.getPixelAt (snapshot.getWidth() / 2, snapshot.getHeight() - 1).getARGB(), 0xff101010u);
    EXPECT_GT (countPixels (snapshot, menuBackground, snapshot.getBounds()), snapshot.getWidth() * 20);

    // The separator spans the row from border to border.
    int separatorRows = 0;
    // Counts rows whose interior, one pixel in from each border, is entirely separator colour;
    // exactly one such row means one separator.
    for (int y = 0; y < snapshot.getHeight(); ++y)
        if (countPixels (snapshot, separator, { 1, y, snapshot.getWidth() - 2, 1 }) == snapshot.getWidth() - 2)
            ++separatorRows;
    EXPECT_EQ (separatorRows, 1);

    // Rows are at least 28 high: four rows, a separator and the header.
    EXPECT_GE (snapshot.getHeight(), 4 * 28 + 10);

    // Dismissing the menu reports 0 to the callback, which changes chosen from −1 to 0; pumpUntil
    // waits for that asynchronous call.
    juce::PopupMenu::dismissAllActiveMenus();
    EXPECT_TRUE (pumpUntil ([&] { return chosen == 0; }));
}
