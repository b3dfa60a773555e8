#include "editor/commands/UndoRedoButton.h"
#include "core/plugin/PluginCore.h"
#include "core/undo/ParamChangeAction.h"
#include "core/undo/UndoHistory.h"
#include "tests/editor/commands/CommandTestSupport.h"
#include "tests/toolkit/GuiTestSupport.h"

#include <gtest/gtest.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include <algorithm>
#include <memory>

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter();

using namespace commandtest;
using widgettest::leftButton;
using widgettest::noButtons;

namespace
{
/** Counts its paints, to see the button repaint only when its picture changes. */
struct CountingUndoRedoButton : UndoRedoButton
{
    using UndoRedoButton::UndoRedoButton;

    void paint (juce::Graphics& g) override
    {
        ++paints;
        UndoRedoButton::paint (g);
    }

    int paints = 0;
};

/** What the button shows, read from the opaque and translucent pixels of its snapshot. */
struct Picture
{
    int normal = 0;
    int over = 0;
    int translucent = 0;
};

Picture readPicture (juce::Component& c)
{
    const auto image = widgettest::snapshot (c);
    Picture picture;

    for (int y = 0; y < image.getHeight(); ++y)
    {
        for (int x = 0; x < image.getWidth(); ++x)
        {
            const auto p = image.getPixelAt (x, y);

            if (p.getAlpha() == 0xff && isNear (p, juce::Colour (UndoRedoButton::normalColour)))
                ++picture.normal;
            else if (p.getAlpha() == 0xff && isNear (p, juce::Colour (UndoRedoButton::overColour)))
                ++picture.over;
            else if (p.getAlpha() >= 0x3c && p.getAlpha() <= 0x44 &&
                     isNear (p.withAlpha (juce::uint8 (0xff)), juce::Colour (0xffd8d8d8), 10))
                ++picture.translucent;
        }
    }

    return picture;
}

bool showsAvailable (juce::Component& c)
{
    const auto p = readPicture (c);
    // A few anti-aliased edge pixels of the opaque icon may look like the translucent one.
    return p.normal + p.over > 20 && p.translucent * 10 < p.normal + p.over;
}

bool showsUnavailable (juce::Component& c)
{
    const auto p = readPicture (c);
    return p.translucent > 20 && p.normal == 0 && p.over == 0;
}

/** A real processor, an undo and a redo button made through the factory in a shown window. */
struct UndoRedoButtonTest : ::testing::Test
{
    UndoRedoButtonTest()
    {
        core.getUndoHistory()->clear();
        undoButton = createAs<UndoRedoButton> (fixture.factory, &window, UndoRedoButton::typeId, 1025, 10, 10);
        redoButton = createAs<UndoRedoButton> (fixture.factory, &window, UndoRedoButton::typeId, 1026, 40, 10);
        ownedUndo.reset (undoButton);
        ownedRedo.reset (redoButton);

        if (redoButton != nullptr)
            redoButton->setRedo (true);

        for (auto* button : { undoButton, redoButton })
            if (button != nullptr)
            {
                button->setSize (24, 24);
                button->setInsets (2, 2, 2, 2);
            }

        parameter = findContinuousParameter();
    }

    int findContinuousParameter()
    {
        for (int i = 0; i < core.getNumParameters(); ++i)
            if (core.getNumSteps (i) > 1000 && ! core.isLocked (i))
                return i;

        return -1;
    }

    /** One undoable edit of the parameter through the core's action handler. */
    void edit()
    {
        const auto before = core.getValue (parameter);
        const auto after = before > 0.5f ? before - 0.3f : before + 0.3f;
        ASSERT_TRUE (core.performAction (makeParamChangeAction (core, parameter, before, after), false));
    }

    void frame()
    {
        fixture.frames.callListeners();
        widgettest::pump (40);
    }

