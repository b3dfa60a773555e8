/*
 * Tests ProgramNameComponent both in a real window over a painting backdrop and as a bare
 * component. A RecordingHandler takes the place of the command target and logs each (command,
 * argument) pair the field sends, so clicks, wheel moves and keys are checked by comparing that
 * log. PaintCounter sits under the transparent field and counts repaints, which shows whether
 * setPresetName redraws. Painted snapshots of the field are searched for theme colours to check
 * the pill shape, text placement, hover colour and focus underline. The last test wires the field
 * to the plugin core built through createPluginFilter.
 */
#include "editor/text/ProgramNameComponent.h"
#include "core/interfaces/UICommandHandler.h"
#include "core/plugin/PluginCore.h"
#include "core/presets/DocumentState.h"
#include "core/util/ModifiedFlag.h"
#include "storage/packages/FontHolder.h"
#include "tests/toolkit/GuiTestSupport.h"
#include "tests/toolkit/widgets/WidgetTestSupport.h"
#include "toolkit/theme/Theme.h"

#include <string>
#include <utility>
#include <vector>

using namespace widgettest;

// The plugin's factory function, declared with JUCE's calling convention, so the last test can
// build a full processor and reach its PluginCore.
juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter();

namespace
{
struct RecordingHandler : UICommandHandler
{
    // Returns true for every command, so the field always sees its commands as handled. The log
    // keeps arrival order, so it equals a Commands list only when both order and count match.
    bool handleCommand (int commandId, int argument) override
    {
        commands.emplace_back (commandId, argument);
        return true;
    }

    std::vector<std::pair<int, int>> commands;
};

using Commands = std::vector<std::pair<int, int>>;

/** Counts its own paints; a repaint of the transparent field above it repaints it too. */
struct PaintCounter : juce::Component
{
    // Each call counts one paint; the opaque fill gives the backdrop a single known colour.
    void paint (juce::Graphics& g) override
    {
        ++paints;
        g.fillAll (juce::Colours::black);
    }

    int paints = 0;
};

struct ProgramNameTest : ::testing::Test
{
    // Builds the chain window, backdrop, field, plus another focusable component. The field spans
    // window (50, 20) to (250, 48), so a window point is the field-local point plus (50, 20).
    ProgramNameTest()
    {
        backdrop.setBounds (0, 0, 400, 120);
        window.addAndMakeVisible (backdrop);
        field.setBounds (50, 20, 200, 28);
        // A name is set before the first paint, so each test starts from a drawn field.
        field.setPresetName ("Init");
        backdrop.addAndMakeVisible (field);
        // before lies outside the field and takes focus, so Shift+Tab from it reaches the field by
        // keyboard.
        before.setBounds (300, 80, 40, 20);
        before.setWantsKeyboardFocus (true);
        backdrop.addAndMakeVisible (before);
        widgettest::pump (40);
    }

    // Presses at down, drags to up only when the two differ, then releases at up with no buttons,
    // so the release position decides whether the click counts.
    void click (juce::Point<int> down, juce::Point<int> up, juce::ModifierKeys button = leftButton)
    {
        window.mouse (down, button);
        if (up != down)
            window.mouse (up, button);
        window.mouse (up, noButtons);
        widgettest::pump (20);
    }

    juce::Image snapshotField() { return snapshot (field); }

    TestWindow window { 400, 120 };
    PaintCounter backdrop;
    RecordingHandler handler;
    // Built with the handler it reports to. Members are built in declaration order, so handler
    // exists before field.
    ProgramNameComponent field { &handler };
    juce::Component before;
};
} // namespace

TEST_F (ProgramNameTest, StartsWithTheRegularFontAtSizeStepTwoAndWantsFocus)
{
    // A null handler is allowed. Nothing is set on this field, so its defaults show.
    ProgramNameComponent fresh (nullptr);
    EXPECT_EQ (fresh.getPresetName(), "");
    EXPECT_FALSE (fresh.isHovered());
    EXPECT_FALSE (fresh.isShowingKeyboardFocus());
    EXPECT_TRUE (fresh.getWantsKeyboardFocus());
    EXPECT_EQ (fresh.getTooltip(), "");
    // The height is 14.5 scaled by 2 to the power 2/13, about 16.13.
    EXPECT_NEAR (fresh.getFont().getHeight(), 14.5 * std::pow (2.0, 2.0 / 13.0), 1e-4);
    EXPECT_EQ (fresh.getFont().getTypefaceName(), FontHolder::getInstance()->getRegularTypeface().getTypefaceName());
}

