/*
 * Supplies the fixtures that editor tests share: a processor made as a chosen host wrapper would
 * make it, a TestEditor that counts what the EditorBase frame calls on it, a desktop window that
 * holds an editor, a screen grab through X11, a two-colour component and a per-channel colour
 * comparison. TestEditor's timerCallback raises insideTick around the base tick, and asyncChanged
 * reads that flag to record whether the first parameter broadcast came from inside a frame tick,
 * and from which one. readScreen opens its own X connection, so it reads what the server shows
 * rather than what JUCE last painted.
 */
#include "tests/editor/frame/EditorTestSupport.h"

#include "tests/toolkit/GuiTestSupport.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cstdlib>

namespace editortest
{
std::unique_ptr<PluginCore> makeProcessor (bool standalone)
{
    // The wrapper type has to be set before createPluginFilter so that the new processor reports
    // it; only stand-alone or VST are chosen here.
    juce::AudioProcessor::setTypeOfNextNewPlugin (standalone ? juce::AudioProcessor::wrapperType_Standalone
                                                             : juce::AudioProcessor::wrapperType_VST);
    std::unique_ptr<juce::AudioProcessor> processor (createPluginFilter());
    // Reset straight away so that processors created later, here or elsewhere, don't inherit the
    // type.
    juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Undefined);

    // If the processor isn't a PluginCore, the unique_ptr still owns it and deletes it on return.
    auto* core = dynamic_cast<PluginCore*> (processor.get());
    if (core == nullptr)
        return nullptr;

    // Ownership passes only once the cast has succeeded; the release keeps the object from being
    // deleted twice.
    processor.release();
    return std::unique_ptr<PluginCore> (core);
}

SettingsStore& settingsOf (PluginCore& core)
{
    auto* settings = core.getSettings();
    // Aborts rather than form a reference through a null pointer, so a missing store ends the run
    // at once.
    if (settings == nullptr)
        std::abort();
    return *settings;
}

//==============================================================================
TestEditor::TestEditor (PluginCore& coreToEdit, bool restoreScale)
    : EditorBase (coreToEdit, &coreToEdit.getInstanceLog(), {})
{
    if (restoreScale)
        restoreUiScale();
}

// The frame timer is stopped before the members go, so no tick can run against a half-destroyed
// editor.
TestEditor::~TestEditor() { stopFrameTimer(); }

bool TestEditor::handleProductCommand (int commandId, int)
{
    // Every command is recorded and reported as handled, whatever its id.
    commands.push_back (commandId);
    return true;
}

void TestEditor::onParameterChanged (int index, float normalisedValue)
{
    parameterChanges.emplace_back (index, normalisedValue);
}

void TestEditor::onDocumentChanged() { ++documentChanges; }

void TestEditor::refreshDisplays() { ++refreshes; }

void TestEditor::asyncChanged (AsyncBroadcaster* sender)
{
    if (sender == &getCore().getParameterBroadcaster())
    {
        // Only the first broadcast sets these; later ones are just counted.
        if (++parameterBroadcasts == 1)
        {
            // timerCallback has already raised frameTicks, so a broadcast in the first tick
            // records 1, which leaves 0 free to mean outside any tick.
            tickOfFirstBroadcast = insideTick ? frameTicks : 0;
            broadcastDeliveredByTick = insideTick;
        }
    }

    EditorBase::asyncChanged (sender);
}

void TestEditor::timerCallback()
{
    ++frameTicks;
    insideTick = true;
    EditorBase::timerCallback();
    insideTick = false;
}

//==============================================================================
EditorWindow::EditorWindow (EditorBase& editorToShow) : editor (editorToShow)
{
    setOpaque (true);
    addAndMakeVisible (editor);
    setSize (editor.getWidth(), editor.getHeight());
    setTopLeftPosition (20, 20);
    addToDesktop (juce::ComponentPeer::windowIsTemporary);
    setVisible (true);
}

EditorWindow::~EditorWindow() { removeChildComponent (&editor); }

void EditorWindow::resized() { editor.setBounds (getLocalBounds()); }

juce::Image readScreen (juce::Component& c)
{
    const auto area = c.getScreenBounds();
    // At least 1×1, so a zero-size component still gives a valid image; the true flag clears it,
    // so it stays transparent when the grab fails.
    juce::Image result (juce::Image::ARGB, std::max (1, area.getWidth()), std::max (1, area.getHeight()), true);

    // A separate connection to the default display; when there is none, the blank image is
    // returned.
    auto* display = XOpenDisplay (nullptr);
    if (display == nullptr)
        return result;

    // Waits until the server has handled this connection's requests before reading the root
    // window.
    XSync (display, False);
    auto* image = XGetImage (display, DefaultRootWindow (display), area.getX(), area.getY(),
                             static_cast<unsigned int> (result.getWidth()),
                             static_cast<unsigned int> (result.getHeight()), AllPlanes, ZPixmap);

    if (image != nullptr)
    {
        for (int y = 0; y < result.getHeight(); ++y)
            for (int x = 0; x < result.getWidth(); ++x)
            {
                // Red, green and blue are taken from bits 16–23, 8–15 and 0–7 of the pixel value,
                // and any other bits are dropped, so the result is opaque.
                const auto p = XGetPixel (image, x, y);
                result.setPixelAt (x, y,
                                   juce::Colour (static_cast<juce::uint8> ((p >> 16) & 0xff),
                                                 static_cast<juce::uint8> ((p >> 8) & 0xff),
                                                 static_cast<juce::uint8> (p & 0xff)));
            }

        XDestroyImage (image);
    }

    XCloseDisplay (display);
    return result;
}

//==============================================================================
Swatch::Swatch (juce::Colour outer, juce::Colour inner) : outerColour (outer), innerColour (inner) { setOpaque (true); }

void Swatch::paint (juce::Graphics& g)
{
    ++paints;
    g.fillAll (outerColour);
    g.setColour (innerColour);
    // The inner square keeps the middle half of each side: a 100×80 swatch gets a 50×40 square at
    // (25, 20).
    g.fillRect (getLocalBounds().reduced (getWidth() / 4, getHeight() / 4));
}

void Swatch::setColours (juce::Colour outer, juce::Colour inner)
{
    outerColour = outer;
    innerColour = inner;
    repaint();
}

bool near (juce::Colour a, juce::Colour b, int tolerance)
{
    // Alpha is not compared.
    return std::abs (a.getRed() - b.getRed()) <= tolerance && std::abs (a.getGreen() - b.getGreen()) <= tolerance &&
        std::abs (a.getBlue() - b.getBlue()) <= tolerance;
}
} // namespace editortest
