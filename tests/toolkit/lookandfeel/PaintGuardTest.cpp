/*
 * Checks the canPaint guard, and checks that the look-and-feel's drawing methods draw nothing when
 * given a degenerate size or transform. canPaint is tested directly on a Graphics. Then two tables
 * of scenes, each a named lambda that draws one item through WexLookAndFeel, are rendered into
 * 40×40 images at zero, negative, NaN and infinite sizes and at zero, NaN and infinite scales, and
 * must stay uniformly green. A final pass at size 30 confirms the scenes do draw, so a blank
 * result comes from the guard rather than from a scene that never draws.
 */
#include "toolkit/lookandfeel/PaintGuard.h"
#include "tests/toolkit/GuiTestSupport.h"
#include "toolkit/lookandfeel/WexLookAndFeel.h"

#include <juce_gui_extra/juce_gui_extra.h>

#include <limits>

namespace
{
const juce::Colour green (0xff00ff00);
// The non-finite values fed in as sizes, positions and scales.
constexpr float notANumber = std::numeric_limits<float>::quiet_NaN();
constexpr float infinity = std::numeric_limits<float>::infinity();

// One named drawing case; scenes that draw at a fixed place or at a component's own size ignore
// the size argument.
struct Scene
{
    const char* name;
    std::function<void (WexLookAndFeel&, juce::Graphics&, float size)> draw;
};

// Everything the look-and-feel draws from a size it is given, in one table.
std::vector<Scene> scenes()
{
    // Methods that take int get 0 for NaN or infinity, because casting a non-finite float to int
    // is undefined; finite values are truncated, so −4.0f stays −4 and 30.0f becomes 30.
    auto i = [] (float v) { return std::isfinite (v) ? static_cast<int> (v) : 0; };

    return {
        { "tick box",
          [] (WexLookAndFeel& lf, juce::Graphics& g, float s) {
              juce::Component c;
              lf.drawTickBox (g, c, 0.0f, 0.0f, s, s, true, true, false, false);
          } },
        { "tick box at a broken place",
          [] (WexLookAndFeel& lf, juce::Graphics& g, float) {
              juce::Component c;
              // A valid 10×10 size at a NaN x and an infinite y, so this scene must draw nothing
              // at any size, which is why OrdinarySizesDoDraw skips it.
              lf.drawTickBox (g, c, notANumber, infinity, 10.0f, 10.0f, true, true, false, false);
          } },
        { "menu background",
          [i] (WexLookAndFeel& lf, juce::Graphics& g, float s) { lf.drawPopupMenuBackground (g, i (s), i (s)); } },
        { "menu item",
          [i] (WexLookAndFeel& lf, juce::Graphics& g, float s) {
              lf.drawPopupMenuItem (g, { 0, 0, i (s), i (s) }, false, true, true, true, true, "Item", "Ctrl+A", nullptr,
                                    nullptr);
          } },
        { "menu header",
          [i] (WexLookAndFeel& lf, juce::Graphics& g, float s) {
              lf.drawPopupMenuSectionHeader (g, { 0, 0, i (s), i (s) }, "Head");
          } },
        { "scroll bar",
          [i] (WexLookAndFeel& lf, juce::Graphics& g, float s) {
              juce::ScrollBar bar (true);
              lf.drawScrollbar (g, bar, 0, 0, i (s), i (s), true, 0, 10, true, true);
          } },
        { "tree triangle",
          [] (WexLookAndFeel& lf, juce::Graphics& g, float s) {
              lf.drawTreeviewPlusMinusBox (g, { 0.0f, 0.0f, s, s }, juce::Colours::red, true, false);
          } },
        { "tooltip",
          [i] (WexLookAndFeel& lf, juce::Graphics& g, float s) { lf.drawTooltip (g, "Tip", i (s), i (s)); } },
        { "table column",
          [i] (WexLookAndFeel& lf, juce::Graphics& g, float s) {
              juce::TableHeaderComponent h;
              lf.drawTableHeaderColumn (g, h, "Name", 1, i (s), i (s), true, true,
                                        juce::TableHeaderComponent::sortedForwards);
          } },
        { "title bar",
          [i] (WexLookAndFeel& lf, juce::Graphics& g, float s) {
              juce::DocumentWindow w ("T", juce::Colours::grey, 0, false);
              juce::Image icon (juce::Image::ARGB, 4, 4, true);
              lf.drawDocumentWindowTitleBar (w, g, i (s), i (s), 0, i (s), &icon, false);
          } },
        { "combo box",
          [i] (WexLookAndFeel& lf, juce::Graphics& g, float s) {
              juce::ComboBox box;
              lf.drawComboBox (g, i (s), i (s), false, 0, 0, i (s), i (s), box);
          } },
        { "text editor",
          [i] (WexLookAndFeel& lf, juce::Graphics& g, float s) {
              juce::TextEditor e;
              lf.fillTextEditorBackground (g, i (s), i (s), e);
              lf.drawTextEditorOutline (g, i (s), i (s), e);
          } },
        { "file row",
          [i] (WexLookAndFeel& lf, juce::Graphics& g, float s) {
              // DirectoryContentsList takes a TimeSliceThread; here the thread is constructed but
              // never started.
              juce::TimeSliceThread thread ("scan");
              juce::DirectoryContentsList list (nullptr, thread);
              juce::FileListComponent display (list);
              lf.drawFileBrowserRow (g, i (s), i (s), {}, "a", nullptr, "1", "2", true, true, 0, display);
          } },
    };
}

// Components sized by the test: zero-sized ones must draw nothing.
std::vector<Scene> componentScenes()
{
    // Default-constructed components have zero size, so these lambdas ignore the size argument and
    // the zero size comes from the components' own bounds.
    return {
        { "button background",
          [] (WexLookAndFeel& lf, juce::Graphics& g, float) {
              juce::TextButton b ("B");
              lf.drawButtonBackground (g, b, juce::Colours::red, true, true);
          } },
        { "button text",
          [] (WexLookAndFeel& lf, juce::Graphics& g, float) {
              juce::TextButton b ("B");
              lf.drawButtonText (g, b, false, false);
          } },
        { "toggle",
          [] (WexLookAndFeel& lf, juce::Graphics& g, float) {
              juce::ToggleButton b ("B");
              b.setToggleState (true, juce::dontSendNotification);
              lf.drawToggleButton (g, b, false, false);
          } },
        { "table header",
          [] (WexLookAndFeel& lf, juce::Graphics& g, float) {
              juce::TableHeaderComponent h;
              lf.drawTableHeaderBackground (g, h);
          } },
    };
}
} // namespace

