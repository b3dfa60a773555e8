/*
 * Tests TempoWidget inside a real window, against a Player whose audio blocks the test runs by
 * hand. The widget reads its shown tempo from the Player only when the PerFrame it registers with
 * calls its listeners. It writes a tempo by posting it to the Player, which takes it at the start
 * of its next block. The tests run frames and blocks in chosen orders to see each side on its own.
 * Drags change the tempo; a still click opens a text editor, whose Return, Escape and
 * unchanged-text paths are checked. The fixture's finder lambda can withhold the Player, and
 * rendered images check colours, layout and narrow sizes.
 */
#include "editor/text/TempoWidget.h"
#include "standalone/Player.h"
#include "standalone/StandaloneAppWindow.h"
#include "storage/packages/FontHolder.h"
#include "tests/toolkit/GuiTestSupport.h"
#include "tests/toolkit/widgets/WidgetTestSupport.h"

#include <memory>
#include <string>

using namespace widgettest;

namespace
{
/** The widget in a real window, steering a Player whose blocks the test runs by hand. */
struct TempoWidgetTest : ::testing::Test
{
    TempoWidgetTest()
    {
        // The finder is asked after construction, so clearing playerPresent later takes the Player
        // away; true selects the dark look, as in the look table.
        widget = std::make_unique<TempoWidget> (&perFrame, true, [this] { return playerPresent ? &player : nullptr; });
        // A window point is the widget-local point plus origin (30, 40).
        widget->setBounds (origin.x, origin.y, 80, 20);
        window.addAndMakeVisible (*widget);
        widgettest::pump (30);
    }

    // Destroys the widget while the window, the Player and the PerFrame it refers to still exist.
    ~TempoWidgetTest() override { widget.reset(); }

    /** The Player applies posted tempos at the start of its next block. */
    double playerTempoAfterBlock()
    {
        player.advanceBlock (64);
        return player.getTempo();
    }

    // Posts the tempo and runs one block, so the Player holds it at once.
    void setPlayerTempo (double bpm)
    {
        player.setTempo (bpm);
        player.advanceBlock (64);
    }

    // Moves with a button down: the first call presses, and later calls drag.
    void press (juce::Point<int> local, juce::ModifierKeys mods = leftButton) { window.mouse (origin + local, mods); }
    void release (juce::Point<int> local) { window.mouse (origin + local, noButtons); }

    void typeAndReturn (const juce::String& text)
    {
        // The text editor exists only while the value editor is open, so this must follow
        // clickToEdit.
        auto* editor = widget->getValueEditor().getTextEditor();
        ASSERT_NE (editor, nullptr);
        ASSERT_TRUE (focusOn (*editor));

        // Each character becomes a key press carrying its own code and text.
        for (auto c : text)
            window.key (juce::KeyPress (static_cast<int> (c), {}, c));

        window.key (juce::KeyPress (juce::KeyPress::returnKey));

        // The editor closes asynchronously; this waits through up to 100 pumps of 10 ms before
        // asserting that it closed.
        for (int i = 0; i < 100 && widget->isValueEditorOpen(); ++i)
            widgettest::pump (10);

        ASSERT_FALSE (widget->isValueEditorOpen());
    }

    void clickToEdit()
    {
        // A press and release at the same point, the widget's middle, with no movement.
        press ({ 40, 10 });
        release ({ 40, 10 });
        widgettest::pump (20);
    }

    const juce::Point<int> origin { 30, 40 };
    TestWindow window { 200, 120 };
    PerFrame perFrame;
    Player player;
    bool playerPresent = true;
    std::unique_ptr<TempoWidget> widget;
};
} // namespace

TEST_F (TempoWidgetTest, StartsAt120AndRegistersForFrames)
{
    EXPECT_DOUBLE_EQ (widget->getTempo(), 120.0);
    EXPECT_FALSE (widget->isHovered());
    EXPECT_FALSE (widget->isValueEditorOpen());
    // The regular typeface at point height 11.
    EXPECT_NEAR (widget->getFont().getHeight(),
                 FontHolder::getInstance()->getRegularTypeface().withPointHeight (11.0f).getHeight(), 1e-4);
    // Construction registers the widget as the PerFrame's only listener.
    ASSERT_EQ (perFrame.getListeners().size(), 1u);
    EXPECT_EQ (perFrame.getListeners()[0], widget.get());

    widget.reset();
    // After the widget is destroyed, a frame runs without it and the listener list is empty.
    perFrame.callListeners();
    EXPECT_TRUE (perFrame.getListeners().empty());
}

