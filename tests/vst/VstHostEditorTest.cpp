// The built plug-in's editor opened by JUCE's own VST 2 host in a window on screen, as a host
// program shows it: its size at the stored scale and at a scale the host asks for, opened and
// closed several times in a row.

#include "storage/settings/Settings.h"
#include "tests/toolkit/GuiTestSupport.h"
#include "tests/vst/VstHost.h"

#include <gtest/gtest.h>

#include <X11/Xlib.h>

#include <cmath>
#include <memory>

namespace
{
using namespace vst_host;

constexpr int designWidth = 862;
constexpr int designHeight = 645;

/** The scale the next instance's editor opens at, stored where the plug-in reads it. */
void storeUiScale (double scale)
{
    auto settings = settings::openSettingsFile();
    ASSERT_NE (settings, nullptr);
    settings->setValue ("UiScale", scale);
    ASSERT_TRUE (settings->saveIfNeeded());
}

/** The scale the plug-in stored when its last instance went. */
double storedUiScale()
{
    auto settings = settings::openSettingsFile();
    return settings != nullptr ? settings->getDoubleValue ("UiScale", -1.0) : -1.0;
}

/** The size the X server gives the plug-in's own window inside the host's, or an empty size when
    the plug-in has not attached one (yet). */
juce::Rectangle<int> pluginWindowSize (juce::Component& hostEditor)
{
    auto* display = XOpenDisplay (nullptr);
    if (display == nullptr)
        return {};

    juce::Rectangle<int> size;
    Window root = 0, parent = 0;
    Window* children = nullptr;
    unsigned int count = 0;

    if (XQueryTree (display, reinterpret_cast<Window> (hostEditor.getWindowHandle()), &root, &parent, &children,
                    &count) != 0)
    {
        if (count > 0)
        {
            XWindowAttributes attributes;
            if (XGetWindowAttributes (display, children[0], &attributes) != 0)
                size = { attributes.width, attributes.height };
        }
        if (children != nullptr)
            XFree (children);
    }

    XCloseDisplay (display);
    return size;
}

/** A host's plug-in window: the hosted instance's editor as its content. */
class HostWindow final : public juce::DocumentWindow
{
public:
    explicit HostWindow (juce::AudioProcessorEditor& editor)
        : juce::DocumentWindow ("Pellin2", juce::Colours::black, juce::DocumentWindow::closeButton)
    {
        setUsingNativeTitleBar (true);
        setContentNonOwned (&editor, true);
        setTopLeftPosition (40, 40);
        setVisible (true);
    }

    ~HostWindow() override { clearContentComponent(); }

    void closeButtonPressed() override {}
};

bool hasSize (juce::Component& c, int width, int height) { return c.getWidth() == width && c.getHeight() == height; }

/** Opens the instance's editor in a host window, checks the plug-in's window reached the size and
    closes it again. */
void openAndClose (juce::AudioPluginInstance& instance, int width, int height)
{
    auto* editor = instance.createEditorIfNeeded();
    ASSERT_NE (editor, nullptr);
    EXPECT_EQ (instance.getActiveEditor(), editor);
    {
        HostWindow window (*editor);
        EXPECT_TRUE (pumpUntil ([&] { return editor->isShowing() && hasSize (*editor, width, height); }))
            << editor->getWidth() << " x " << editor->getHeight();
        EXPECT_TRUE (pumpUntil ([&] { return pluginWindowSize (*editor) == juce::Rectangle<int> (width, height); }))
            << pluginWindowSize (*editor).toString();
        EXPECT_EQ (window.getContentComponent(), editor);
    }
    delete editor;
    EXPECT_EQ (instance.getActiveEditor(), nullptr);
    pump (20);
}

struct VstHostEditor : ::testing::Test
{
    void SetUp() override { storeUiScale (1.0); }
};

TEST_F (VstHostEditor, OpensAtTheDesignSizeAndClosesAgainAndAgain)
{
    auto instance = load();
    ASSERT_NE (instance, nullptr);
    ASSERT_TRUE (instance->hasEditor());
    for (int round = 0; round < 4; ++round)
    {
        SCOPED_TRACE (round);
        openAndClose (*instance, designWidth, designHeight);
    }
}

TEST_F (VstHostEditor, OpensAtTheStoredScale)
{
    struct Case
    {
        double scale;
        int width, height;
    };
    const Case cases[] = { { 1.5, 1293, 967 }, { 0.75, 646, 483 }, { 2.0, 1724, 1290 }, { 1.0, 862, 645 } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.scale);
        storeUiScale (c.scale);
        {
            auto instance = load();
            ASSERT_NE (instance, nullptr);
            openAndClose (*instance, c.width, c.height);
            // Closing and opening again keeps the scale.
            openAndClose (*instance, c.width, c.height);
        }
        EXPECT_DOUBLE_EQ (storedUiScale(), c.width / static_cast<double> (designWidth));
    }
}

TEST_F (VstHostEditor, FollowsTheScaleTheHostAsksFor)
{
    auto instance = load();
    ASSERT_NE (instance, nullptr);
    for (int round = 0; round < 3; ++round)
    {
        SCOPED_TRACE (round);
        auto* editor = instance->createEditorIfNeeded();
        ASSERT_NE (editor, nullptr);
        {
            HostWindow window (*editor);
            ASSERT_TRUE (pumpUntil ([&] {
                // Later rounds open at what the host's scaling left, within the wrapper's rounding.
                return editor->isShowing() &&
                    (round == 0 ? hasSize (*editor, designWidth, designHeight)
                                : std::abs (editor->getWidth() - designWidth) <= 4);
            })) << editor->getWidth()
                << " x " << editor->getHeight();

            for (const float scale : { 1.25f, 0.75f, 1.0f })
            {
                SCOPED_TRACE (scale);
                editor->setScaleFactor (scale);
                // JUCE's wrapper converts the size through the editor's transform, rounding
                // outwards each time, so a host's scale lands within a few pixels.
                const auto near = [&] {
                    return std::abs (static_cast<float> (editor->getWidth()) - designWidth * scale) <= 4.0f &&
                        std::abs (static_cast<float> (editor->getHeight()) - designHeight * scale) <= 4.0f;
                };
                EXPECT_TRUE (pumpUntil (near)) << editor->getWidth() << " x " << editor->getHeight();
                EXPECT_TRUE (pumpUntil ([&] {
                    return pluginWindowSize (*editor) == editor->getLocalBounds() && near();
                })) << pluginWindowSize (*editor).toString();
                EXPECT_EQ (window.getContentComponent()->getBounds(), editor->getBounds());
            }
        }
        delete editor;
        pump (20);
    }
}
} // namespace
