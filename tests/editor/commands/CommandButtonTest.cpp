/*
 * Tests the command buttons that WidgetFactory makes: SvgCommandButton and the partset open and
 * save buttons. The fixture creates one button at (10, 10) in a 200 by 100 test window, owns it
 * and sizes it. click and moveTo add that same offset to button coordinates and send window mouse
 * events. Each command a button sends is kept in fixture.commands as an (id, argument) pair, which
 * the tests compare. The cases cover factory registration and handler binding, releases inside the
 * inset content area, the picture for each state, pen and second-pointer input, the Return and Tab
 * keys, the partset kind and a button without a handler.
 */
#include "editor/commands/PartsetOpen.h"
#include "editor/commands/PartsetSave.h"
#include "editor/commands/SvgCommandButton.h"
#include "tests/editor/commands/CommandTestSupport.h"
#include "tests/toolkit/GuiTestSupport.h"
#include "toolkit/theme/Theme.h"

#include <gtest/gtest.h>

#include <memory>
#include <utility>
#include <vector>

using namespace commandtest;
using widgettest::leftButton;
using widgettest::noButtons;

namespace
{
// Three distinct colours, so a sampled pixel tells which of the three pictures was drawn.
const juce::Colour normalColour (0xffff0000);
const juce::Colour downColour (0xff0000ff);
const juce::Colour overColour (0xff00ff00);

/** A window with one command button of the given type made through the factory at (10, 10). */
struct CommandButtonTest : ::testing::Test
{
    // Returns null when the factory's widget is not a T. createAs has already failed the test by
    // then, and callers stop on ASSERT_NE.
    template <typename T>
    T* make (int typeId, int widgetId, int width = 30, int height = 20)
    {
        auto* button = createAs<T> (fixture.factory, &window, typeId, widgetId, 10, 10);

        if (button == nullptr)
            return nullptr;

        // owned takes the new button, which deletes any button that an earlier make call left.
        owned.reset (button);
        button->setSize (width, height);
        return button;
    }

    /** Plays a press at one place and a release at another, in the button's coordinates. */
    void click (juce::Point<int> press, juce::Point<int> release)
    {
        // Must match the position make passes to createAs, or presses would land beside the
        // button.
        const juce::Point<int> origin (10, 10);
        // Hover at the press point first, then press, drag to the release point with the button
        // held, and let go there.
        window.mouse (origin + press, noButtons);
        window.mouse (origin + press, leftButton);
        window.mouse (origin + release, leftButton);
        window.mouse (origin + release, noButtons);
    }

    /** Moves the mouse without a button to a place in the button's coordinates. */
    void moveTo (juce::Point<int> position) { window.mouse (juce::Point<int> (10, 10) + position, noButtons); }

    // Fields are destroyed in reverse order. The owned button therefore goes before the window it
    // sits in, and undo outlives the fixture that holds a reference to it.
    widgetdoubles::Undo undo;
    FactoryFixture fixture { undo };
    widgettest::TestWindow window { 200, 100 };
    std::unique_ptr<Widget> owned;
};

juce::Colour centreOf (juce::Component& c)
{
    // The centre pixel of a snapshot shows which picture the button is drawing.
    return widgettest::snapshot (c).getPixelAt (c.getWidth() / 2, c.getHeight() / 2);
}
} // namespace

