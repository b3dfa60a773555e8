#include "tests/editor/product_editor/ProductEditorTestSupport.h"

#include "core/plugin/WrapperType.h"
#include "editor/meters/WexVUMeter.h"
#include "editor/text/TempoWidget.h"
#include "editor/widgets/WidgetFactory.h"
#include "standalone/StandaloneAppWindow.h"
#include "tests/toolkit/widgets/ServerBounds.h"

#include <memory>

// After JUCE: Xlib defines macros that JUCE's own names would meet.
#include <X11/Xlib.h>

using namespace producteditortest;

TEST (StandaloneEditor, TheProgramWindowShowsTheProductEditorAsItsContent)
{
    auto window = std::make_unique<StandaloneAppWindow> ("Pellin2", juce::Colours::silver);
    ASSERT_NE (window->getPluginCore(), nullptr);
    EXPECT_EQ (window->getPluginCore()->getWrapperNumber(), wrapper::standalone);

    auto* editor = dynamic_cast<UIEditor*> (window->getContentComponent());
    ASSERT_NE (editor, nullptr);
    EXPECT_EQ (window->getPluginCore()->getActiveEditor(), editor);
    EXPECT_EQ (editor->getWidth(), 862);
    EXPECT_EQ (editor->getHeight(), 645);
    // The program's footer carries the tempo field.
    EXPECT_NE (editor->getTempoWidget(), nullptr);
    EXPECT_NE (editor->getWidgetFactory().findWidget (20004), nullptr);

    window->setVisible (true);
    pump (100);
    window.reset();
    pump (50);
}

namespace
{
using widgettest::serverBounds;

/** The window manager's frame (title bar and borders) of the window; none before it is known. */
juce::BorderSize<int> frameOf (StandaloneAppWindow& window)
{
    if (auto* peer = window.getPeer())
        if (const auto frame = peer->getFrameSizeIfPresent())
            return *frame;

    return {};
}

/** The window with its frame around it. */
juce::Rectangle<int> outerBounds (StandaloneAppWindow& window)
{
    return frameOf (window).addedTo (window.getScreenBounds());
}

/** Waits until the window manager has carried out the window's moves and resizes and the window
    has taken in its answers. JUCE reads the window's geometry from the server on each answer: one
    still waiting when the window is resized again would give it the geometry before that resize,
    which the window and its content would take back. */
bool pumpUntilPlaced (StandaloneAppWindow& window)
{
    return settleGeometry (window, [] { return true; });
}
} // namespace

TEST (StandaloneEditor, AZoomKeepsTheWindowWithItsFrameInTheWorkAreaAndIsLimitedToWhatFits)
{
    auto window = std::make_unique<StandaloneAppWindow> ("Pellin2", juce::Colours::silver);
    auto* editor = dynamic_cast<UIEditor*> (window->getContentComponent());
    ASSERT_NE (editor, nullptr);
    editor->setUiScale (1.0);
    window->setVisible (true);
    auto* peer = window->getPeer();
    ASSERT_NE (peer, nullptr);
    // The frame is known once the window manager has framed the window.
    ASSERT_TRUE (pumpUntil ([&] { return static_cast<bool> (peer->getFrameSizeIfPresent()); }));

    const auto area = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay()->userArea;
    const auto frame = frameOf (*window);
    const std::unique_ptr<::Display, decltype (&XCloseDisplay)> display (XOpenDisplay (nullptr), &XCloseDisplay);
    ASSERT_NE (display, nullptr);

    struct Case
    {
        double scale;
        bool fits;
    };

    // From where the window sits at 100 % when centred on a 1280 x 1024 screen.
    const juce::Point<int> start (area.getX() + 209, area.getY() + 190);

    // 140 % crosses the screen's right and bottom edges from there but fits; 150 % (1293 wide)
    // is wider than the screen itself.
    for (const auto& c : { Case { 1.4, true }, Case { 1.5, false }, Case { 2.0, false }, Case { 4.0, false } })
    {
        SCOPED_TRACE (c.scale);
        editor->setUiScale (1.0);
        ASSERT_TRUE (pumpUntilPlaced (*window));
        window->setTopLeftPosition (start);
        ASSERT_TRUE (pumpUntilPlaced (*window)) << serverBounds (display.get(), *window).toString();
        ASSERT_EQ (window->getScreenPosition(), start);

        const auto wanted = juce::Rectangle<int> (static_cast<int> (862 * c.scale), static_cast<int> (645 * c.scale));
        ASSERT_FALSE (area.contains (frame.addedTo (wanted.withPosition (start))));

        editor->setUiScale (c.scale);
        // Once the window manager has answered every request, the window sits in the work area.
        EXPECT_TRUE (settleGeometry (*window, [&] { return area.contains (outerBounds (*window)); }))
            << outerBounds (*window).toString() << " in " << area.toString();
        EXPECT_EQ (window->getContentComponent(), editor);

        if (c.fits)
        {
            // The editor takes its scale from its whole width.
            EXPECT_NEAR (editor->getUiScale(), c.scale, 1.0 / 862);
            EXPECT_EQ (editor->getWidth(), wanted.getWidth());
        }
        else
        {
            // As large as fits: the window fills the work area's width or height.
            const auto outer = outerBounds (*window);
            EXPECT_LT (editor->getUiScale(), c.scale);
            EXPECT_TRUE (outer.getWidth() >= area.getWidth() - 2 || outer.getHeight() >= area.getHeight() - 2)
                << outer.toString() << " in " << area.toString();
            EXPECT_NEAR (editor->getUiScale(), editor->getWidth() / 862.0, 1e-9);
        }
    }

    // Later windows of this run start at the default size.
    editor->setUiScale (1.0);
    window.reset();
    pump (50);
}