// One drag from the press point, and the tempo the Player should hold after it.
struct DragCase
{
    const char* name;
    int dy; // positive downward
    bool shift;
    double expected;
};

class TempoWidgetDrag : public TempoWidgetTest, public ::testing::WithParamInterface<DragCase>
{};

TEST_P (TempoWidgetDrag, SetsThePlayersTempo)
{
    const auto& c = GetParam();
    // The window's mouse events take their keyboard modifiers from the current key state.
    juce::ModifierKeys::currentModifiers =
        c.shift ? juce::ModifierKeys (juce::ModifierKeys::shiftModifier) : juce::ModifierKeys();
    // Press at the middle, drag by dy, release there.
    press ({ 40, 10 });
    press ({ 40, 10 + c.dy });
    release ({ 40, 10 + c.dy });
    // Restored before anything else runs, so later events and tests see no Shift.
    juce::ModifierKeys::currentModifiers = juce::ModifierKeys();
    widgettest::pump (20);

    // The new tempo reaches the Player on its next block, and a drag opens no editor.
    EXPECT_DOUBLE_EQ (playerTempoAfterBlock(), c.expected);
    EXPECT_FALSE (widget->isValueEditorOpen());

    // The shown tempo follows the Player on the next frame.
    EXPECT_DOUBLE_EQ (widget->getTempo(), 120.0);
    perFrame.callListeners();
    EXPECT_DOUBLE_EQ (widget->getTempo(), c.expected);
}

// Without Shift the expectations fit 5 pixels per bpm from 120, with the fraction dropped
// downward: 50 px up gives 130, 3 px up gives 120.6 and yields 120, 7 px down gives 118.6 and
// yields 118. With Shift the fraction stays. Results clamp to 1 and 999: 1000 px down would give
// −80, and 5000 px up 1120.
INSTANTIATE_TEST_SUITE_P (
    Cases, TempoWidgetDrag,
    ::testing::Values (DragCase { "Up50", -50, false, 130.0 }, DragCase { "Up3Truncates", -3, false, 120.0 },
                       DragCase { "Up3WithShift", -3, true, 120.6 }, DragCase { "Down7", 7, false, 118.0 },
                       DragCase { "Down7WithShift", 7, true, 118.6 }, DragCase { "FarDownStopsAt1", 1000, false, 1.0 },
                       DragCase { "FarUpStopsAt999", -5000, false, 999.0 }),
    [] (const ::testing::TestParamInfo<DragCase>& p) { return std::string (p.param.name); });

TEST_F (TempoWidgetTest, DragStartsFromThePlayersTempoAtThePress)
{
    // The Player is at 90, but the widget still shows 120 because no frame has run.
    setPlayerTempo (90.0);
    EXPECT_DOUBLE_EQ (widget->getTempo(), 120.0); // no frame yet

    press ({ 10, 10 });
    // 10 px up from the press gives 92, so the drag starts from the Player's 90, not from the
    // shown 120.
    press ({ 10, 0 });
    EXPECT_DOUBLE_EQ (playerTempoAfterBlock(), 92.0);
    // Each drag point is measured from the press: 5 px below it gives 89.
    press ({ 10, 15 });
    EXPECT_DOUBLE_EQ (playerTempoAfterBlock(), 89.0);
    release ({ 10, 15 });
}