    std::unique_ptr<juce::AudioProcessor> processor { createPluginFilter() };
    PluginCore& core { dynamic_cast<PluginCore&> (*processor) };
    CountingUndo undo { core };
    FactoryFixture fixture { undo };
    widgettest::TestWindow window { 200, 100 };
    UndoRedoButton* undoButton = nullptr;
    UndoRedoButton* redoButton = nullptr;
    std::unique_ptr<Widget> ownedUndo;
    std::unique_ptr<Widget> ownedRedo;
    int parameter = -1;
};
} // namespace

TEST_F (UndoRedoButtonTest, MadeByTheBoundMakerAsFrameListeners)
{
    ASSERT_NE (undoButton, nullptr);
    ASSERT_NE (redoButton, nullptr);
    EXPECT_EQ (fixture.factory.findWidget (1025), undoButton);
    EXPECT_EQ (fixture.factory.findWidget (1026), redoButton);
    EXPECT_EQ (undoButton->getUICommandHandler(), &fixture.commands);
    EXPECT_TRUE (undoButton->getCachedComponentImage() == nullptr) << "not buffered";
    EXPECT_FALSE (undoButton->isRedoButton());
    EXPECT_TRUE (redoButton->isRedoButton());

    const auto& listeners = fixture.frames.getListeners();
    EXPECT_EQ (std::count (listeners.begin(), listeners.end(), undoButton), 1);
    EXPECT_EQ (std::count (listeners.begin(), listeners.end(), redoButton), 1);

    const PerFrame::Listener* redoListener = redoButton;
    ownedRedo.reset();
    EXPECT_EQ (std::count (listeners.begin(), listeners.end(), redoListener), 0);
    EXPECT_EQ (fixture.factory.findWidget (1026), nullptr);
    // A frame after the button went must not reach it.
    fixture.frames.callListeners();
}

TEST_F (UndoRedoButtonTest, PicturesFollowTheUndoHistoryWithinOneFrame)
{
    ASSERT_NE (undoButton, nullptr);
    ASSERT_NE (redoButton, nullptr);
    ASSERT_GE (parameter, 0);
    frame();
    EXPECT_FALSE (undoButton->isAvailable());
    EXPECT_TRUE (showsUnavailable (*undoButton));
    EXPECT_TRUE (showsUnavailable (*redoButton));

    edit();
    frame();
    EXPECT_TRUE (undoButton->isAvailable());
    EXPECT_TRUE (showsAvailable (*undoButton));
    EXPECT_TRUE (showsUnavailable (*redoButton));

    // The last undo, clicked: the undo button turns translucent, the redo button normal.
    const auto edited = core.getValue (parameter);
    window.mouse ({ 22, 22 }, noButtons);
    window.mouse ({ 22, 22 }, leftButton);
    window.mouse ({ 22, 22 }, noButtons);
    EXPECT_EQ (undo.undos, 1);
    EXPECT_NE (core.getValue (parameter), edited);
    EXPECT_TRUE (fixture.commands.received.empty()) << "undo goes to the undo handler, not as a command";
    frame();
    EXPECT_FALSE (undoButton->isAvailable());
    EXPECT_TRUE (redoButton->isAvailable());
    EXPECT_TRUE (showsUnavailable (*undoButton));
    EXPECT_TRUE (showsAvailable (*redoButton));

    // Hovering the available redo button shows its over picture.
    window.mouse ({ 52, 22 }, noButtons);
    EXPECT_TRUE (redoButton->isOver());
    const auto hovered = readPicture (*redoButton);
    EXPECT_GT (hovered.over, 20);
    EXPECT_EQ (hovered.normal, 0);

    // Redo by another path (a shortcut would call the core): the buttons follow at the next frame.
    core.redo();
    EXPECT_FLOAT_EQ (core.getValue (parameter), edited);
    frame();
    EXPECT_TRUE (showsAvailable (*undoButton));
    EXPECT_TRUE (showsUnavailable (*redoButton));
}

