// The processor core's own cost: the same graph (five voice chains of twenty small modules, fed
// from the input chain and mixed in the output chain) run through PluginCore::processBlock and
// through the bare engine, at the host block sizes hosts use. The core adds sub-block cutting,
// the transport, MIDI dispatch, the event queue and the load measurement.

#include "bench/engine/graph/VoiceChainsGraph.h"
#include "core/events/EventQueue.h"
#include "core/params/ParameterManager.h"
#include "core/plugin/PluginCore.h"
#include "engine/graph/AudioEngine.h"
#include "engine/graph/AudioRenderer.h"
#include "engine/graph/VoiceManager.h"
#include "tests/engine/TestModules.h"

#include <benchmark/benchmark.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <algorithm>
#include <memory>
#include <random>
#include <vector>

using namespace testing_modules;

namespace
{
using voice_chains_graph::numVoices;
// The same rate goes to prepareToPlay, to setSampleRate and into rtf, so both contenders convert
// samples to seconds alike.
constexpr float sampleRate = 44100.0f;

/** Builds the graph into an engine and starts it; both contenders run exactly this. */
void buildGraph (AudioEngine& engine, VoiceManager& voices)
{
    // Both contenders build through this one function, so they process an identical graph.
    voice_chains_graph::build (engine, voices);
    engine.start();
}

std::vector<EngineEvent> startEvents() { return voice_chains_graph::startEvents(); }

class BenchCore final : public PluginCore
{
public:
    // The base class is built first and voices next; only then does the body build the graph that
    // uses them.
    BenchCore() : PluginCore (makeOptions()), voices (numVoices)
    {
        buildGraph (getAudioRenderer().getEngine(), voices);
        // The start events wait in the core's queue until its first processBlock; the bare engine
        // instead receives them in a warm-up call.
        for (const auto& e : startEvents())
            getEventQueue().push (e);

        // A single linear Gain parameter from 0 to 1 with default 0.9, set up before initialise(),
        // which comes last.
        auto& p = getParameterManager();
        p.setNumParameters (1);
        p.setName (0, "Gain", -1);
        p.setDspCurve (0, ParameterCurve::linear, 0.0f, 1.0f);
        p.setDisplayCurve (0, ParameterCurve::linear, 0.0f, 1.0f, 2, "");
        p.setDefaultValue (0, 0.9f);
        initialise();
    }

    bool isBusesLayoutSupported (const BusesLayout&) const override { return true; }
    juce::AudioProcessorEditor* createEditor() override { return nullptr; }
    void parameterChanged (int position, int, float value) override
    {
        // Parameter changes become value events in the core's queue, stamped at the sample
        // position passed in.
        getEventQueue().push (makeValueEvent (value).toAllVoices (1).atTime (position));
    }

protected:
    // These hooks do nothing, so the timing contains the core's own work and the graph.
    void channelsChanged (int, int) override {}
    void prepare (double, int) override {}
    void release() override {}
    void resetProcessing() override {}

private:
    static PluginCoreOptions makeOptions()
    {
        PluginCoreOptions options;
        options.withNumInputChannels (2).withNumOutputChannels (2).withBuses (
            PluginCoreOptions::Buses()
                .withInput ("Stereo Input", juce::AudioChannelSet::stereo(), true)
                .withOutput ("Stereo Output", juce::AudioChannelSet::stereo(), true));
        options.programChangesEnabled = true;
        options.midiLearnEnabled = true;
        return options;
    }