TEST_F (TempoWidgetTest, AStillClickOpensTheEditorWithTheTempoSelected)
{
    // A frame runs so the widget shows 97.5 before the editor opens.
    setPlayerTempo (97.5);
    perFrame.callListeners();
    // Moving over the widget with no buttons hovers it.
    window.mouse (origin + juce::Point<int> (40, 10), noButtons);
    widgettest::pump (20);
    ASSERT_TRUE (widget->isHovered());

    clickToEdit();
    ASSERT_TRUE (widget->isValueEditorOpen());
    EXPECT_FALSE (widget->isHovered());

    auto* editor = widget->getValueEditor().getTextEditor();
    // The tempo is shown with two decimals and wholly selected, so typing replaces it.
    EXPECT_EQ (editor->getText(), "97.50");
    EXPECT_EQ (editor->getHighlightedRegion(), juce::Range<int> (0, 5));
    // The editor sits in a wrapper child that fills the widget; it is single-line and uses the
    // widget's font.
    EXPECT_EQ (editor->getParentComponent()->getParentComponent(), widget.get());
    EXPECT_EQ (editor->getParentComponent()->getBounds(), widget->getLocalBounds());
    EXPECT_FALSE (editor->isMultiLine());
    EXPECT_FLOAT_EQ (editor->getFont().getHeight(), widget->getFont().getHeight());
    // Closes the editor so nothing stays open past the test.
    widget->getValueEditor().cancel();
}

TEST_F (TempoWidgetTest, AClickWithAnyMovementOpensNoEditor)
{
    press ({ 40, 10 });
    // A one-pixel sideways move and back already counts as movement; a zero vertical drag leaves
    // the tempo at 120.
    press ({ 41, 10 });
    press ({ 40, 10 });
    release ({ 40, 10 });
    widgettest::pump (20);
    EXPECT_FALSE (widget->isValueEditorOpen());
    EXPECT_DOUBLE_EQ (playerTempoAfterBlock(), 120.0);
}

struct TypedCase
{
    const char* name;
    const char* typed;
    double expected;
};

class TempoWidgetTyped : public TempoWidgetTest, public ::testing::WithParamInterface<TypedCase>
{};

TEST_P (TempoWidgetTyped, SetsTheTempoWithinTheTypingRange)
{
    const auto& c = GetParam();
    clickToEdit();
    typeAndReturn (c.typed);

    EXPECT_DOUBLE_EQ (widget->getTempo(), c.expected);
    EXPECT_DOUBLE_EQ (playerTempoAfterBlock(), c.expected);
}

// Typed values clamp to 30–255, a narrower range than dragging allows. Letters, a negative value
// or nan give 30, an overflow to infinity gives 255, and a number followed by letters counts as
// that number.
INSTANTIATE_TEST_SUITE_P (
    Cases, TempoWidgetTyped,
    ::testing::Values (TypedCase { "InRange", "140.5", 140.5 }, TypedCase { "AboveRange", "300", 255.0 },
                       TypedCase { "BelowRange", "12", 30.0 }, TypedCase { "Letters", "abc", 30.0 },
                       TypedCase { "Negative", "-80", 30.0 }, TypedCase { "NotANumber", "nan", 30.0 },
                       TypedCase { "Overflow", "1e999", 255.0 }, TypedCase { "LeadingNumber", "99bpm", 99.0 },
                       TypedCase { "Edges", "30", 30.0 }),
    [] (const ::testing::TestParamInfo<TypedCase>& p) { return std::string (p.param.name); });

TEST_F (TempoWidgetTest, ATypedTempoShowsAtOnceWhileNoDeviceRunsAndAppliesWhenOneStarts)
{
    clickToEdit();
    typeAndReturn ("140.5");

    // No device runs: no block takes the tempo, while the frames go on.
    for (int frame = 0; frame < 3; ++frame)
        perFrame.callListeners();

    // Frames must not replace the typed tempo with the Player's older one while no block has taken
    // it.
    EXPECT_DOUBLE_EQ (widget->getTempo(), 140.5);

    // The first block of a device that starts takes it.
    EXPECT_DOUBLE_EQ (*player.getPosition()->getBpm(), 120.0);
    // One block applies the tempo, and the Player's position reports the new bpm as well.
    EXPECT_DOUBLE_EQ (playerTempoAfterBlock(), 140.5);
    EXPECT_DOUBLE_EQ (*player.getPosition()->getBpm(), 140.5);
    perFrame.callListeners();
    EXPECT_DOUBLE_EQ (widget->getTempo(), 140.5);
}