TEST_F (ProgramNameTest, LeftClickReleasedInsideOpensTheBrowser)
{
    // Window (100, 30) is field-local (50, 10), inside the field.
    click ({ 100, 30 }, { 100, 30 });
    // A full left click sends the command the test name calls opening the browser, with argument
    // 0.
    EXPECT_EQ (handler.commands, (Commands { { 1019, 0 } }));

    // Moving within the field before the release still counts.
    click ({ 60, 25 }, { 240, 40 });
    EXPECT_EQ (handler.commands, (Commands { { 1019, 0 }, { 1019, 0 } }));
}

TEST_F (ProgramNameTest, ReleaseOutsideOrOtherButtonsSendNothing)
{
    // Released below the field (y 90 is past its bottom at 48), then right of it (x 290 is past
    // 250). A press alone sends nothing.
    click ({ 100, 30 }, { 100, 90 });
    click ({ 100, 30 }, { 290, 30 });
    // Right and middle buttons released inside are ignored too.
    click ({ 100, 30 }, { 100, 30 }, rightButton);
    click ({ 100, 30 }, { 100, 30 }, juce::ModifierKeys (juce::ModifierKeys::middleButtonModifier));
    EXPECT_TRUE (handler.commands.empty());
}

TEST_F (ProgramNameTest, WithoutAHandlerNothingIsSent)
{
    ProgramNameComponent inert (nullptr);
    inert.setBounds (0, 0, 100, 20);
    // Direct calls with no window and no handler: the mouse and wheel calls send nothing, and
    // Return is still reported as handled.
    inert.mouseUp (mouseAt (inert, { 10, 10 }, leftButton, { 10, 10 }));
    inert.mouseWheelMove (mouseAt (inert, { 10, 10 }, noButtons),
                          juce::MouseWheelDetails { 0.0f, -1.0f, false, false, false });
    EXPECT_TRUE (inert.keyPressed (juce::KeyPress (juce::KeyPress::returnKey)));
}

// One wheel gesture and the command it must send.
struct WheelCase
{
    const char* name;
    float deltaX, deltaY;
    bool shift;
    int expected;
};

class ProgramNameWheel : public ProgramNameTest, public ::testing::WithParamInterface<WheelCase>
{};

TEST_P (ProgramNameWheel, StepsToThePreviousOrNextPreset)
{
    const auto& c = GetParam();
    // Shift is the only modifier, and no buttons are down.
    const auto mods = c.shift ? juce::ModifierKeys (juce::ModifierKeys::shiftModifier) : noButtons;
    juce::MouseWheelDetails wheel {};
    wheel.deltaX = c.deltaX;
    wheel.deltaY = c.deltaY;
    // Called straight on the field at local (20, 10), without going through the window.
    field.mouseWheelMove (mouseAt (field, { 20, 10 }, mods), wheel);
    EXPECT_EQ (handler.commands, (Commands { { c.expected, 0 } }));
}

// Without Shift only deltaY counts: a negative value sends 1002, while zero counts as up, so a
// purely horizontal move sends 1001. With Shift only deltaX counts, with the same sign rule, so a
// vertical-only move counts as horizontal zero.
INSTANTIATE_TEST_SUITE_P (Cases, ProgramNameWheel,
                          ::testing::Values (WheelCase { "Up", 0.0f, 0.5f, false, 1001 },
                                             WheelCase { "Down", 0.0f, -0.5f, false, 1002 },
                                             WheelCase { "Zero", 0.0f, 0.0f, false, 1001 },
                                             WheelCase { "HorizontalOnlyIsVerticalZero", -0.8f, 0.0f, false, 1001 },
                                             WheelCase { "ShiftRight", 0.7f, -0.3f, true, 1001 },
                                             WheelCase { "ShiftLeft", -0.7f, 0.3f, true, 1002 },
                                             WheelCase { "ShiftVerticalOnly", 0.0f, -0.5f, true, 1001 }),
                          [] (const ::testing::TestParamInfo<WheelCase>& p) { return std::string (p.param.name); });

TEST_F (ProgramNameTest, WheelThroughTheWindowSteps)
{
    juce::MouseWheelDetails down {};
    down.deltaY = -0.25f;
    // Sent through the peer at window (100, 30), inside the field, so JUCE's wheel routing has to
    // find the field. A downward step sends the same command as the direct Down case.
    window.peer().handleMouseWheel (juce::MouseInputSource::InputSourceType::mouse, { 100.0f, 30.0f },
                                    juce::Time::currentTimeMillis(), down);
    widgettest::pump (20);
    EXPECT_EQ (handler.commands, (Commands { { 1002, 0 } }));
}

