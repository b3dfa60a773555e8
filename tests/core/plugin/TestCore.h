/*
 * Builds a PluginCore test double whose constructor reserves every recording list, then wires the
 * audio graph, defines seven parameters and calls initialise, in that order. Host input 1 runs
 * through the EventLog module into the left gain, host input 2 goes straight into the right gain,
 * and the two gains feed the host outputs. parameterChanged turns gain and lane edits into timed
 * value events on the core's event queue, aimed at the gains or the log. The overridden hooks only
 * count calls or append to capacity-bounded lists that tests inspect afterwards. logLinesOf reads
 * this instance's lines back out of the shared log file.
 */
#pragma once

// A small product on top of PluginCore for the core's tests and benchmark: host inputs pass a
// logging module and a gain each way; parameter 0 sets the gain, parameters 1 to 4 send their
// values to the logging module, 5 and 6 are choices. Every hook records what it was given into
// storage reserved up front, so that recording allocates nothing on the audio thread.

#include "core/events/EventQueue.h"
#include "core/params/ParameterManager.h"
#include "core/plugin/PluginCore.h"
#include "engine/events/CompoundEvent.h"
#include "engine/graph/AudioRenderer.h"
#include "storage/log/InstanceLog.h"
#include "storage/log/LogFile.h"
#include "tests/engine/TestModules.h"

#include <atomic>
#include <functional>
#include <vector>

namespace core_testing
{
/** 1 input, 1 output: passes its input through and remembers every value event it gets. */
class EventLog final : public Module
{
public:
    // buildGraph registers the EventLog factory under this id and then adds the module by it.
    static constexpr int typeId = 1100;

    EventLog()
    {
        numInputs = 1;
        numOutputs = 1;
        // handleEvent stops recording at capacity, so this reservation caps the log and keeps
        // push_back from reallocating while audio runs.
        received.reserve (200000);
    }

    void bindPorts() override
    {
        inputs.bind (0, in);
        outputs.bind (0, out);
    }
    bool configure() noexcept override { return true; }
    void process (int n) noexcept override
    {
        // The input is read with the step its port reports, while the output is written one sample
        // after another.
        const int step = inputs.stride (0);
        for (int i = 0; i < n; ++i, in += step)
            *out++ = *in;
    }
    void handleEvent (const EngineEvent& e) noexcept override
    {
        // Only value events are kept. For lane events, intValue is the parameter index that
        // TestCore::parameterChanged sets with withInt. Once the log is full, further events are
        // dropped.
        if (e.type == EngineEvent::value && received.size() < received.capacity())
            received.push_back ({ e.intValue, e.floatValue, e.time });
    }

    // One recorded value event: lane comes from intValue, and time is the event's sample position.
    struct Entry
    {
        int lane;
        float value;
        int time;
    };

    const float* in = nullptr;
    float* out = nullptr;
    std::vector<Entry> received;
};

// The lanes use indices firstLaneParam to firstLaneParam + numLanes - 1, that is 1 to 4, so
// modeParam follows at 5. numLanes is a count that shares this enum, not an index.
enum Params : int
{
    gainParam = 0,
    firstLaneParam = 1,
    numLanes = 4,
    modeParam = 5,
    flagParam = 6,
    numParams = 7
};

// Slot ids in the output chain. buildGraph separately uses slots 1 and 2 of the input chain for
// the host inputs.
enum Modules : int
{
    gainLeft = 1,
    gainRight = 2,
    logModule = 3
};

class TestCore : public PluginCore
{
public:
    // Recorded by noteOn and noteOff. noteOff stores a velocity of 0.
    struct Note
    {
        int position;
        int note;
        int velocity;
        int channel;
    };
    // Recorded by the other MIDI hooks. a holds the controller or note number where the hook has
    // one, and 0 otherwise.
    struct Value
    {
        int position;
        int a;
        int channel;
        float value;
    };

    // Two channels each way on stereo buses that are both enabled by default. The two flags are
    // passed on unchanged.
    static PluginCoreOptions makeOptions (bool programChanges = true, bool midiLearn = true)
    {
        PluginCoreOptions options;
        options.withNumInputChannels (2).withNumOutputChannels (2).withBuses (
            PluginCoreOptions::Buses()
                .withInput ("Stereo Input", juce::AudioChannelSet::stereo(), true)
                .withOutput ("Stereo Output", juce::AudioChannelSet::stereo(), true));
        options.programChangesEnabled = programChanges;
        options.midiLearnEnabled = midiLearn;
        return options;
    }