TEST_F (TempoWidgetTest, UnchangedTextChangesNothing)
{
    clickToEdit();
    // The Player moves on while the field is open; the unedited text must not pull it back.
    setPlayerTempo (88.0);
    // Return with nothing typed keeps the selected text, so no tempo is sent, and the shown 120
    // stays until a frame.
    typeAndReturn ("");
    EXPECT_DOUBLE_EQ (playerTempoAfterBlock(), 88.0);
    EXPECT_DOUBLE_EQ (widget->getTempo(), 120.0);

    // Typing the shown text again is no change either.
    perFrame.callListeners();
    // After that frame the editor opens on 88.00.
    clickToEdit();
    setPlayerTempo (70.0);
    // Typing exactly the text that was shown sends nothing, so the Player keeps 70.
    typeAndReturn ("88.00");
    EXPECT_DOUBLE_EQ (playerTempoAfterBlock(), 70.0);
}

TEST_F (TempoWidgetTest, EscapeDiscardsTheTypedTempo)
{
    clickToEdit();
    auto* editor = widget->getValueEditor().getTextEditor();
    ASSERT_TRUE (focusOn (*editor));
    // One digit is typed, then Escape.
    window.key (juce::KeyPress ('9', {}, '9'));
    window.key (juce::KeyPress (juce::KeyPress::escapeKey));

    for (int i = 0; i < 100 && widget->isValueEditorOpen(); ++i)
        widgettest::pump (10);

    EXPECT_FALSE (widget->isValueEditorOpen());
    EXPECT_DOUBLE_EQ (widget->getTempo(), 120.0);
    EXPECT_DOUBLE_EQ (playerTempoAfterBlock(), 120.0);
}

TEST_F (TempoWidgetTest, FramesFollowThePlayerOnlyWhenItMoved)
{
    setPlayerTempo (133.25);
    perFrame.callListeners();
    EXPECT_DOUBLE_EQ (widget->getTempo(), 133.25);

    // A move of 5e-7 bpm leaves the shown tempo alone.
    setPlayerTempo (133.25 + 5e-7);
    perFrame.callListeners();
    EXPECT_DOUBLE_EQ (widget->getTempo(), 133.25);

    // A move of 0.01 is followed.
    setPlayerTempo (133.26);
    perFrame.callListeners();
    EXPECT_DOUBLE_EQ (widget->getTempo(), 133.26);
}

TEST_F (TempoWidgetTest, WithoutAPlayerItOnlyShows)
{
    playerPresent = false;

    // A 50 px drag up with no Player changes nothing, not even the shown tempo after a frame.
    press ({ 40, 10 });
    press ({ 40, -40 });
    release ({ 40, -40 });
    perFrame.callListeners();
    EXPECT_DOUBLE_EQ (widget->getTempo(), 120.0);

    clickToEdit();
    // Typing still updates the shown tempo, and frames keep it, while the Player is never told.
    typeAndReturn ("100");
    EXPECT_DOUBLE_EQ (widget->getTempo(), 100.0);
    perFrame.callListeners();
    EXPECT_DOUBLE_EQ (widget->getTempo(), 100.0);
    EXPECT_DOUBLE_EQ (playerTempoAfterBlock(), 120.0);
}

TEST (TempoWidgetPlayer, WithoutAFinderItUsesTheMainWindowsPlayer)
{
    // No main window exists in tests, so the default lookup finds no Player.
    ASSERT_EQ (StandaloneAppWindow::getPlayer(), nullptr);
    PerFrame perFrame;
    // With no finder argument, the widget falls back to the main window's Player.
    TempoWidget widget (&perFrame, false);
    widget.setSize (80, 20);
    perFrame.callListeners();
    // Direct calls: a press, then a drag 5 px up, which would add 1 if a Player were present.
    widget.mouseDown (mouseAt (widget, { 5, 5 }, leftButton, { 5, 5 }));
    widget.mouseDrag (mouseAt (widget, { 5, 0 }, leftButton, { 5, 5 }));
    EXPECT_DOUBLE_EQ (widget.getTempo(), 120.0);
}

namespace
{
// Footer style, hover state, and the ARGB colours expected for the text and the icon.
struct LookCase
{
    const char* name;
    bool dark;
    bool hovered;
    juce::uint32 text;
    juce::uint32 icon;
};

class TempoWidgetLook : public ::testing::TestWithParam<LookCase>
{};
} // namespace