TEST_F (CommandButtonTest, FactoryMakesEachTypeWithItsCommandHandler)
{
    // The frame's types: plain makers but for the undo and redo button, which needs services.
    for (const int plain : { 3, 11, 12, 23 })
    {
        EXPECT_TRUE (fixture.types.hasPlainMaker (plain)) << plain;
        EXPECT_FALSE (fixture.types.hasBoundMaker (plain)) << plain;
    }

    EXPECT_TRUE (fixture.types.hasBoundMaker (13));
    EXPECT_FALSE (fixture.types.hasPlainMaker (13));

    struct Case
    {
        int type;
        bool svg;
    };

    // As the casts check, type 3 builds an SvgCommandButton, 11 a PartsetOpen and 12 a
    // PartsetSave.
    for (const auto& c : { Case { 3, true }, Case { 11, false }, Case { 12, false } })
    {
        SCOPED_TRACE (c.type);
        auto made = fixture.types.construct (c.type);
        ASSERT_NE (made, nullptr);
        EXPECT_EQ (dynamic_cast<SvgCommandButton*> (made.get()) != nullptr, c.svg);
        EXPECT_EQ (dynamic_cast<PartsetOpen*> (made.get()) != nullptr, c.type == 11);
        EXPECT_EQ (dynamic_cast<PartsetSave*> (made.get()) != nullptr, c.type == 12);

        auto* button = dynamic_cast<CommandButtonBase*> (made.get());
        ASSERT_NE (button, nullptr);
        EXPECT_TRUE (button->getWantsKeyboardFocus());
        EXPECT_TRUE (button->getCachedComponentImage() != nullptr) << "buffered to an image";

        // The command handler is expected to be set by addWidget, so the handler check comes after
        // this call.
        fixture.factory.addWidget (nullptr, button, fixture.factory.nextWidgetId(), {}, 0, 0, true);
        EXPECT_EQ (button->getUICommandHandler(), &fixture.commands);
    }
}

TEST_F (CommandButtonTest, ReleaseCountsOnlyInsideTheContentRectangle)
{
    auto* button = make<SvgCommandButton> (SvgCommandButton::typeId, 1001);
    ASSERT_NE (button, nullptr);
    button->setInsets (5, 3, 5, 3);
    // With insets 5, 3, 5, 3 (top, right, bottom, left) on a 30 by 20 button, the content is x 3,
    // y 5, width 30 - 3 - 3 = 24 and height 20 - 5 - 5 = 10.
    EXPECT_EQ (button->getContentBounds(), juce::Rectangle<int> (3, 5, 24, 10));

    struct Case
    {
        juce::Point<int> release;
        bool sends;
    };
    // Every press is at the centre. The releases probe each edge of the content: the last column
    // inside is 26 and the last row inside is 14. Each edge is also tried one step outside, plus a
    // point far off the button.
    const Case cases[] = { { { 3, 10 }, true },   { { 26, 10 }, true },  { { 2, 10 }, false },
                           { { 27, 10 }, false }, { { 15, 5 }, true },   { { 15, 14 }, true },
                           { { 15, 4 }, false },  { { 15, 15 }, false }, { { 60, 10 }, false } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.release.toString());
        fixture.commands.received.clear();
        click ({ 15, 10 }, c.release);

        const std::vector<std::pair<int, int>> expected =
            c.sends ? std::vector<std::pair<int, int>> { { 1001, 0 } } : std::vector<std::pair<int, int>> {};
        EXPECT_EQ (fixture.commands.received, expected);
        // Whether or not a command was sent, each release leaves the button up and holding no
        // input source, shown as -1.
        EXPECT_FALSE (button->isDown());
        EXPECT_EQ (button->getHeldSource(), -1);
    }
}

TEST_F (CommandButtonTest, InsetsAreLimitedToWhatRemains)
{
    auto* button = make<SvgCommandButton> (SvgCommandButton::typeId, 1002, 30, 20);
    ASSERT_NE (button, nullptr);

    struct Case
    {
        int top, right, bottom, left;
        juce::Rectangle<int> content;
    };
    // Left and top insets are applied first, and the opposite inset is cut to what remains. For
    // example, right 40 after left 5 leaves width 0 at x 5, and top 30 is cut to the height of 20.
    // Negative insets count as 0.
    const Case cases[] = {
        { 0, 0, 0, 0, { 0, 0, 30, 20 } },     { 2, 2, 2, 2, { 2, 2, 26, 16 } },   { 0, 10, 0, 25, { 25, 0, 0, 20 } },
        { 0, 40, 0, 5, { 5, 0, 0, 20 } },     { 15, 0, 15, 0, { 0, 15, 30, 0 } }, { 30, 0, 1, 0, { 0, 20, 30, 0 } },
        { -4, -1, -4, -1, { 0, 0, 30, 20 } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.content.toString());
        button->setInsets (c.top, c.right, c.bottom, c.left);
        EXPECT_EQ (button->getContentBounds(), c.content);
    }

    // With no content left nothing can be released inside it.
    button->setInsets (0, 40, 0, 5);
    click ({ 15, 10 }, { 15, 10 });
    EXPECT_TRUE (fixture.commands.received.empty());
}

