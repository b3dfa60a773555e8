#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

namespace detail
{
/** JUCE keeps the bus description protected; this makes the type nameable outside processors. */
struct BusesAccess : juce::AudioProcessor
{
    using Buses = juce::AudioProcessor::BusesProperties;
};
} // namespace detail

/** What the product's processor tells the core when it constructs it. */
struct PluginCoreOptions
{
    using Buses = detail::BusesAccess::Buses;

    /** Channels the stand-alone program opens. */
    int numInputChannels = 0;
    int numOutputChannels = 0;
    /** The engine adds its outputs into the host's channels instead of replacing them. */
    bool accumulateOutputs = false;
    Buses buses;
    /** MIDI program changes load presets. */
    bool programChangesEnabled = false;
    /** MIDI learn and controller mappings. */
    bool midiLearnEnabled = false;

    PluginCoreOptions& withNumInputChannels (int n)
    {
        numInputChannels = n;
        return *this;
    }
    PluginCoreOptions& withNumOutputChannels (int n)
    {
        numOutputChannels = n;
        return *this;
    }
    PluginCoreOptions& withBuses (const Buses& newBuses)
    {
        buses = newBuses;
        return *this;
    }
};