TEST_P (TempoWidgetLook, DrawsTheIconAndTheTempoInTheFootersColours)
{
    const auto& c = GetParam();
    PerFrame perFrame;
    TempoWidget widget (&perFrame, c.dark, [] { return static_cast<Player*> (nullptr); });
    widget.setSize (90, 20);

    // Calling mouseEnter directly marks the widget hovered without a window.
    if (c.hovered)
        widget.mouseEnter (mouseAt (widget, { 5, 5 }, noButtons));

    EXPECT_EQ (widget.getTextColour(), juce::Colour (c.text));
    const auto background = juce::Colour (0xff00ff00);
    const auto image = render (
        90, 20, [&widget] (juce::Graphics& g) { widget.paint (g); }, background);

    // Icon in the left 22 pixels, 2 pixels clear of its edges; text to its right.
    EXPECT_GT (countNear (image, juce::Colour (c.icon), { 2, 2, 18, 16 }, 6), 15);
    // When text and icon share a colour, the text side would match the icon colour, so that check
    // is skipped.
    if (c.text != c.icon)
    {
        EXPECT_EQ (countNear (image, juce::Colour (c.icon), { 22, 0, 68, 20 }, 6), 0);
    }
    // The 2-pixel strip at the left edge is untouched background.
    EXPECT_TRUE (isUniform (image.getClippedImage ({ 0, 0, 2, 20 }).convertedToFormat (juce::Image::ARGB), background));
    EXPECT_GT (countNear (image, juce::Colour (c.text), { 22, 0, 68, 20 }, 6), 15);
    // The text colour appears in the icon area exactly when it equals the icon colour.
    EXPECT_EQ (countNear (image, juce::Colour (c.text), { 0, 0, 22, 20 }, 6) > 0, c.text == c.icon);

    // Left-aligned: the text starts right after the icon.
    const auto ink =
        boundsNotOfColour (image.getClippedImage ({ 22, 0, 68, 20 }).convertedToFormat (juce::Image::ARGB), background);
    EXPECT_LT (ink.getX(), 4);
    EXPECT_LT (ink.getRight(), 60);
}

INSTANTIATE_TEST_SUITE_P (Footers, TempoWidgetLook,
                          ::testing::Values (LookCase { "Dark", true, false, 0xfff0f0f0, 0xffb0b0b0 },
                                             LookCase { "DarkHovered", true, true, 0xffb0b0b0, 0xffa0a0a0 },
                                             LookCase { "Light", false, false, 0xff202020, 0xff202020 },
                                             LookCase { "LightHovered", false, true, 0xff303030, 0xff303030 }),
                          [] (const ::testing::TestParamInfo<LookCase>& p) { return std::string (p.param.name); });

TEST (TempoWidgetNarrow, ANarrowWidgetShowsOnlyTheIcon)
{
    // A null PerFrame is accepted; no frames ever run.
    TempoWidget widget (nullptr, true, [] { return static_cast<Player*> (nullptr); });
    // 21 wide is one pixel short of the 22-pixel icon area, so no room is left for text.
    widget.setSize (21, 20);
    const auto background = juce::Colour (0xff00ff00);
    // The image is wider than the widget, to show that nothing is painted past its 21 columns.
    const auto image = render (
        60, 20, [&widget] (juce::Graphics& g) { widget.paint (g); }, background);

    EXPECT_GT (countNear (image, juce::Colour (0xffb0b0b0), { 2, 2, 17, 16 }, 6), 15);
    // No text colour anywhere in the image.
    EXPECT_EQ (countNear (image, juce::Colour (0xfff0f0f0), image.getBounds(), 6), 0);
    EXPECT_TRUE (
        isUniform (image.getClippedImage ({ 21, 0, 39, 20 }).convertedToFormat (juce::Image::ARGB), background));

    // Too small for the 2-pixel inset: nothing to draw, and nothing goes wrong.
    widget.setSize (3, 3);
    const auto tiny = render (
        3, 3, [&widget] (juce::Graphics& g) { widget.paint (g); }, background);
    EXPECT_TRUE (isUniform (tiny, background));
}