TEST_F (CommandButtonTest, PicturesFollowHoverAndPress)
{
    auto* button = make<SvgCommandButton> (SvgCommandButton::typeId, 1001);
    ASSERT_NE (button, nullptr);
    button->setInsets (5, 3, 5, 3);
    button->setDrawables (solid (normalColour), solid (downColour), solid (overColour));

    // At (100, 50) the pointer is outside the 30 by 20 button, so nothing hovers.
    moveTo ({ 100, 50 });
    EXPECT_EQ (centreOf (*button), normalColour);
    // The insets stay clear.
    const auto clear = widgettest::snapshot (*button);
    // Points in the left and top insets stay transparent, while the content corners (3, 5) and
    // (26, 14) show the normal picture.
    EXPECT_EQ (clear.getPixelAt (1, 10).getAlpha(), 0);
    EXPECT_EQ (clear.getPixelAt (15, 2).getAlpha(), 0);
    EXPECT_EQ (clear.getPixelAt (3, 5), normalColour);
    EXPECT_EQ (clear.getPixelAt (26, 14), normalColour);

    moveTo ({ 15, 10 });
    EXPECT_TRUE (button->isOver());
    EXPECT_EQ (centreOf (*button), overColour);

    // Window point (25, 20) is the button's centre (15, 10), pressed with the left button.
    window.mouse ({ 25, 20 }, leftButton);
    EXPECT_TRUE (button->isDown());
    // Pressing clears the hover state, so the down picture is shown rather than the hover one.
    EXPECT_FALSE (button->isOver());
    EXPECT_EQ (centreOf (*button), downColour);

    // Out and back in while pressed, released outside: nothing sent, and no hover picture until the
    // mouse comes back.
    window.mouse ({ 150, 20 }, leftButton);
    window.mouse ({ 25, 20 }, leftButton);
    window.mouse ({ 150, 20 }, leftButton);
    window.mouse ({ 150, 20 }, noButtons);
    EXPECT_TRUE (fixture.commands.received.empty());
    EXPECT_FALSE (button->isDown());
    EXPECT_FALSE (button->isOver());
    EXPECT_EQ (centreOf (*button), normalColour);

    moveTo ({ 15, 10 });
    EXPECT_TRUE (button->isOver());
    EXPECT_EQ (centreOf (*button), overColour);

    // Missing pictures fall back to the normal one; without any nothing is drawn.
    button->setDrawables (solid (normalColour), nullptr, nullptr);
    EXPECT_EQ (centreOf (*button), normalColour);
    // With no down picture, the pressed button still shows the normal one; the release inside then
    // sends this test's only command.
    window.mouse ({ 25, 20 }, leftButton);
    EXPECT_EQ (centreOf (*button), normalColour);
    window.mouse ({ 25, 20 }, noButtons);
    EXPECT_EQ (fixture.commands.received.size(), 1u);

    button->setDrawables (nullptr, nullptr, nullptr);
    EXPECT_EQ (widgettest::countOpaquePixels (widgettest::snapshot (*button)), 0);
}

