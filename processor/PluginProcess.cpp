#include "processor/PluginProcess.h"

#include "core/events/EventQueue.h"
#include "core/midi/MIDIPresetLoaderThread.h"
#include "core/params/ParameterChangeHandlers.h"
#include "core/params/ParameterFormatters.h"
#include "core/params/ParameterManager.h"
#include "engine/graph/AudioRenderer.h"
#include "engine/graph/VoiceManager.h"
#include "processor/graph/GraphAddresses.h"
#include "processor/graph/ProcessingGraph.h"
#include "processor/handlers/EchoChangeHandlers.h"
#include "processor/params/ParameterTable.h"
#include "processor/partsets/PartsetKinds.h"
#include "processor/text/ValueParsing.h"
#include "processor/text/ValueTexts.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

PluginCoreOptions PluginProcess::makeOptions()
{
    PluginCoreOptions options;
    options
        .withBuses (juce::AudioProcessor::BusesProperties()
                        .withInput ("Stereo Input", juce::AudioChannelSet::stereo(), true)
                        .withOutput ("Stereo Output", juce::AudioChannelSet::stereo(), true))
        .withNumInputChannels (2)
        .withNumOutputChannels (2);
    options.programChangesEnabled = true;
    options.midiLearnEnabled = true;
    return options;
}

PluginProcess::PluginProcess()
    : PluginCore (makeOptions()),
      formatters (std::make_unique<ParameterFormatters>()),
      changeHandlers (std::make_unique<ParameterChangeHandlers>()),
      handlers (std::make_unique<EchoChangeHandlers> (getEventQueue()))
{
    // The graph exists before the parameters, and the handlers before initialise(): setting the
    // defaults there queues the events that configure the graph.
    buildGraph();
    defineParameters();
    definePartsets();
    initialise();
}

namespace
{
/** Constant-initialised, so a maker installed by another library's static initialiser is never
    overwritten by this one's. */
std::atomic<PluginProcess::EditorMaker>& editorMakerSlot() noexcept
{
    static std::atomic<PluginProcess::EditorMaker> slot { nullptr };
    return slot;
}
} // namespace

void PluginProcess::setEditorMaker (EditorMaker maker) noexcept { editorMakerSlot().store (maker); }

PluginProcess::EditorMaker PluginProcess::getEditorMaker() noexcept { return editorMakerSlot().load(); }

bool PluginProcess::hasEditor() const { return getEditorMaker() != nullptr; }

juce::AudioProcessorEditor* PluginProcess::createEditor()
{
    auto maker = getEditorMaker();
    return maker != nullptr ? maker (*this) : nullptr;
}

PluginProcess::~PluginProcess()
{
    // A program change still being loaded would set parameters, and so call the handlers,
    // while they are destroyed; the core would stop the thread only after that.
    if (auto* loader = getMidiProgramLoader())
        loader->stopThread (-1);

    voiceManager.reset();
    handlers.reset();
    changeHandlers.reset();
    formatters.reset();
}

bool PluginProcess::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    const auto fits = [] (const juce::AudioChannelSet& set) {
        return set == juce::AudioChannelSet::mono() || set == juce::AudioChannelSet::stereo();
    };
    return layouts.inputBuses.size() == 1 && layouts.outputBuses.size() == 1 &&
        fits (layouts.getMainInputChannelSet()) && fits (layouts.getMainOutputChannelSet());
}