TEST_F (ProgramNameTest, ReturnOpensTheBrowserAndOtherKeysPassOn)
{
    // Return reaches the field through the window only once the field holds keyboard focus.
    ASSERT_TRUE (focusOn (field));
    EXPECT_TRUE (window.key (juce::KeyPress (juce::KeyPress::returnKey)));
    EXPECT_EQ (handler.commands, (Commands { { 1019, 0 } }));

    // Other keys return false, so they pass on to the components above, and they send nothing.
    EXPECT_FALSE (field.keyPressed (juce::KeyPress ('a', {}, 'a')));
    EXPECT_FALSE (field.keyPressed (juce::KeyPress (juce::KeyPress::spaceKey)));
    EXPECT_EQ (handler.commands.size(), 1u);
}

TEST_F (ProgramNameTest, SettingTheSameNameRepaintsOnce)
{
    // Lets pending paints from setup finish, so the counter starts from rest.
    widgettest::pump (60);
    backdrop.paints = 0;
    // A new name repaints the field, and through its transparency the backdrop.
    field.setPresetName ("Bright Echo");
    widgettest::pump (80);
    EXPECT_EQ (field.getPresetName(), "Bright Echo");
    EXPECT_GE (backdrop.paints, 1);

    backdrop.paints = 0;
    // The same text again causes no repaint at all.
    field.setPresetName ("Bright Echo");
    widgettest::pump (80);
    EXPECT_EQ (backdrop.paints, 0);

    // Any change, even one extra character at the end, repaints.
    field.setPresetName ("Bright Echo*");
    widgettest::pump (80);
    EXPECT_GE (backdrop.paints, 1);
}

TEST_F (ProgramNameTest, DrawsAPillWithTheNameInThePlainOrHoverColour)
{
    // Wide letters give enough ink to count.
    field.setPresetName ("WWWW");
    auto image = snapshotField();
    const auto pill = juce::Colour (0xff30323d);

    // Corners stay clear of the rounded fill; the middle of the ends is inside it.
    EXPECT_EQ (image.getPixelAt (0, 0).getAlpha(), 0);
    EXPECT_EQ (image.getPixelAt (199, 27).getAlpha(), 0);
    EXPECT_EQ (image.getPixelAt (3, 14), pill);
    EXPECT_EQ (image.getPixelAt (196, 14), pill);

    const auto white = theme::colour (5);
    const auto hover = theme::colour (6); // the toolkit's palette makes it white as well
    // Field columns 60 to 140, the middle of the field, where a short name lands.
    const auto textArea = juce::Rectangle<int> (60, 0, 80, 28);
    EXPECT_GT (countNear (image, white, textArea, 8), 20);
    // No text colour in the left 55 columns: the name is not drawn against the left edge.
    EXPECT_EQ (countNear (image, white, { 0, 0, 55, 28 }, 8), 0);

    // Window (150, 30) is inside the field; moving there with no buttons hovers it.
    window.mouse ({ 150, 30 }, noButtons);
    widgettest::pump (20);
    ASSERT_TRUE (field.isHovered());
    image = snapshotField();
    EXPECT_GT (countNear (image, hover, textArea, 8), 20);
    EXPECT_EQ (countNear (image, hover, { 0, 0, 55, 28 }, 8), 0);

    // y 100 is below the field, which ends the hover.
    window.mouse ({ 150, 100 }, noButtons);
    widgettest::pump (20);
    EXPECT_FALSE (field.isHovered());
}

TEST_F (ProgramNameTest, LongNamesEndInAnEllipsisInsideThePill)
{
    field.setPresetName ("A very long preset name that cannot fit into the header field at all");
    const auto image = snapshotField();
    const auto white = theme::colour (5);
    // Ink across most of the width shows that the clipped name fills the field.
    EXPECT_GT (countNear (image, white, { 10, 0, 180, 28 }, 8), 50);
    // The 4 columns at each end stay free of text, so the name and its ellipsis stay inside the
    // pill.
    EXPECT_EQ (countNear (image, white, { 0, 0, 4, 28 }, 8), 0);
    EXPECT_EQ (countNear (image, white, { 196, 0, 4, 28 }, 8), 0);
}