    VoiceManager_Unmanaged voices;
};

/** A playing host transport. */
class PlayingHead final : public juce::AudioPlayHead
{
public:
    // Reports a fixed 120 bpm in 4/4, always playing; only ppq changes, as coreBlock advances it.
    juce::Optional<PositionInfo> getPosition() const override
    {
        PositionInfo info;
        info.setBpm (120.0);
        info.setTimeSignature (TimeSignature { 4, 4 });
        info.setPpqPosition (ppq);
        info.setIsPlaying (true);
        return info;
    }
    double ppq = 0.0;
};

void fillNoise (juce::AudioBuffer<float>& buffer)
{
    std::mt19937 rng (42);
    std::uniform_real_distribution<float> noise (-1.0f, 1.0f);
    for (int c = 0; c < buffer.getNumChannels(); ++c)
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            buffer.setSample (c, i, noise (rng));
}

void setCounters (benchmark::State& state, int blockSize)
{
    // The iteration-invariant rate divides audio seconds by wall time: 128 samples (2.9 ms)
    // processed in 29 µs give 100.
    state.counters["rtf"] = benchmark::Counter (blockSize / static_cast<double> (sampleRate),
                                                benchmark::Counter::kIsIterationInvariantRate);
}

void coreBlock (benchmark::State& state)
{
    const int blockSize = static_cast<int> (state.range (0));
    BenchCore core;
    PlayingHead head;
    core.setPlayHead (&head);
    // Prepared with 128 whatever the benchmark's block size is.
    core.prepareToPlay (sampleRate, 128);

    juce::AudioBuffer<float> input (2, blockSize), buffer (2, blockSize);
    fillNoise (input);
    juce::MidiBuffer midi;

    for (auto _ : state)
    {
        // Each iteration starts from the same noise, so no block processes the previous block's
        // output.
        buffer.makeCopyOf (input, true);
        core.processBlock (buffer, midi);
        // At 120 bpm, two quarter notes pass per second: a block of 512 samples moves ppq forward
        // by about 0.0232.
        head.ppq += blockSize / static_cast<double> (sampleRate) * 2.0;
        benchmark::DoNotOptimize (buffer.getReadPointer (0));
        benchmark::ClobberMemory();
    }
    // The core is destroyed after head, so it is detached here and holds no pointer to it during
    // destruction.
    core.setPlayHead (nullptr);
    setCounters (state, blockSize);
}

void bareEngineBlock (benchmark::State& state)
{
    // The same work without the core: the engine run directly on 128-sample pieces of the block,
    // as the core cuts it.
    const int blockSize = static_cast<int> (state.range (0));
    VoiceManager_Unmanaged voices (numVoices);
    AudioEngine engine;
    buildGraph (engine, voices);
    engine.setSampleRate (sampleRate);
    auto events = startEvents();

    juce::AudioBuffer<float> input (2, blockSize), buffer (2, blockSize);
    fillNoise (input);
    {
        buffer.makeCopyOf (input, true);
        float* outs[2] = { buffer.getWritePointer (0), buffer.getWritePointer (1) };
        // A one-sample warm-up with no input delivers the start events once, outside the timing,
        // as the core's queued events are.
        engine.process (nullptr, outs, 1, events.data(), static_cast<int> (events.size()), false);
    }

    for (auto _ : state)
    {
        buffer.makeCopyOf (input, true);
        for (int offset = 0; offset < blockSize; offset += 128)
        {
            // The last piece may be shorter: a block of 64 gives one piece of 64, and 512 gives
            // four pieces of 128.
            const int len = std::min (128, blockSize - offset);
            float* outs[2] = { buffer.getWritePointer (0) + offset, buffer.getWritePointer (1) + offset };
            // The inputs alias the outputs, so the engine processes in place, like the buffer
            // handed to processBlock.
            const float* ins[2] = { outs[0], outs[1] };
            engine.process (ins, outs, len, nullptr, 0, false);
        }
        benchmark::DoNotOptimize (buffer.getReadPointer (0));
        benchmark::ClobberMemory();
    }
    setCounters (state, blockSize);
}
} // namespace

BENCHMARK (coreBlock)->ArgName ("block")->Arg (64)->Arg (128)->Arg (512);
BENCHMARK (bareEngineBlock)->ArgName ("block")->Arg (64)->Arg (128)->Arg (512);