TEST_F (CommandButtonTest, PenHoversAndASecondPointerIsIgnored)
{
    auto* button = make<SvgCommandButton> (SvgCommandButton::typeId, 1002);
    ASSERT_NE (button, nullptr);

    // Sends events through the window's peer with the pen source type, so the button sees a pen
    // rather than the mouse.
    auto pen = [this] (juce::Point<int> position, juce::ModifierKeys mods) {
        window.peer().handleMouseEvent (juce::MouseInputSource::InputSourceType::pen, position.toFloat(), mods,
                                        juce::MouseInputSource::defaultPressure,
                                        juce::MouseInputSource::defaultOrientation, juce::Time::currentTimeMillis());
    };

    // A pen hovers like the mouse and clicks like it.
    pen ({ 150, 20 }, noButtons);
    pen ({ 25, 20 }, noButtons);
    EXPECT_TRUE (button->isOver());
    pen ({ 25, 20 }, leftButton);
    EXPECT_TRUE (button->isDown());
    EXPECT_FALSE (button->isOver());
    pen ({ 25, 20 }, noButtons);
    ASSERT_EQ (fixture.commands.received.size(), 1u);
    pen ({ 150, 20 }, noButtons);
    EXPECT_FALSE (button->isOver());

    // The mouse holds the button; another pointer pressing and releasing meanwhile changes nothing.
    moveTo ({ 15, 10 });
    window.mouse ({ 25, 20 }, leftButton);
    const auto mouseSource = button->getHeldSource();
    ASSERT_NE (mouseSource, -1);
    // Any index other than the mouse's serves as a second pointer; handlePress and handleRelease
    // are called directly to play it.
    const auto otherSource = mouseSource + 1;
    button->handlePress (otherSource);
    button->handleRelease (otherSource, { 15.0f, 10.0f });
    // The second pointer's press and release leave the mouse's hold and the down state as they
    // were, and send nothing.
    EXPECT_EQ (button->getHeldSource(), mouseSource);
    EXPECT_TRUE (button->isDown());
    EXPECT_EQ (fixture.commands.received.size(), 1u);

    window.mouse ({ 25, 20 }, noButtons);
    // The holder's own release sends the command and frees the hold.
    EXPECT_EQ (fixture.commands.received.size(), 2u);
    EXPECT_EQ (button->getHeldSource(), -1);

    // A release nobody pressed for is ignored too.
    button->handleRelease (mouseSource, { 15.0f, 10.0f });
    EXPECT_EQ (fixture.commands.received.size(), 2u);
}

TEST_F (CommandButtonTest, ReturnKeyInvokesOnlyAnEnabledButton)
{
    auto* button = make<SvgCommandButton> (SvgCommandButton::typeId, 1001);
    ASSERT_NE (button, nullptr);
    ASSERT_TRUE (widgettest::focusOn (*button));

    // Return reaches the focused button through the window and sends one command with argument 0.
    EXPECT_TRUE (window.key (juce::KeyPress (juce::KeyPress::returnKey)));
    EXPECT_EQ (fixture.commands.received, (std::vector<std::pair<int, int>> { { 1001, 0 } }));

    // Space and letter keys are not used and send nothing.
    EXPECT_FALSE (button->keyPressed (juce::KeyPress (juce::KeyPress::spaceKey)));
    EXPECT_FALSE (button->keyPressed (juce::KeyPress ('a')));
    EXPECT_EQ (fixture.commands.received.size(), 1u);

    button->setEnabled (false);
    EXPECT_FALSE (button->keyPressed (juce::KeyPress (juce::KeyPress::returnKey)));
    EXPECT_EQ (fixture.commands.received.size(), 1u);
}