    // Every list is reserved before the graph starts or initialise runs, so no hook call can ever
    // make record grow a vector.
    explicit TestCore (PluginCoreOptions options = makeOptions()) : PluginCore (std::move (options))
    {
        // Each list holds 4096 entries; record silently drops anything beyond that.
        for (auto* v : { &noteOns, &noteOffs })
            v->reserve (4096);
        for (auto* v : { &allOffs, &wheels, &pressures, &controllers, &aftertouches })
            v->reserve (4096);
        subBlocks.reserve (4096);
        subBlockTransport.reserve (4096);
        midiPositions.reserve (4096);

        buildGraph();
        defineParameters();
        initialise();
    }

    ~TestCore() override = default;

    bool isBusesLayoutSupported (const BusesLayout&) const override { return true; }
    /** Null unless a test installs a maker. */
    juce::AudioProcessorEditor* createEditor() override { return makeEditor != nullptr ? makeEditor (*this) : nullptr; }
    std::function<juce::AudioProcessorEditor*(TestCore&)> makeEditor;

    // Every change is counted, but only gain and lane changes produce events; mode and flag
    // produce none. Both gain events carry the same value and sample position and are pushed as
    // one compound event. A lane edit to index 3, for example, reaches the log as an entry with
    // lane 3.
    void parameterChanged (int samplePosition, int index, float dspValue) override
    {
        ++changes;
        if (index == gainParam)
        {
            CompoundEvent<2> both;
            both.add (makeValueEvent (dspValue).toOutputChain (gainLeft).atTime (samplePosition));
            both.add (makeValueEvent (dspValue).toOutputChain (gainRight).atTime (samplePosition));
            getEventQueue().pushCompound (both);
        }
        else if (index >= firstLaneParam && index < firstLaneParam + numLanes)
        {
            getEventQueue().push (
                makeValueEvent (dspValue).withInt (index).toOutputChain (logModule).atTime (samplePosition));
        }
    }

    juce::String getChoiceText (int index, int choice) override
    {
        // StringArray's operator[] returns an empty string for an index outside 0 to 3.
        if (index == modeParam)
            return juce::StringArray { "Off", "Low Pass Filter Mode", "BP", "HP" }[choice];
        // Flag's range is 0 to 0, so it has a single choice.
        if (index == flagParam)
            return "Only";
        return {};
    }

    juce::String shortenText (int index, const juce::String& text) override
    {
        // Mode texts are cut to three characters, so "Low Pass Filter Mode" becomes "Low"; other
        // parameters keep their text.
        return index == modeParam ? text.substring (0, 3) : text;
    }

    bool parseText (int index, const juce::String& text, float& value) override
    {
        // Every text is recorded, including ones that are rejected. Only "half" on gain is
        // accepted; any other text returns false and leaves value untouched.
        parsedTexts.add (text);
        if (index == gainParam && text == "half")
        {
            value = 0.5f;
            return true;
        }
        return false;
    }

    void stateLoaded() override { ++statesLoaded; }

    // The cast result is dereferenced without a check; buildGraph puts an EventLog in this slot.
    EventLog& getEventLog() { return *dynamic_cast<EventLog*> (getModule (chain::output, logModule)); }
    const TransportState& getEngineTransport() { return getAudioRenderer().getEngine().getTransport(); }

    std::vector<Note> noteOns, noteOffs;
    std::vector<Value> allOffs, wheels, pressures, controllers, aftertouches;
    std::vector<int> subBlocks;
    /** The engine's transport when each sub-block began. */
    std::vector<TransportState> subBlockTransport;
    std::vector<int> midiPositions;
    juce::StringArray parsedTexts;
    int prepared = 0, released = 0, resets = 0, statesLoaded = 0;
    // Both values stay at -1 until channelsChanged has been called once.
    int channelChanges = 0, lastInputs = -1, lastOutputs = -1;
    double preparedRate = 0.0;
    int preparedBlock = 0;
    std::atomic<int> changes { 0 };

protected:
    void channelsChanged (int numInputs, int numOutputs) override
    {
        ++channelChanges;
        lastInputs = numInputs;
        lastOutputs = numOutputs;
    }
    void prepare (double rate, int maximumBlockSize) override
    {
        ++prepared;
        preparedRate = rate;
        preparedBlock = maximumBlockSize;
    }
    void release() override { ++released; }
    void resetProcessing() override { ++resets; }

