/*
 * Checks the editor's rendering engines in a real window by reading back screen pixels. The peer's
 * engines come first and OpenGL last, and switching between them redraws with each. The engine
 * stored in the settings is restored the first time the editor is placed in a window and saved
 * when it closes. Detaching OpenGL while frames are drawn, or destroying the editor while it
 * draws, must run to completion. ProbeSwatch records which thread painted it, separating
 * message-thread paints from the OpenGL renderer's.
 */
#include "tests/editor/frame/EditorTestSupport.h"
#include "tests/toolkit/GuiTestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>

using namespace editortest;

namespace
{
const juce::Colour red (0xffd01010), blue (0xff1030d0), green (0xff10c020), yellow (0xffe0d010);

/** A swatch that remembers whether it was last painted by the message thread, and counts the
    paints of other threads (the OpenGL renderer's). */
class ProbeSwatch : public Swatch
{
public:
    using Swatch::Swatch;

    void paint (juce::Graphics& g) override
    {
        paintedByMessageThread = juce::MessageManager::getInstance()->isThisTheMessageThread();
        if (! paintedByMessageThread)
            ++paintsOffMessageThread;
        Swatch::paint (g);
    }

    std::atomic<bool> paintedByMessageThread { true };
    std::atomic<int> paintsOffMessageThread { 0 };
};

struct EditorRenderingTest : ::testing::Test
{
    void SetUp() override
    {
        core = makeProcessor();
        ASSERT_NE (core, nullptr);
        // No stored scale or engine, so editors open at scale 1 and restore no engine.
        settingsOf (*core).removeValue (EditorBase::uiScaleKey);
        settingsOf (*core).removeValue (EditorBase::gfxEngineKey);
    }

    /** Waits until the screen shows the swatch's outer colour near its corner and its inner
        colour at its centre, at the editor's scale. */
    static bool showsSwatch (EditorBase& editor, juce::Component& swatch, juce::Colour outer, juce::Colour inner)
    {
        // The swatch's bounds are in unscaled body coordinates, so they are multiplied by the UI
        // scale. At 1.4, a swatch at 100,100 sized 200x150 covers 140,140 to 420,350, so the
        // corner probe lands at 144,144 and the centre at 280,245. pumpUntil retries until both
        // pixels match or it gives up.
        return pumpUntil ([&] {
            const auto screen = readScreen (editor);
            const auto s = editor.getUiScale();
            const auto area = swatch.getBounds().toDouble() * s;
            const auto corner = area.getTopLeft() + juce::Point<double> (4.0, 4.0);
            const auto centre = area.getCentre();
            return near (screen.getPixelAt (juce::roundToInt (corner.x), juce::roundToInt (corner.y)), outer) &&
                near (screen.getPixelAt (juce::roundToInt (centre.x), juce::roundToInt (centre.y)), inner);
        });
    }

    std::unique_ptr<PluginCore> core;
};
} // namespace

TEST_F (EditorRenderingTest, EnginesArePeerEnginesThenOpenGL)
{
    TestEditor editor (*core);
    // Without a peer only OpenGL is offered, and no engine is current.
    EXPECT_EQ (editor.getRenderingEngines(), juce::StringArray ("OpenGL Renderer"));
    EXPECT_EQ (editor.getCurrentRenderingEngine(), -1);

    EditorWindow window (editor);
    ASSERT_NE (editor.getPeer(), nullptr);
    const auto names = editor.getRenderingEngines();
    ASSERT_GE (names.size(), 2);
    EXPECT_EQ (names[names.size() - 1], "OpenGL Renderer");
    EXPECT_EQ (names.indexOf ("Software Renderer"), 0);
    EXPECT_EQ (editor.getCurrentRenderingEngine(), 0);

    // Invalid indices leave the software engine in place and 0 selects it; none of them attaches
    // OpenGL.
    for (const int index : { -1, names.size(), names.size() + 5, 0 })
    {
        SCOPED_TRACE (index);
        editor.setRenderingEngine (index);
        EXPECT_FALSE (editor.getOpenGLContext().isAttached());
        EXPECT_EQ (editor.getCurrentRenderingEngine(), 0);
    }
}

