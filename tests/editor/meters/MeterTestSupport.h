#pragma once

#include "core/interfaces/IGetModule.h"
#include "core/interfaces/ProcessCoreCallback.h"
#include "core/plugin/PluginCore.h"
#include "engine/graph/Module.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <map>
#include <memory>
#include <utility>

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter();

namespace metertest
{
/**
    Stands in for a component's image cache to count the repaints asked of it: every repaint of
    a visible component invalidates its cache first. Paints straight from the component.
*/
class RepaintCounter : public juce::CachedComponentImage
{
public:
    /** Installs a counter on the component (replacing any cache it had) and makes it visible, as
        repaints of hidden components are dropped before they reach the cache. */
    static RepaintCounter& installOn (juce::Component& c)
    {
        auto* counter = new RepaintCounter (c);
        c.setCachedComponentImage (counter);
        c.setVisible (true);
        counter->take();
        return *counter;
    }

    void paint (juce::Graphics& g) override { owner.paint (g); }
    bool invalidateAll() override
    {
        areas.add (owner.getLocalBounds());
        return countOne();
    }
    bool invalidate (const juce::Rectangle<int>& area) override
    {
        areas.add (area);
        return countOne();
    }
    void releaseResources() override {}

    /** Repaints since the last call; forgets their areas. */
    int take() noexcept
    {
        areas.clear();
        return std::exchange (count, 0);
    }

    /** What was repainted since the last take. */
    juce::RectangleList<int> areas;

private:
    explicit RepaintCounter (juce::Component& c) : owner (c) {}

    bool countOne() noexcept
    {
        ++count;
        return false;
    }

    juce::Component& owner;
    int count = 0;
};

/** The processor as the level meter and voice meter see it: a voice count and published level
    records by (chain, module index). */
struct FakeProcessor final : ProcessCoreCallback, IGetModule
{
    juce::String getEngineVersion() override { return {}; }
    UndoHistory* getUndoHistory() override { return nullptr; }
    juce::PropertiesFile* getSettings() override { return nullptr; }
    int getNumActiveVoices() override { return voices; }
    ModifiedFlag* getModifiedFlag() override { return nullptr; }

    Module* getModule (int, int) override { return nullptr; }
    LevelMeterRecord* getModuleMeter (int chainId, int moduleIndex) override
    {
        const auto found = meters.find ({ chainId, moduleIndex });
        return found != meters.end() ? found->second.get() : nullptr;
    }

    /** Adds a published record at the address. */
    LevelMeterRecord& addMeter (int chainId, int moduleIndex)
    {
        auto& slot = meters[{ chainId, moduleIndex }];
        slot = std::make_unique<LevelMeterRecord>();
        return *slot;
    }

    int voices = 0;
    std::map<std::pair<int, int>, std::unique_ptr<LevelMeterRecord>> meters;
};

/** A processor callback that is not the processor of modules. */
struct CallbackOnly final : ProcessCoreCallback
{
    juce::String getEngineVersion() override { return {}; }
    UndoHistory* getUndoHistory() override { return nullptr; }
    juce::PropertiesFile* getSettings() override { return nullptr; }
    int getNumActiveVoices() override { return 0; }
    ModifiedFlag* getModifiedFlag() override { return nullptr; }
};

/** The product's processor from its factory, prepared for stereo blocks of 512 samples. */
struct RealProcessor
{
    RealProcessor() : processor (createPluginFilter()), core (dynamic_cast<PluginCore*> (processor.get()))
    {
        processor->setPlayConfigDetails (2, 2, 44100.0, blockSize);
        processor->prepareToPlay (44100.0, blockSize);
    }

    ~RealProcessor() { processor->releaseResources(); }

    /** One block of a constant value on both channels, with the given MIDI. */
    void process (float value, juce::MidiBuffer& midi)
    {
        juce::AudioBuffer<float> buffer (2, blockSize);

        for (int ch = 0; ch < 2; ++ch)
            juce::FloatVectorOperations::fill (buffer.getWritePointer (ch), value, blockSize);

        processor->processBlock (buffer, midi);
    }

    void process (float value)
    {
        juce::MidiBuffer none;
        process (value, none);
    }

    static constexpr int blockSize = 512;
    std::unique_ptr<juce::AudioProcessor> processor;
    PluginCore* core;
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
} // namespace metertest