    void noteOn (int position, int note, std::uint8_t velocity, int channel) override
    {
        record (noteOns, { position, note, velocity, channel });
    }
    void noteOff (int position, int note, int channel) override { record (noteOffs, { position, note, 0, channel }); }
    void allNotesOff (int position, int channel) override { record (allOffs, { position, 0, channel, 0.0f }); }
    void pitchWheel (int position, int channel, float value) override
    {
        record (wheels, { position, 0, channel, value });
    }
    void channelPressure (int position, int channel, float value) override
    {
        record (pressures, { position, 0, channel, value });
    }
    void controllerChanged (int position, int controller, int channel, float value) override
    {
        record (controllers, { position, controller, channel, value });
    }
    void polyAftertouch (int position, int note, int channel, float value) override
    {
        record (aftertouches, { position, note, channel, value });
    }
    void beginProcessBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override
    {
        // One entry per sub-block, so tests can see how host blocks were split and what the engine
        // transport was at each split.
        record (subBlocks, buffer.getNumSamples());
        record (subBlockTransport, getEngineTransport());
        for (const auto m : midi)
            record (midiPositions, m.samplePosition);
    }

private:
    template <typename T>
    static void record (std::vector<T>& list, const T& entry)
    {
        // The capacity check means push_back never reallocates; entries past the reservation are
        // lost.
        if (list.size() < list.capacity())
            list.push_back (entry);
    }

    void buildGraph()
    {
        auto& renderer = getAudioRenderer();
        // Module types must be registered before addModule can create modules of those types.
        testing_modules::registerTestModules (renderer.getEngine());
        renderer.registerModuleType (EventLog::typeId, [] { return std::unique_ptr<Module> (new EventLog()); });

        for (int side = 0; side < 2; ++side)
            renderer.addModule (testing_modules::hostInputType, chain::input, 1 + side);

        renderer.addModule (EventLog::typeId, chain::output, logModule);
        renderer.addModule (testing_modules::gainType, chain::output, gainLeft);
        renderer.addModule (testing_modules::gainType, chain::output, gainRight);
        // Input 1 goes to the log, the log goes to the left gain, and input 2 goes to the right
        // gain.
        renderer.connect (chain::input, 1, 0, chain::output, logModule, 0);
        renderer.connect (chain::output, logModule, 0, chain::output, gainLeft, 0);
        renderer.connect (chain::input, 2, 0, chain::output, gainRight, 0);

        renderer.setNumInputs (2);
        renderer.setNumOutputs (2);
        for (int side = 0; side < 2; ++side)
        {
            // Host side 0 is fed from input slot 1 and leaves through gainLeft; side 1 uses slot 2
            // and gainRight.
            renderer.routeInput (side, 1 + side, 0);
            renderer.routeOutput (side, side == 0 ? gainLeft : gainRight, 0);
        }
        // Started only after every module, connection and route exists.
        renderer.start();
    }

    void defineParameters()
    {
        auto& p = getParameterManager();
        p.setNumParameters (numParams);
        // Passing -1 as the number gives a plain name. Lanes pass 1 to 4, which the preset tests
        // see as ids Lane1 to Lane4.
        p.setName (gainParam, "Gain", -1);
        p.setDspCurve (gainParam, ParameterCurve::linear, 0.0f, 1.0f);
        // Gain's DSP range of 0 to 1 is shown linearly as 0 to 100.
        p.setDisplayCurve (gainParam, ParameterCurve::linear, 0.0f, 100.0f, 1, " percent of input");
        p.setDefaultValue (gainParam, 1.0f);

        for (int lane = 0; lane < numLanes; ++lane)
        {
            p.setName (firstLaneParam + lane, "Lane", lane + 1);
            p.setDspCurve (firstLaneParam + lane, ParameterCurve::linear, 0.0f, 1.0f);
            p.setDisplayCurve (firstLaneParam + lane, ParameterCurve::linear, 0.0f, 1.0f, 3, "");
        }

        p.setName (modeParam, "Mode", -1);
        // The range 0 to 3 matches the four texts in getChoiceText.
        p.setDspCurve (modeParam, ParameterCurve::choice, 0.0f, 3.0f);
        p.setDisplayCurve (modeParam, ParameterCurve::choice, 0.0f, 3.0f, 0, "");
        p.setTextMode (modeParam, ParameterManager::choiceOfValue);
        p.setParameterClass (modeParam, 1);

        p.setName (flagParam, "Flag", -1);
        p.setDspCurve (flagParam, ParameterCurve::choice, 0.0f, 0.0f);
        p.setDisplayCurve (flagParam, ParameterCurve::choice, 0.0f, 0.0f, 0, "");
        p.setTextMode (flagParam, ParameterManager::choiceOfValue);
    }
};

/** The lines the instance wrote to the log, without time and tag. */
inline juce::StringArray logLinesOf (PluginCore& core)
{
    juce::StringArray result, lines;
    auto* log = logging::getLog();
    // Without a global log, the result is an empty array.
    if (log == nullptr)
        return result;

    // For each line containing this instance's tag followed by a space, the text after the first
    // occurrence is kept. Lines from other instances are skipped.
    const auto tag = core.getInstanceLog().getTag() + " ";
    lines.addLines (log->getFile().loadFileAsString());
    for (const auto& line : lines)
        if (const int at = line.indexOf (tag); at >= 0)
            result.add (line.substring (at + tag.length()));
    return result;
}
} // namespace core_testing