TEST_F (EditorRenderingTest, SwitchingBetweenSoftwareAndOpenGLDrawsWithBoth)
{
    TestEditor editor (*core);
    auto swatch = std::make_unique<ProbeSwatch> (red, blue);
    swatch->setBounds (100, 100, 200, 150);
    editor.getBody().addAndMakeVisible (*swatch);

    EditorWindow window (editor);
    ASSERT_TRUE (showsSwatch (editor, *swatch, red, blue));
    EXPECT_TRUE (swatch->paintedByMessageThread);

    const auto gl = editor.getRenderingEngines().indexOf ("OpenGL Renderer");
    editor.setRenderingEngine (gl);
    ASSERT_TRUE (editor.getOpenGLContext().isAttached());
    EXPECT_EQ (editor.getCurrentRenderingEngine(), gl);
    // The context targets the window that holds the editor, not the editor itself.
    EXPECT_EQ (editor.getOpenGLContext().getTargetComponent(), &window);

    // The renderer's thread draws the new colours; the message thread may paint too meanwhile.
    const int offThreadBefore = swatch->paintsOffMessageThread;
    swatch->setColours (green, yellow);
    EXPECT_TRUE (showsSwatch (editor, *swatch, green, yellow));
    // The counter rising shows that the renderer's thread itself painted the swatch.
    EXPECT_TRUE (pumpUntil ([&] { return swatch->paintsOffMessageThread > offThreadBefore; }));

    editor.setRenderingEngine (0);
    EXPECT_FALSE (editor.getOpenGLContext().isAttached());
    EXPECT_EQ (editor.getCurrentRenderingEngine(), 0);

    swatch->setColours (blue, red);
    EXPECT_TRUE (showsSwatch (editor, *swatch, blue, red));
    EXPECT_TRUE (swatch->paintedByMessageThread);

    // Scaled, in both renderers.
    editor.setUiScale (1.4);
    // The window is resized to match, so the scaled editor fits inside it.
    window.setSize (editor.getWidth(), editor.getHeight());
    swatch->setColours (yellow, green);
    EXPECT_TRUE (showsSwatch (editor, *swatch, yellow, green));

    editor.setRenderingEngine (gl);
    swatch->setColours (red, yellow);
    EXPECT_TRUE (showsSwatch (editor, *swatch, red, yellow));
    editor.setRenderingEngine (0);
}

TEST_F (EditorRenderingTest, StoredEngineIsRestoredOnceWhenPlacedAndStoredOnClose)
{
    struct Case
    {
        const char* stored; // null: absent
        bool attached;
        const char* storedOnClose;
    };
    const Case cases[] = {
        { "OpenGL Renderer", true, "OpenGL Renderer" },
        { "Software Renderer", false, "Software Renderer" },
        { "No Such Engine", false, "Software Renderer" },
        { nullptr, false, "Software Renderer" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.stored != nullptr ? c.stored : "(absent)");
        auto& settings = settingsOf (*core);
        if (c.stored != nullptr)
            settings.setValue (EditorBase::gfxEngineKey, juce::String (c.stored));
        else
            settings.removeValue (EditorBase::gfxEngineKey);

        auto editor = std::make_unique<TestEditor> (*core);
        // Constructing alone restores nothing; the engine is chosen once the editor is placed in a
        // window.
        EXPECT_FALSE (editor->getOpenGLContext().isAttached());

        auto window = std::make_unique<EditorWindow> (*editor);
        EXPECT_EQ (editor->getOpenGLContext().isAttached(), c.attached);

        // Later moves between parents restore nothing again.
        editor->setRenderingEngine (0);
        window->removeChildComponent (editor.get());
        window->addAndMakeVisible (*editor);
        EXPECT_FALSE (editor->getOpenGLContext().isAttached());
        // Re-attaching OpenGL makes the name saved on close match the stored one for the OpenGL
        // case.
        if (c.attached)
            editor->setRenderingEngine (editor->getRenderingEngines().indexOf ("OpenGL Renderer"));

        pump (100);
        // Destroying the editor, still inside its window, stores the current engine's name. An
        // unknown or absent name left the software engine in place, so that is what gets stored.
        editor.reset();
        EXPECT_EQ (settings.getValue (EditorBase::gfxEngineKey), c.storedOnClose);
        window.reset();
    }
}

TEST_F (EditorRenderingTest, DetachingOpenGLWhileFramesAreDrawnIsSafe)
{
    auto editor = std::make_unique<TestEditor> (*core);
    auto swatch = std::make_unique<ProbeSwatch> (red, blue);
    // Clear of the header and footer bars, which stay in front of the body's panels.
    swatch->setBounds (0, 60, 862, 540);
    editor->getBody().addAndMakeVisible (*swatch);
    EditorWindow window (*editor);
    ASSERT_TRUE (showsSwatch (*editor, *swatch, red, blue));

    const auto gl = editor->getRenderingEngines().indexOf ("OpenGL Renderer");
    // Continuous repainting keeps OpenGL frames coming, so a detach can land in the middle of one.
    editor->getOpenGLContext().setContinuousRepainting (true);

    for (int round = 0; round < 12; ++round)
    {
        editor->setRenderingEngine (gl);
        const auto paints = swatch->paints.load();
        // Detach at various points of a frame: before the first, while one is drawn, between two.
        if (round % 3 != 0)
            pumpUntil ([&] { return swatch->paints.load() > paints; });
        // round % 4 adds zero to three units of extra pumping, and repaint queues another frame,
        // to vary where in a frame the detach lands.
        pump (round % 4);
        swatch->repaint();
        editor->setRenderingEngine (0);
        EXPECT_FALSE (editor->getOpenGLContext().isAttached());
    }

    // The editor closing while OpenGL draws continuously.
    editor->setRenderingEngine (gl);
    const auto paints = swatch->paints.load();
    pumpUntil ([&] { return swatch->paints.load() > paints + 2; });
    // The swatch is taken out of the body first because the test owns it and keeps using it after
    // the editor is gone.
    editor->getBody().removeChildComponent (swatch.get());
    window.removeChildComponent (editor.get());
    editor.reset();
    // Recolouring and pumping after the editor is destroyed gives any leftover frame a chance to
    // reach it; reaching SUCCEED is the whole check.
    swatch->setColours (green, yellow);
    pump (100);
    SUCCEED();
}