TEST_F (UndoRedoButtonTest, ClicksReachTheHandlerEvenWhenNothingIsAvailable)
{
    ASSERT_NE (undoButton, nullptr);
    ASSERT_NE (redoButton, nullptr);
    ASSERT_GE (parameter, 0);
    edit();
    frame();
    const auto value = core.getValue (parameter);

    // Nothing to redo: the redo click still calls the handler, which changes nothing.
    window.mouse ({ 52, 22 }, noButtons);
    window.mouse ({ 52, 22 }, leftButton);
    window.mouse ({ 52, 22 }, noButtons);
    EXPECT_EQ (undo.redos, 1);
    EXPECT_EQ (undo.undos, 0);
    EXPECT_FLOAT_EQ (core.getValue (parameter), value);
    EXPECT_TRUE (core.canUndo());

    // Return on the focused redo button does the same.
    ASSERT_TRUE (widgettest::focusOn (*redoButton));
    EXPECT_TRUE (window.key (juce::KeyPress (juce::KeyPress::returnKey)));
    EXPECT_EQ (undo.redos, 2);

    // Undo twice with one step in the history: the second one changes nothing.
    undoButton->invoke();
    const auto undone = core.getValue (parameter);
    undoButton->invoke();
    EXPECT_EQ (undo.undos, 2);
    EXPECT_FLOAT_EQ (core.getValue (parameter), undone);
    EXPECT_NE (undone, value);
}

TEST_F (UndoRedoButtonTest, RepaintsOnlyWhenTheAvailabilityChanges)
{
    ASSERT_GE (parameter, 0);
    auto* counted = new CountingUndoRedoButton (fixture.frames, undo);
    std::unique_ptr<Widget> ownedCounted (counted);
    fixture.factory.addWidget (&window, counted, fixture.factory.nextWidgetId(), {}, 80, 10, true);
    counted->setSize (24, 24);

    // The button's own repaint requests, apart from the passes that repaint the whole window
    // when windows of other programs cover and expose it: each request invalidates the button's
    // cached image, which a pass over the window only paints.
    struct RepaintRequests : juce::CachedComponentImage
    {
        explicit RepaintRequests (juce::Component& c) : owner (c) {}
        void paint (juce::Graphics& g) override { owner.paintEntireComponent (g, false); }
        bool invalidateAll() override { return ++requests > 0; }
        bool invalidate (const juce::Rectangle<int>&) override { return ++requests > 0; }
        void releaseResources() override {}
        juce::Component& owner;
        int requests = 0;
    };
    auto* requests = new RepaintRequests (*counted);
    counted->setCachedComponentImage (requests);

    ASSERT_TRUE (pumpUntil ([&] { return counted->paints > 0; }));
    widgettest::pump (200);

    auto repaintRequestsOverFrames = [&] (int frames) {
        const auto before = requests->requests;

        for (int i = 0; i < frames; ++i)
            frame();

        widgettest::pump (100);
        return requests->requests - before;
    };

    EXPECT_EQ (repaintRequestsOverFrames (6), 0);

    edit();
    const auto before = counted->paints;
    const auto requestsBefore = requests->requests;
    frame();
    EXPECT_TRUE (pumpUntil ([&] { return counted->paints > before; }));
    EXPECT_GT (requests->requests, requestsBefore) << "the change was asked for as a repaint";
    EXPECT_TRUE (counted->isDrawnAvailable());
    EXPECT_EQ (repaintRequestsOverFrames (6), 0);

    // A further edit keeps undo available: still no repaint.
    edit();
    EXPECT_EQ (repaintRequestsOverFrames (3), 0);

    core.getUndoHistory()->clear();
    const auto beforeClear = counted->paints;
    frame();
    EXPECT_TRUE (pumpUntil ([&] { return counted->paints > beforeClear; }));
    EXPECT_FALSE (counted->isDrawnAvailable());
    EXPECT_EQ (repaintRequestsOverFrames (6), 0);
}
