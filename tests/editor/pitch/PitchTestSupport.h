#pragma once

#include "core/interfaces/IGetModule.h"
#include "core/interfaces/ProcessCoreCallback.h"
#include "core/params/ParameterChanger.h"
#include "core/params/ParameterMonitor.h"
#include "core/params/ParameterReader.h"
#include "core/params/UsesParametersRegistry.h"
#include "core/plugin/PluginCore.h"
#include "editor/widgets/Widget.h"
#include "editor/widgets/WidgetFactory.h"
#include "editor/widgets/WidgetTypeRegistry.h"
#include "engine/graph/Module.h"
#include "toolkit/perframe/PerFrame.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <cmath>
#include <memory>

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter();

namespace pitchtest
{
/** The product's processor from its factory, prepared for stereo blocks at 44.1 kHz, fed sines. */
struct RealProcessor
{
    RealProcessor() : processor (createPluginFilter()), core (dynamic_cast<PluginCore*> (processor.get()))
    {
        processor->setPlayConfigDetails (2, 2, sampleRate, blockSize);
        processor->prepareToPlay (sampleRate, blockSize);
    }

    ~RealProcessor() { processor->releaseResources(); }

    /** One block of a sine on both channels, continuing the phase of the last block. A frequency
        of 0 gives silence. */
    void processSine (double frequency, float amplitude = 0.5f)
    {
        juce::AudioBuffer<float> buffer (2, blockSize);
        juce::MidiBuffer midi;

        for (int i = 0; i < blockSize; ++i)
        {
            const auto sample = static_cast<float> (amplitude * std::sin (phase));
            buffer.setSample (0, i, sample);
            buffer.setSample (1, i, sample);
            phase = std::fmod (phase + juce::MathConstants<double>::twoPi * frequency / sampleRate,
                               juce::MathConstants<double>::twoPi);
        }

        processor->processBlock (buffer, midi);
    }

    /** The tracker's published note as the audio thread left it. */
    float publishedNote() const
    {
        auto* meter = static_cast<IGetModule*> (core)->getModuleMeter (-2, 19);
        return meter != nullptr ? meter->peak.load() : -1.0f;
    }

    static constexpr double sampleRate = 44100.0;
    static constexpr int blockSize = 512;
    std::unique_ptr<juce::AudioProcessor> processor;
    PluginCore* core;
    double phase = 0.0;
};

/** Forwards every parameter change the monitor sees to the widgets bound to it, as the editor
    frame does on each tick. */
struct ParameterForwarder final : ParameterMonitor::Listener
{
    explicit ParameterForwarder (UsesParametersRegistry& registryToUse) : registry (registryToUse) {}
    void parameterValueChanged (int index, float value) override { registry.parameterChanged (index, value); }
    UsesParametersRegistry& registry;
};

/** A widget factory wired to the real processor's interfaces, with the frame's per-frame list and
    parameter polling; widgets made here get the services the editor would give them. */
struct EditorServices
{
    explicit EditorServices (PluginCore& coreToUse) : core (coreToUse), monitor (coreToUse), forwarder (registry)
    {
        monitor.addListener (&forwarder);
        factory.init (nullptr, &types, &registry, &core, &core, &core, &core, &core, &core);
    }

    ~EditorServices() { monitor.removeListener (&forwarder); }

    /** Sets a parameter as a control would and lets the widgets hear of it. */
    void set (int index, float normalisedValue)
    {
        static_cast<ParameterChanger&> (core).setValueNotifyingHost (index, normalisedValue);
        monitor.update();
    }

    /** One editor frame: pending parameter changes first, then every animated widget. */
    void tick()
    {
        monitor.update();
        perFrame.callListeners();
    }

    PluginCore& core;
    PerFrame perFrame;
    UsesParametersRegistry registry;
    WidgetTypeRegistry types;
    WidgetFactory factory;
    ParameterMonitor monitor;
    ParameterForwarder forwarder;
};

/** A processor whose only module is a tracker's published note, scripted by the test. */
struct ScriptedTracker final : ProcessCoreCallback, IGetModule
{
    juce::String getEngineVersion() override { return {}; }
    UndoHistory* getUndoHistory() override { return nullptr; }
    juce::PropertiesFile* getSettings() override { return nullptr; }
    int getNumActiveVoices() override { return 0; }
    ModifiedFlag* getModifiedFlag() override { return nullptr; }

    Module* getModule (int, int) override { return nullptr; }
    LevelMeterRecord* getModuleMeter (int chainId, int moduleIndex) override
    {
        return chainId == -2 && moduleIndex == 19 ? &note : nullptr;
    }

    void publish (float value) { note.peak.store (value); }

    LevelMeterRecord note;
};

/** The component drawn into an image of its size over a background colour. */
inline juce::Image draw (juce::Component& c, juce::Colour background = juce::Colour (0xff00ff00))
{
    juce::Image image (juce::Image::ARGB, c.getWidth(), c.getHeight(), true);
    juce::Graphics g (image);
    g.fillAll (background);
    c.paintEntireComponent (g, false);
    return image;
}

/** The brightest pixel inside the area: the fully covered pixels of light text on a dark ground. */
inline juce::Colour brightestIn (const juce::Image& image, juce::Rectangle<int> area)
{
    juce::Colour brightest;
    float best = -1.0f;
    area = area.getIntersection (image.getBounds());

    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
        {
            const auto c = image.getPixelAt (x, y);
            const float b = static_cast<float> (c.getRed() + c.getGreen() + c.getBlue());

            if (b > best)
            {
                best = b;
                brightest = c;
            }
        }

    return brightest;
}
} // namespace pitchtest