namespace
{
/** Whether any of the n samples is larger in magnitude than limit, or is a NaN or an infinity.
    The test compares the bits of the magnitudes (those of a NaN or an infinity, an exponent of
    all ones, lie above every finite float's) rather than calling std::isfinite, so the loop runs
    in vector lanes. */
bool anyBeyond (const float* x, int n, float limit) noexcept
{
    std::uint32_t limitBits;
    std::memcpy (&limitBits, &limit, sizeof limitBits);
    std::uint32_t found = 0;
    for (int i = 0; i < n; ++i)
    {
        std::uint32_t bits;
        std::memcpy (&bits, x + i, sizeof bits);
        found |= static_cast<std::uint32_t> ((bits & 0x7fffffffu) > limitBits);
    }
    return found != 0;
}

/** Whether any of the n samples is a NaN or an infinity. */
bool anyNonFinite (const float* x, int n) noexcept { return anyBeyond (x, n, std::numeric_limits<float>::max()); }

/** The loudest input sample the engine is given, 60 dB over full scale, which no real signal
    reaches. A burst far beyond it would ring in the echo lines for half a minute and more before
    dying away, and would drive the voice filters far outside their working range. */
constexpr float inputLimit = 1000.0f;

/** Replaces every NaN and infinity among the host's samples by 0 and clamps the others to
    +-inputLimit; the samples within the limit, all of them in any real signal, stay as they
    are. */
void guardInput (juce::AudioBuffer<float>& buffer) noexcept
{
    const int n = buffer.getNumSamples();
    for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
    {
        if (! anyBeyond (buffer.getReadPointer (ch), n, inputLimit))
            continue;
        float* x = buffer.getWritePointer (ch);
        for (int i = 0; i < n; ++i)
            x[i] = std::isfinite (x[i]) ? std::clamp (x[i], -inputLimit, inputLimit) : 0.0f;
    }
}
} // namespace

void PluginProcess::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    if (! getAudioState().prepared.load())
    {
        buffer.clear();
        return;
    }

    // A NaN or an infinity that reached the echo lines would circulate there, and in the filters'
    // memories, for good; the engine hears silence in its place, and a finite burst far beyond
    // any real signal is clamped.
    guardInput (buffer);
    PluginCore::processBlock (buffer, midi);

    // Finite input can still overflow inside (a huge level times the gains). Whatever that left
    // in the lines and filters is cleared before the next block, so the output recovers at once.
    const int outputs = std::min (buffer.getNumChannels(), getTotalNumOutputChannels());
    for (int ch = 0; ch < outputs; ++ch)
        if (anyNonFinite (buffer.getReadPointer (ch), buffer.getNumSamples()))
        {
            resetProcessing();
            break;
        }
}

void PluginProcess::buildGraph()
{
    voiceManager = std::make_shared<VoiceManager_Unmanaged> (graphModule::numVoices);
    buildProcessingGraph (getAudioRenderer(), getEventQueue(), *voiceManager);
}

void PluginProcess::defineParameters()
{
    declareParameters (getParameterManager());
    handlers->registerAll (*changeHandlers);
    ValueTexts::addFormatters (*formatters, [this] { return getTimeSnapChoice(); });
}

void PluginProcess::definePartsets() { PartsetKinds::registerWith (getPartsetRegistry()); }

int PluginProcess::getTimeSnapChoice() const noexcept { return handlers->getTimeSnapChoice(); }

void PluginProcess::parameterChanged (int samplePosition, int parameterIndex, float dspValue)
{
    changeHandlers->call (parameterIndex, samplePosition, dspValue);
}

juce::String PluginProcess::getChoiceText (int parameterIndex, int choice)
{
    return formatters->getChoiceText (parameterIndex, choice);
}

juce::String PluginProcess::getValueText (int parameterIndex, float value)
{
    return formatters->getValueText (parameterIndex, value);
}

juce::String PluginProcess::shortenText (int parameterIndex, const juce::String& text)
{
    return ValueParsing::shortenText (parameterIndex, text);
}

bool PluginProcess::parseText (int parameterIndex, const juce::String& text, float& value)
{
    return ValueParsing::parseText (parameterIndex, text, getTimeSnapChoice(), value);
}

void PluginProcess::stateLoaded() { reset(); }

void PluginProcess::channelsChanged (int numInputs, int numOutputs)
{
    connectHostLayout (getAudioRenderer(), getEventQueue(), numInputs, numOutputs);
    reset();
}

void PluginProcess::prepare (double, int) {}

void PluginProcess::release() {}

void PluginProcess::resetProcessing()
{
    getAudioRenderer().resetModules();
    // The latency delays hold the last input; cleared, they stay silent until refilled.
    CompoundEvent<2> clear;
    clear.add (makeClearOutputsEvent().toInputChain (graphModule::latencyDelayLeft));
    clear.add (makeClearOutputsEvent().toInputChain (graphModule::latencyDelayRight));
    getEventQueue().pushCompound (clear);
}