TEST_F (CommandButtonTest, TabFocusIsHighlightedOnTheSvgButtonOnly)
{
    auto* first = make<SvgCommandButton> (SvgCommandButton::typeId, 1001);
    ASSERT_NE (first, nullptr);
    // Three buttons at x 10, 50 and 90, each 30 wide, so none overlaps another.
    auto* second = createAs<SvgCommandButton> (fixture.factory, &window, SvgCommandButton::typeId, 1002, 50, 10);
    ASSERT_NE (second, nullptr);
    // Owned here because owned already holds the first button.
    std::unique_ptr<Widget> ownedSecond (second);
    second->setSize (30, 20);
    auto* partset = createAs<PartsetOpen> (fixture.factory, &window, PartsetOpen::typeId, 30000, 90, 10);
    ASSERT_NE (partset, nullptr);
    std::unique_ptr<Widget> ownedPartset (partset);
    partset->setSize (30, 20);

    const auto accent = theme::colour (2);

    // Focus given directly shows no highlight.
    ASSERT_TRUE (widgettest::focusOn (*first));
    EXPECT_FALSE (first->isShowingFocus());
    // Corner pixel (1, 1) would carry the highlight if it were drawn.
    EXPECT_NE (widgettest::snapshot (*first).getPixelAt (1, 1), accent);

    // The Tab key moves the focus on, and the button shows it over its whole area.
    window.key (juce::KeyPress (juce::KeyPress::tabKey));
    ASSERT_TRUE (second->hasKeyboardFocus (true));
    EXPECT_TRUE (second->isShowingFocus());
    const auto shown = widgettest::snapshot (*second);
    // 30 * 20 = 600, so every pixel of the button is in the accent colour.
    EXPECT_EQ (countPixels (shown, accent, shown.getBounds()), 30 * 20);

    // Disabled, it shows none.
    second->setEnabled (false);
    EXPECT_EQ (countPixels (widgettest::snapshot (*second), accent, shown.getBounds()), 0);
    second->setEnabled (true);

    // The partset buttons never show it.
    ASSERT_TRUE (widgettest::focusOn (*second));
    window.key (juce::KeyPress (juce::KeyPress::tabKey));
    ASSERT_TRUE (partset->hasKeyboardFocus (true));
    EXPECT_TRUE (partset->isShowingFocus());
    // The partset button has the focus and reports showing it, yet draws no accent pixel.
    EXPECT_EQ (countPixels (widgettest::snapshot (*partset), accent, { 0, 0, 30, 20 }), 0);
}

TEST_F (CommandButtonTest, PartsetButtonsSendTheirCommandWithTheirKind)
{
    struct Case
    {
        int type;
        int command;
    };

    for (const auto& c : { Case { PartsetOpen::typeId, 1023 }, Case { PartsetSave::typeId, 1024 } })
    {
        SCOPED_TRACE (c.type);
        fixture.commands.received.clear();
        auto* button = make<PartsetButton> (c.type, fixture.factory.nextWidgetId());
        ASSERT_NE (button, nullptr);
        // The kind starts at 0 and goes out as the command's argument.
        EXPECT_EQ (button->getKind(), 0);

        click ({ 15, 10 }, { 15, 10 });
        button->setKind (2);
        click ({ 15, 10 }, { 15, 10 });
        EXPECT_TRUE (button->keyPressed (juce::KeyPress (juce::KeyPress::returnKey)));

        // One click with kind 0, then a click and a Return key with kind 2, each sending the
        // type's own command.
        const std::vector<std::pair<int, int>> expected { { c.command, 0 }, { c.command, 2 }, { c.command, 2 } };
        EXPECT_EQ (fixture.commands.received, expected);

        // Copied and moved pictures are drawn alike.
        const auto normal = solid (normalColour);
        button->setDrawables (normal, solid (downColour), solid (overColour));
        // The button keeps the very picture passed in; the comparison is of shared pointers.
        EXPECT_EQ (button->getDrawables().normal, normal);
        moveTo ({ 100, 50 });
        EXPECT_EQ (centreOf (*button), normalColour);
        moveTo ({ 15, 10 });
        EXPECT_EQ (centreOf (*button), overColour);
        window.mouse ({ 25, 20 }, leftButton);
        EXPECT_EQ (centreOf (*button), downColour);
        // Dragged out and released outside, so the count stays at 3.
        window.mouse ({ 150, 20 }, leftButton);
        window.mouse ({ 150, 20 }, noButtons);
        EXPECT_EQ (fixture.commands.received.size(), 3u);
        // Deletes this case's button, so the next one is made in an empty window.
        owned.reset();
    }
}

TEST_F (CommandButtonTest, ButtonWithoutHandlerClicksSafely)
{
    // Made directly rather than through the factory, so it has no command handler.
    SvgCommandButton loose;
    loose.setSize (30, 20);
    window.addAndMakeVisible (loose);
    loose.setTopLeftPosition (10, 10);
    click ({ 15, 10 }, { 15, 10 });
    EXPECT_FALSE (loose.isDown());
    // Return is still reported as used, although there is no handler to send to.
    EXPECT_TRUE (loose.keyPressed (juce::KeyPress (juce::KeyPress::returnKey)));
    EXPECT_TRUE (fixture.commands.received.empty());
}
