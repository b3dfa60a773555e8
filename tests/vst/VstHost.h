#pragma once

// Loads the built plug-in through JUCE's own VST 2 host, as a host program would.

#include <juce_audio_processors/juce_audio_processors.h>

#include <gtest/gtest.h>

#include <memory>

namespace vst_host
{
inline juce::String pluginPath() { return PELLIN_VST_PLUGIN_PATH; }

/** The plug-in's description as a host scan finds it. */
inline std::unique_ptr<juce::PluginDescription> describe()
{
    juce::VSTPluginFormat format;
    juce::OwnedArray<juce::PluginDescription> found;
    format.findAllTypesForFile (found, pluginPath());
    if (found.isEmpty())
        return nullptr;
    return std::make_unique<juce::PluginDescription> (*found[0]);
}

/** A new instance, or null with the host's error in message. */
inline std::unique_ptr<juce::AudioPluginInstance> load (double sampleRate = 44100.0, int blockSize = 512)
{
    juce::VSTPluginFormat format;
    const auto description = describe();
    if (description == nullptr)
        return nullptr;
    juce::String error;
    auto instance = format.createInstanceFromDescription (*description, sampleRate, blockSize, error);
    EXPECT_TRUE (error.isEmpty()) << error;
    return instance;
}

/** Stereo buffer of n samples holding a sine on both channels. */
inline juce::AudioBuffer<float> sine (int n, double frequency, double sampleRate, float amplitude)
{
    juce::AudioBuffer<float> buffer (2, n);
    for (int i = 0; i < n; ++i)
    {
        const auto x =
            amplitude * static_cast<float> (std::sin (juce::MathConstants<double>::twoPi * frequency * i / sampleRate));
        buffer.setSample (0, i, x);
        buffer.setSample (1, i, x);
    }
    return buffer;
}

/** Runs the instance over the whole buffer in blocks of blockSize, in place. */
inline void run (juce::AudioPluginInstance& instance, juce::AudioBuffer<float>& buffer, int blockSize)
{
    juce::MidiBuffer midi;
    for (int start = 0; start < buffer.getNumSamples(); start += blockSize)
    {
        const int n = std::min (blockSize, buffer.getNumSamples() - start);
        juce::AudioBuffer<float> block (buffer.getArrayOfWritePointers(), buffer.getNumChannels(), start, n);
        instance.processBlock (block, midi);
    }
}

inline float peak (const juce::AudioBuffer<float>& buffer, int from)
{
    float p = 0.0f;
    for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
        p = std::max (p, buffer.getMagnitude (ch, from, buffer.getNumSamples() - from));
    return p;
}

inline bool allFinite (const juce::AudioBuffer<float>& buffer)
{
    for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            if (! std::isfinite (buffer.getSample (ch, i)))
                return false;
    return true;
}
/** The VST 2 effect structure (an AEffect) behind a loaded instance, or null. */
inline void* aEffectOf (juce::AudioPluginInstance& instance)
{
    struct EffectVisitor final : juce::ExtensionsVisitor
    {
        void visitVSTClient (const VSTClient& client) override { effect = client.getAEffectPtr(); }
        void* effect = nullptr;
    } visitor;
    instance.getExtensions (visitor);
    return visitor.effect;
}
} // namespace vst_host