TEST_F (ProgramNameTest, OnlyFocusByTabShowsTheUnderline)
{
    // The accent colour the underline uses; the checks below find it only on row 24.
    const auto accent = theme::colour (3);
    const auto underlineRow = juce::Rectangle<int> (0, 24, 200, 1);
    // The underline should span the name's width, measured in the field's own font.
    const auto textWidth = field.getFont().getStringWidthFloat (field.getPresetName());

    // Focus by mouse click.
    click ({ 100, 30 }, { 100, 30 });
    ASSERT_TRUE (field.hasKeyboardFocus (true));
    EXPECT_FALSE (field.isShowingKeyboardFocus());
    // Focus from a mouse click draws nothing in the accent colour anywhere.
    EXPECT_EQ (countNear (snapshotField(), accent, field.getLocalBounds(), 3), 0);

    ASSERT_TRUE (focusOn (before));
    // Shift+Tab from before moves focus back to the field, which is the path that counts as
    // keyboard focus.
    window.key (juce::KeyPress (juce::KeyPress::tabKey, juce::ModifierKeys::shiftModifier, 0));
    widgettest::pump (20);
    ASSERT_TRUE (field.hasKeyboardFocus (true));
    EXPECT_TRUE (field.isShowingKeyboardFocus());

    const auto image = snapshotField();
    const auto lit = countNear (image, accent, underlineRow, 3);
    // Accent pixels on row 24 number about the name's width, within 2.5 for anti-aliasing.
    EXPECT_NEAR (lit, textWidth, 2.5);
    // Every accent pixel in the field lies on that row.
    EXPECT_EQ (countNear (image, accent, field.getLocalBounds(), 3), lit);
    // Centred: as much room on each side.
    const auto lineArea = boundsNotOfColour (image.getClippedImage (underlineRow).convertedToFormat (juce::Image::ARGB),
                                             juce::Colour (0xff30323d));
    // The non-pill columns of row 24 leave equal gaps to both edges, within 2 pixels.
    EXPECT_NEAR (lineArea.getX(), 200 - lineArea.getRight(), 2);

    // A disabled field, and a field that lost the focus, draw no underline.
    field.setEnabled (false);
    // Disabled while it still has focus: no underline.
    EXPECT_EQ (countNear (snapshotField(), accent, field.getLocalBounds(), 3), 0);
    field.setEnabled (true);
    // Focus moved away: no underline either.
    ASSERT_TRUE (focusOn (before));
    EXPECT_EQ (countNear (snapshotField(), accent, field.getLocalBounds(), 3), 0);
}

TEST (ProgramNameWithProcessor, ShowsTheDocumentsNameAndSendsItsCommandsToTheCore)
{
    // The test owns the processor; core is the same object seen as a PluginCore.
    std::unique_ptr<juce::AudioProcessor> processor (createPluginFilter());
    auto* core = dynamic_cast<PluginCore*> (processor.get());
    ASSERT_NE (core, nullptr);

    ProgramNameComponent field (core);
    field.setBounds (0, 0, 200, 28);

    // What the editor frame writes into the field: the name, and "*" while the document is modified.
    const auto shown = [core] {
        auto text = core->getDocumentState().getAttributes().getName();
        return core->getModifiedFlag()->isModified() ? text + "*" : text;
    };

    core->getDocumentState().getAttributes().setName ("Slap Back");
    core->getModifiedFlag()->setModified (false);
    // Unmodified, so the name alone is shown.
    field.setPresetName (shown());
    EXPECT_EQ (field.getPresetName(), "Slap Back");

    core->getModifiedFlag()->setModified (true);
    field.setPresetName (shown());
    EXPECT_EQ (field.getPresetName(), "Slap Back*");

    // Without an open editor the core handles none of the field's commands; nothing else happens.
    field.mouseUp (mouseAt (field, { 10, 10 }, leftButton, { 10, 10 }));
    juce::MouseWheelDetails wheel {};
    wheel.deltaY = -1.0f;
    field.mouseWheelMove (mouseAt (field, { 10, 10 }, noButtons), wheel);
    EXPECT_TRUE (field.keyPressed (juce::KeyPress (juce::KeyPress::returnKey)));
    // The field's commands leave the document's name untouched.
    EXPECT_EQ (core->getDocumentState().getAttributes().getName(), "Slap Back");
    // The core refuses the browse command while no editor is open.
    EXPECT_FALSE (core->handleCommand (ProgramNameComponent::browsePresetsCommand, 0));
}
