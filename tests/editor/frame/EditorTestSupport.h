#pragma once

#include "core/plugin/PluginCore.h"
#include "editor/frame/EditorBase.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <utility>
#include <vector>

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter();

namespace editortest
{
/** A real processor as a host or the stand-alone program makes it. */
std::unique_ptr<PluginCore> makeProcessor (bool standalone = false);

/** The settings of the processor; the tests run in a temporary home, so they start empty. */
SettingsStore& settingsOf (PluginCore& core);

/** The smallest editor a product could make: records what the frame tells it. */
class TestEditor : public EditorBase
{
public:
    explicit TestEditor (PluginCore& core, bool restoreScale = true);
    ~TestEditor() override;

    bool handleProductCommand (int commandId, int argument) override;
    void onParameterChanged (int index, float normalisedValue) override;
    void onDocumentChanged() override;
    void refreshDisplays() override;
    void asyncChanged (AsyncBroadcaster* sender) override;
    void timerCallback() override;

    using EditorBase::stopFrameTimer;

    std::vector<std::pair<int, float>> parameterChanges;
    std::vector<int> commands;
    int documentChanges = 0;
    int refreshes = 0;
    int parameterBroadcasts = 0;
    int frameTicks = 0;
    /** The frame tick that delivered the first parameter broadcast, 0 for none yet. */
    int tickOfFirstBroadcast = 0;
    bool insideTick = false;
    bool broadcastDeliveredByTick = false;
};

/** A top-level window on the desktop with the editor as its only child, at the editor's size. */
class EditorWindow : public juce::Component
{
public:
    explicit EditorWindow (EditorBase& editor);
    ~EditorWindow() override;
    void resized() override;

private:
    EditorBase& editor;
};

/** What the X server shows of the component's screen area (the window as drawn, by whatever
    renderer), read from the root window. */
juce::Image readScreen (juce::Component& c);

/** A component filled with one colour, with a second colour in a square at its centre. */
class Swatch : public juce::Component
{
public:
    Swatch (juce::Colour outer, juce::Colour inner);
    void paint (juce::Graphics& g) override;
    void setColours (juce::Colour outer, juce::Colour inner);
    std::atomic<int> paints { 0 };

private:
    juce::Colour outerColour, innerColour;
};

/** True when the colours are within a small distance per channel (GL and blending round). */
bool near (juce::Colour a, juce::Colour b, int tolerance = 6);
} // namespace editortest
