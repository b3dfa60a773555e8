#pragma once

// The echo's whole signal path without the plug-in shell: the engine with the product's graph, the
// event queue, the parameter model with the full table and the change handlers. Parameters are set
// as a host would (normalised), and blocks are processed as the core does (queue drained first).

#include "core/events/EventQueue.h"
#include "core/params/ParameterChangeHandlers.h"
#include "core/params/ParameterHooks.h"
#include "core/params/ParameterManagerImpl.h"
#include "core/util/AsyncBroadcaster.h"
#include "core/util/ModifiedFlag.h"
#include "engine/graph/AudioRenderer.h"
#include "engine/graph/VoiceManager.h"
#include "processor/graph/ProcessingGraph.h"
#include "processor/handlers/EchoChangeHandlers.h"
#include "processor/params/ParameterIndex.h"
#include "processor/params/ParameterTable.h"

#include <algorithm>
#include <memory>
#include <vector>

namespace echo_rig
{
class EchoRig final : private ParameterHooks
{
public:
    explicit EchoRig (double sampleRate = 44100.0, int numInputs = 2, int numOutputs = 2)
        : parameterBroadcaster (30),
          statusBroadcaster (30),
          modified (statusBroadcaster),
          parameters (parameterBroadcaster, *this, modified),
          handlers (queue)
    {
        pending.reserve (8192);
        buildProcessingGraph (renderer, queue, voiceManager);
        declareParameters (parameters);
        handlers.registerAll (changeHandlers);
        for (int i = 0; i < parameters.getNumParameters(); ++i)
            parameters.setValue (0, i, parameters.getDefaultValue (i));
        prepare (sampleRate, numInputs, numOutputs);
    }

    void prepare (double sampleRate, int numInputs, int numOutputs)
    {
        renderer.setSampleRate (static_cast<float> (sampleRate));
        for (int i = 0; i < 2; ++i)
        {
            renderer.setInputEnabled (i, i < numInputs);
            renderer.setOutputEnabled (i, i < numOutputs);
        }
        connectHostLayout (renderer, queue, numInputs, numOutputs);
    }

    /** Sets a parameter as the host does, normalised, at the given sample of the next block. */
    void set (int index, float normalised, int samplePosition = 0)
    {
        parameters.setValue (samplePosition, index, normalised);
    }

    /** Sets a parameter by its real (display) value. */
    void setDisplay (int index, float value) { parameters.setDisplayValue (0, index, value); }

    /** Sets a choice parameter to choice c. */
    void setChoice (int index, int c)
    {
        const auto& d = getParameterDefinition (index);
        set (index, static_cast<float> (c) / d.dspMax);
    }

    /** Renders a stereo input in blocks of blockSize; returns the two outputs. */
    void render (const std::vector<float>& inLeft, const std::vector<float>& inRight, std::vector<float>& outLeft,
                 std::vector<float>& outRight, int blockSize = 128)
    {
        const size_t n = inLeft.size();
        outLeft.assign (n, 0.0f);
        outRight.assign (n, 0.0f);
        for (size_t start = 0; start < n; start += static_cast<size_t> (blockSize))
        {
            const int len = static_cast<int> (std::min (n - start, static_cast<size_t> (blockSize)));
            const float* ins[] = { inLeft.data() + start, inRight.data() + start };
            float* outs[] = { outLeft.data() + start, outRight.data() + start };
            processBlock (ins, outs, len);
        }
    }

    /** [audio thread] One block, as the core runs it: drain, then process. */
    void processBlock (const float* const* ins, float* const* outs, int n) noexcept
    {
        pending.clear();
        queue.drain (pending);
        renderer.process (ins, outs, n, pending.data(), static_cast<int> (pending.size()), false);
    }

    // The engine keeps a plain pointer to the voice manager, so the manager outlives it.
    VoiceManager_Unmanaged voiceManager { 5 };
    AudioRenderer renderer;
    EventQueue queue { 4096 };
    AsyncBroadcaster parameterBroadcaster;
    AsyncBroadcaster statusBroadcaster;
    ModifiedFlag modified;
    ParameterManagerImpl parameters;
    ParameterChangeHandlers changeHandlers;
    EchoChangeHandlers handlers;
    std::vector<EngineEvent> pending;

private:
    void parameterChanged (int samplePosition, int index, float dspValue) override
    {
        changeHandlers.call (index, samplePosition, dspValue);
    }
    juce::String getChoiceText (int, int) override { return {}; }
    juce::String getValueText (int, float) override { return {}; }
};
} // namespace echo_rig