TEST (PaintGuard, AcceptsOnlyFinitePositiveSizesAndScales)
{
    juce::Image image (juce::Image::ARGB, 4, 4, true);
    juce::Graphics g (image);

    // Integer sizes must both be positive, so 0 wide or −1 high is refused.
    EXPECT_TRUE (canPaint (g, 1, 1));
    EXPECT_FALSE (canPaint (g, 0, 1));
    EXPECT_FALSE (canPaint (g, 1, -1));

    for (const auto bad : { 0.0f, -1.0f, notANumber, infinity, -infinity })
    {
        EXPECT_FALSE (canPaint (g, bad, 1.0f));
        EXPECT_FALSE (canPaint (g, 1.0f, bad));
    }

    // ScopedSaveState undoes each degenerate transform before the next iteration, leaving the
    // context unscaled for the final check.
    for (const auto scale : { 0.0f, notANumber, infinity })
    {
        juce::Graphics::ScopedSaveState state (g);
        g.addTransform (juce::AffineTransform::scale (scale));
        EXPECT_FALSE (canPaint (g, 10.0f, 10.0f)) << scale;
    }

    // A finite shrinking scale is accepted: 10×10 at 0.5 still maps to a positive 5×5 area.
    g.addTransform (juce::AffineTransform::scale (0.5f));
    EXPECT_TRUE (canPaint (g, 10.0f, 10.0f));
}

TEST (PaintGuard, DegenerateSizesDrawNothing)
{
    WexLookAndFeel::installAsDefault();
    auto& lf = *WexLookAndFeel::getInstance();

    for (const auto& scene : scenes())
    {
        for (const auto size : { 0.0f, -4.0f, notANumber, infinity })
        {
            // The trace names the scene and the size, so a failure identifies its case.
            SCOPED_TRACE (std::string (scene.name) + " at size " + std::to_string (size));
            const auto image = render (40, 40, [&] (juce::Graphics& g) { scene.draw (lf, g, size); });
            EXPECT_TRUE (isUniform (image, green));
        }
    }

    for (const auto& scene : componentScenes())
    {
        SCOPED_TRACE (scene.name);
        // The 0.0f is ignored by these scenes; the zero size comes from the components themselves.
        const auto image = render (40, 40, [&] (juce::Graphics& g) { scene.draw (lf, g, 0.0f); });
        EXPECT_TRUE (isUniform (image, green));
    }
}

TEST (PaintGuard, DegenerateScalesDrawNothing)
{
    WexLookAndFeel::installAsDefault();
    auto& lf = *WexLookAndFeel::getInstance();

    for (const auto& scene : scenes())
    {
        for (const auto scale : { 0.0f, notANumber, infinity })
        {
            SCOPED_TRACE (std::string (scene.name) + " at scale " + std::to_string (scale));
            const auto image = render (40, 40, [&] (juce::Graphics& g) {
                // The transform is added before drawing, so the look-and-feel receives a valid
                // size of 30 and must refuse on the scale alone.
                g.addTransform (juce::AffineTransform::scale (scale));
                scene.draw (lf, g, 30.0f);
            });
            EXPECT_TRUE (isUniform (image, green));
        }
    }
}

TEST (PaintGuard, OrdinarySizesDoDraw)
{
    WexLookAndFeel::installAsDefault();
    auto& lf = *WexLookAndFeel::getInstance();

    for (const auto& scene : scenes())
    {
        // This scene draws at a broken position whatever its size, so it is expected to stay blank
        // even here.
        if (std::string (scene.name) == "tick box at a broken place")
            continue;

        SCOPED_TRACE (scene.name);
        const auto image = render (40, 40, [&] (juce::Graphics& g) { scene.draw (lf, g, 30.0f); });
        EXPECT_FALSE (isUniform (image, green));
    }
}
