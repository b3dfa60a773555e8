#pragma once

// The whole processor as a host runs it: a PluginProcess back at its parameter defaults, prepared
// for a layout and a rate, fed blocks through processBlock. Parameters are set as the host or a
// MIDI-mapped controller would (normalised, at a sample position of the next block).

#include "core/events/EventQueue.h"
#include "core/params/ParameterManager.h"
#include "processor/PluginProcess.h"
#include "processor/params/ParameterIndex.h"
#include "processor/params/ParameterTable.h"

#include <algorithm>
#include <vector>

namespace echo_rig
{
class EchoRig
{
public:
    explicit EchoRig (double sampleRate = 44100.0, int numInputs = 2, int numOutputs = 2)
        : numChannels (std::max (numInputs, numOutputs))
    {
        // Grain lengths take a random part of up to the grain range (at least 1 ms) from JUCE's
        // shared generator, which starts from the clock; a fixed start makes every render repeat.
        // JUCE refuses setSeed on that generator, so a seeded one is assigned to it.
        juce::Random::getSystemRandom() = juce::Random (0x5eed);
        // The default preset may have been applied; the tests start from the parameter defaults.
        process.resetToDefaultState();
        process.setPlayConfigDetails (numInputs, numOutputs, sampleRate, 128);
        process.prepareToPlay (sampleRate, 128);
    }

    ~EchoRig() { process.releaseResources(); }

    EchoRig (const EchoRig&) = delete;
    EchoRig& operator= (const EchoRig&) = delete;

    /** Sets a parameter as the host does, normalised, at the given sample of the next block. */
    void set (int index, float normalised, int samplePosition = 0)
    {
        process.setValue (index, samplePosition, normalised);
    }

    /** Sets a parameter by its real (display) value. */
    void setDisplay (int index, float value) { process.setDisplayValue (index, value); }

    /** Sets a choice parameter to choice c. */
    void setChoice (int index, int c)
    {
        const auto& d = getParameterDefinition (index);
        set (index, static_cast<float> (c) / d.dspMax);
    }

    /** Renders a stereo input in blocks of blockSize; returns the two outputs. With one channel
        each way only the left input is used and the right output stays silent. */
    void render (const std::vector<float>& inLeft, const std::vector<float>& inRight, std::vector<float>& outLeft,
                 std::vector<float>& outRight, int blockSize = 128)
    {
        outLeft = inLeft;
        outRight = inRight;
        if (numChannels < 2)
            std::fill (outRight.begin(), outRight.end(), 0.0f);
        for (size_t start = 0; start < inLeft.size(); start += static_cast<size_t> (blockSize))
        {
            const int len = static_cast<int> (std::min (inLeft.size() - start, static_cast<size_t> (blockSize)));
            float* channels[] = { outLeft.data() + start, outRight.data() + start };
            juce::AudioBuffer<float> buffer (channels, numChannels, len);
            process.processBlock (buffer, midi);
        }
    }

    /** [audio thread] One block in place, as the host calls it. */
    void processBlock (float* const* channels, int n)
    {
        juce::AudioBuffer<float> buffer (channels, numChannels, n);
        process.processBlock (buffer, midi);
    }

    EventQueue& queue() { return process.getEventQueue(); }
    ParameterManager& parameters() { return process.getParameterManager(); }

    PluginProcess process;

private:
    const int numChannels;
    juce::MidiBuffer midi;
};
} // namespace echo_rig
