/*
 * Builds the echo's audio graph in the engine and later wires the host channels into it. A local
 * Builder wraps the renderer and the event queue. It turns a refused module into an exception and
 * gives short forms for connections and queued settings. buildProcessingGraph first configures the
 * renderer, then adds the input chain, meters, tracker, noise sources, every voice chain, the LFOs
 * and the output side, with each module added before any connection that names it. It then routes
 * the host channels, queues the first settings, sets the delay maxima and starts the renderer. The
 * links from host buffers to inputs and from mixers to outputs are left open until
 * connectHostLayout makes them for the host's layout.
 */
#include "processor/graph/ProcessingGraph.h"

#include "core/events/EventQueue.h"
#include "engine/graph/AudioRenderer.h"
#include "engine/graph/Module.h"
#include "engine/graph/VoiceManager.h"
#include "processor/graph/GraphAddresses.h"
#include "processor/modules/ProductModules.h"

#include <stdexcept>
#include <string>

// Pushes the rise time and then the fall time with the same ms, so the module glides equally long
// in both directions; both events go to one input-chain module.
void queueInputGlide (EventQueue& queue, int module, float ms)
{
    queue.push (makeRiseTimeEvent (ms).toInputChain (module));
    queue.push (makeFallTimeEvent (ms).toInputChain (module));
}

// Same pair as queueInputGlide, but toAllVoices sends it to that module index in every voice
// chain.
void queueVoiceGlide (EventQueue& queue, int module, float ms)
{
    queue.push (makeRiseTimeEvent (ms).toAllVoices (module));
    queue.push (makeFallTimeEvent (ms).toAllVoices (module));
}

namespace
{
namespace m = graphModule;
namespace u = unitType;

// Shorthands for the two fixed chains; voice chains are addressed by their voice number, 0 to
// numVoices - 1, as the loops below do.
constexpr int in = chain::input;
constexpr int out = chain::output;

/** Graph building with the failures turned into exceptions: a module the engine refuses would
    leave every handler that addresses it silently without effect. */
class Builder
{
public:
    // Holds references only, so the renderer and queue must outlive the builder, which lives for
    // one buildProcessingGraph call.
    Builder (AudioRenderer& r, EventQueue& q) : renderer (r), queue (q) {}

    void add (int type, int chainId, int index)
    {
        // addModule returns the index the module was placed at, and any value other than the
        // requested index counts as refusal. For example, asking for module 7 and getting anything
        // but 7 back throws, naming chain, index and the engine's last error.
        if (renderer.addModule (type, chainId, index) != index)
            throw std::runtime_error ("The audio graph could not be built: module " + std::to_string (index) +
                                      " of chain " + std::to_string (chainId) + " was refused (" +
                                      renderer.getEngine().getLastError() + ").");
    }

    void addToVoices (int type, int index)
    {
        for (int v = 0; v < m::numVoices; ++v)
            add (type, v, index);
    }

    void connect (int srcChain, int srcModule, int srcPort, int dstChain, int dstModule, int dstInput)
    {
        // Passed straight through with the result unread, so only module additions can throw;
        // ports and inputs count from 0.
        renderer.connect (srcChain, srcModule, srcPort, dstChain, dstModule, dstInput);
    }

    /** Within one voice chain: source and destination in the same voice. */
    void connectInVoice (int v, int srcModule, int srcPort, int dstModule, int dstInput)
    {
        connect (v, srcModule, srcPort, v, dstModule, dstInput);
    }

    void push (const EngineEvent& e) { queue.push (e); }

    void inputGlide (int module, float ms) { queueInputGlide (queue, module, ms); }

    void voiceGlide (int module, float ms) { queueVoiceGlide (queue, module, ms); }

    void voiceBounds (int module, float lo, float hi)
    {
        // Lower bound first, then upper, to the same module of every voice, e.g. timeBounds
        // receives 5 and 4000.
        push (makeLowerBoundEvent (lo).toAllVoices (module));
        push (makeUpperBoundEvent (hi).toAllVoices (module));
    }

    void voiceSmoothing (int module, float coefficient)
    {
        push (makeSmoothingEvent (coefficient).toAllVoices (module));
    }

    void maximumDelay (int chainId, int module, int ms)
    {
        // Setting id 0 is the one this helper uses for the delay length in ms; it is applied on
        // the renderer at once instead of going through the queue.
        ModuleSetting setting;
        setting.id = 0;
        setting.value = ms;
        renderer.applyModuleSetting (chainId, module, setting);
    }

private:
    AudioRenderer& renderer;
    EventQueue& queue;
};

void addInputChain (Builder& b)
{
    // The transport state's outputs are read elsewhere: port 1 by every voice's sync quantizer and
    // port 4 as the divisor of the tracker latency.
    b.add (u::transport, in, m::state);
    // Host buffers get the host channels through routeInput; connectHostLayout links them to
    // inputLeft and inputRight.
    b.add (u::buffer, in, m::hostLeft);
    b.add (u::buffer, in, m::hostRight);
    b.add (u::inertia, in, m::inputGain);
    b.add (u::inertia, in, m::outputGain);
    // Input 0 of each multiplier is the host signal, linked in connectHostLayout, and input 1 is
    // the gliding input gain, so the gain applies before the tracker, the voices and the dry path.
    b.add (u::multiply, in, m::inputLeft);
    b.add (u::multiply, in, m::inputRight);
    // Mix of the gained left and right inputs, one of the three tracker sources onTrackChannel can
    // pick.
    b.add (u::crossfade, in, m::trackerMix);
    b.connect (in, m::inputGain, 0, in, m::inputLeft, 1);
    b.connect (in, m::inputGain, 0, in, m::inputRight, 1);
    b.connect (in, m::inputLeft, 0, in, m::trackerMix, 0);
    b.connect (in, m::inputRight, 0, in, m::trackerMix, 1);
}

void addMeters (Builder& b)
{
    // All four meters live in the output chain, but the input meters read the input chain's gained
    // signals; the output meters are fed in addOutputSide.
    b.add (u::levelMeter, out, m::inputMeterLeft);
    b.add (u::levelMeter, out, m::inputMeterRight);
    b.add (u::levelMeter, out, m::outputMeterLeft);
    b.add (u::levelMeter, out, m::outputMeterRight);
    b.connect (in, m::inputLeft, 0, out, m::inputMeterLeft, 0);
    b.connect (in, m::inputRight, 0, out, m::inputMeterRight, 0);
}

void addTracker (Builder& b)
{
    // The tracker band-limits its input through a high-pass and then a low-pass before the pitch
    // guess; the filter amounts are constants driven by the trackHP and trackLP parameters.
    b.add (u::constant, in, m::trackerHighPassAmount);
    b.add (u::constant, in, m::trackerLowPassAmount);
    b.add (u::genFilter, in, m::trackerHighPass);
    b.add (u::genFilter, in, m::trackerLowPass);
    b.add (productModule::pitchGuess, in, m::pitchGuess);
    // Latency path: trackerLatency times 1000 (set in queueFirstSettings), divided by transport
    // port 4, gives latencyMs, which drives both latency delays and, times -1, minusLatencyMs.
    b.add (u::inertia, in, m::trackerLatency);
    b.add (u::multiply, in, m::latencyTimes1000);
    b.add (u::divide, in, m::latencyMs);
    b.add (u::multiply, in, m::minusLatencyMs);
    b.add (u::delay, in, m::latencyDelayLeft);
    b.add (u::delay, in, m::latencyDelayRight);

    // The tracker starts on inputLeft; onTrackChannel later replaces this input 0.
    b.connect (in, m::inputLeft, 0, in, m::trackerHighPass, 0);
    b.connect (in, m::trackerHighPassAmount, 0, in, m::trackerHighPass, 1);
    b.connect (in, m::trackerHighPass, 0, in, m::trackerLowPass, 0);
    b.connect (in, m::trackerLowPassAmount, 0, in, m::trackerLowPass, 1);
    b.connect (in, m::trackerLowPass, 0, in, m::pitchGuess, 0);
    b.connect (in, m::trackerLatency, 0, in, m::latencyTimes1000, 0);
    b.connect (in, m::latencyTimes1000, 0, in, m::latencyMs, 0);
    b.connect (in, m::state, 4, in, m::latencyMs, 1);
    b.connect (in, m::latencyMs, 0, in, m::minusLatencyMs, 0);
    // These delays hold the inputs back by latencyMs; in diatonic shift mode onShiftMode feeds the
    // echo from them instead of the raw inputs.
    b.connect (in, m::inputLeft, 0, in, m::latencyDelayLeft, 0);
    b.connect (in, m::latencyMs, 0, in, m::latencyDelayLeft, 1);
    b.connect (in, m::inputRight, 0, in, m::latencyDelayRight, 0);
    b.connect (in, m::latencyMs, 0, in, m::latencyDelayRight, 1);
}

/** One modulation routing: LFO (run time) times depth, optionally smoothed, added to the base
    value (the sum's input 1 is connected at run time while the depth is not 0), clamped. */
void addRouting (Builder& b, int v, int multiplier, int smoother, int sum, int bounds, int depth, int base)
{
    // Multiplier input 1 is the depth; input 0 stays open until onModSource links an LFO output to
    // it.
    b.add (u::multiply, v, multiplier);
    b.connectInVoice (v, depth, 0, multiplier, 1);
    // A smoother of -1 means none; the resonance routing uses that, so its handler feeds the sum
    // straight from the multiplier.
    if (smoother >= 0)
    {
        b.add (u::smoother, v, smoother);
        b.connectInVoice (v, multiplier, 0, smoother, 0);
    }
    // The time sum gets the wider add4 because it takes more than base and modulation, e.g.
    // minusLatencyMs on input 2 in diatonic shift mode.
    b.add (sum == m::timeSum ? u::add4 : u::add, v, sum);
    // A base of -1 leaves input 0 open for the caller; addVoice links the time sum's input 0 after
    // this call.
    if (base >= 0)
        b.connectInVoice (v, base, 0, sum, 0);
    // The clamp range comes later from queueFirstSettings, e.g. 0 to 8 for volume.
    b.add (u::bounds, v, bounds);
    b.connectInVoice (v, sum, 0, bounds, 0);
}

void addVoice (Builder& b, int v)
{
    for (int index : { m::tune, m::delayTime })
        b.add (u::inertia, v, index);
    b.add (u::constant, v, m::syncTime);
    // Adds one inertia per index from feedback to volumeDepth, so it relies on graphModule
    // numbering that range consecutively.
    for (int index = m::feedback; index <= m::volumeDepth; ++index)
        b.add (u::inertia, v, index);

    addRouting (b, v, m::cutoffModulation, m::cutoffSmoother, m::cutoffSum, m::cutoffBounds, m::cutoffDepth, m::cutoff);
    addRouting (b, v, m::resonanceModulation, -1, m::resonanceSum, m::resonanceBounds, m::resonanceDepth, m::resonance);
    // The time sum's input 0 is the free or the synchronised time, chosen by "TempoSync".
    addRouting (b, v, m::timeModulation, m::timeSmoother, m::timeSum, m::timeBounds, m::timeDepth, -1);
    // Volume routing uses wetGain as its base, so wet volume and its modulation add before the 0
    // to 8 clamp.
    addRouting (b, v, m::panModulation, m::panSmoother, m::panSum, m::panBounds, m::panDepth, m::pan);
    addRouting (b, v, m::feedbackModulation, m::feedbackSmoother, m::feedbackSum, m::feedbackBounds, m::feedbackDepth,
                m::feedback);
    addRouting (b, v, m::volumeModulation, m::volumeSmoother, m::volumeSum, m::volumeBounds, m::volumeDepth,
                m::wetGain);

    // Synced time: the transport's port 1 and the syncTime constant go into the quantizer, then
    // through a very slow smoother (0.0002); onTempoSync switches the time sum's input 0 between
    // this smoother and delayTime.
    b.add (productModule::syncTimeQuantizer, v, m::syncQuantizer);
    b.add (u::smoother, v, m::syncSmoother);
    b.connect (in, m::state, 1, v, m::syncQuantizer, 0);
    b.connectInVoice (v, m::syncTime, 0, m::syncQuantizer, 1);
    b.connectInVoice (v, m::syncQuantizer, 0, m::syncSmoother, 0);
    // Free delay time is the default source of the time sum until tempo sync is switched on.
    b.connectInVoice (v, m::delayTime, 0, m::timeSum, 0);

    // noteRatio's input 0 is the pitch guess, linked by onVoiceOn once the voice is turned on;
    // diatonicShift adds the offset set by onDiatonicTune.
    b.add (productModule::noteRatio, v, m::noteRatio);
    b.add (u::add, v, m::diatonicShift);
    b.add (productModule::shift, v, m::echo);
    b.add (productModule::balance, v, m::balance);
    b.add (productModule::stereoSatFilter, v, m::filter);
    b.add (u::multiply, v, m::voiceLeft);
    b.add (u::multiply, v, m::voiceRight);

    b.connectInVoice (v, m::noteRatio, 0, m::diatonicShift, 0);
    // Echo inputs: 0 and 1 audio, 2 clamped time, 3 tune (or diatonicShift in diatonic mode), 4
    // clamped feedback; input 5 is left for onTuneModSource.
    b.connect (in, m::inputLeft, 0, v, m::echo, 0);
    b.connect (in, m::inputRight, 0, v, m::echo, 1);
    b.connectInVoice (v, m::timeBounds, 0, m::echo, 2);
    b.connectInVoice (v, m::tune, 0, m::echo, 3);
    b.connectInVoice (v, m::feedbackBounds, 0, m::echo, 4);
    b.connectInVoice (v, m::echo, 0, m::balance, 0);
    b.connectInVoice (v, m::echo, 1, m::balance, 1);
    b.connectInVoice (v, m::panBounds, 0, m::balance, 2);
    b.connectInVoice (v, m::balance, 0, m::filter, 0);
    b.connectInVoice (v, m::balance, 1, m::filter, 1);
    b.connectInVoice (v, m::cutoffBounds, 0, m::filter, 2);
    b.connectInVoice (v, m::resonanceBounds, 0, m::filter, 3);
    // Voice outputs start on the unfiltered balance output; the filter is built but only heard
    // once onFilterType points voiceLeft and voiceRight at it.
    b.connectInVoice (v, m::balance, 0, m::voiceLeft, 0);
    b.connectInVoice (v, m::volumeBounds, 0, m::voiceLeft, 1);
    b.connectInVoice (v, m::balance, 1, m::voiceRight, 0);
    b.connectInVoice (v, m::volumeBounds, 0, m::voiceRight, 1);
}

// LFO n, 1 to 4: rate drives the free phasor, the phasor drives the wave, and the copy module is
// the output the modulation routings read. The tempo phasor has no connection here; onLfoTempoSync
// switches the wave's phase input to it.
void addLfo (Builder& b, int n)
{
    b.add (u::inertia, in, m::lfoRate (n));
    b.add (u::phasorHz, in, m::lfoFreePhase (n));
    b.add (u::phasorTempo, in, m::lfoTempoPhase (n));
    b.add (u::lfo, in, m::lfoWave (n));
    b.add (u::sampleAndHold, in, m::lfoSampleHold (n));
    b.add (u::copy, in, m::lfoOutput (n));
    b.connect (in, m::lfoRate (n), 0, in, m::lfoFreePhase (n), 0);
    b.connect (in, m::lfoFreePhase (n), 0, in, m::lfoWave (n), 0);
    // Noise modules sit at firstNoise to firstNoise + 3, so LFO 1 samples firstNoise; they must
    // already exist, which buildProcessingGraph ensures by adding them before the LFOs.
    b.connect (in, m::firstNoise + n - 1, 0, in, m::lfoSampleHold (n), 0);
    b.connect (in, m::lfoWave (n), 0, in, m::lfoSampleHold (n), 1);
    b.connect (in, m::lfoWave (n), 0, in, m::lfoOutput (n), 0);
}

void addOutputSide (Builder& b)
{
    // The output gain lives in the input chain and crosses into the output chain through this
    // crossfade, whose value is set to 0 in queueFirstSettings.
    b.add (u::crossfade, out, m::outputGainPass);
    b.add (u::multiply, in, m::dryLeft);
    b.add (u::multiply, in, m::dryRight);
    b.add (u::multiply, out, m::outputLeft);
    b.add (u::multiply, out, m::outputRight);
    b.add (u::mixer, out, m::mixLeft);
    b.add (u::mixer, out, m::mixRight);

    b.connect (in, m::outputGain, 0, out, m::outputGainPass, 0);
    b.connect (in, m::inputLeft, 0, in, m::dryLeft, 0);
    b.connect (in, m::dryGain, 0, in, m::dryLeft, 1);
    b.connect (in, m::inputRight, 0, in, m::dryRight, 0);
    b.connect (in, m::dryGain, 0, in, m::dryRight, 1);
    b.connect (out, m::outputGainPass, 0, out, m::outputLeft, 1);
    b.connect (out, m::outputGainPass, 0, out, m::outputRight, 1);
    b.connect (in, m::dryLeft, 0, out, m::mixLeft, 0);
    b.connect (in, m::dryRight, 0, out, m::mixRight, 0);
    // Mixer input 0 is the dry signal and voice v lands on input 1 + v, e.g. voice 4 on input 5;
    // these reads from voice chains are why the voice outputs are unshared.
    for (int v = 0; v < m::numVoices; ++v)
    {
        b.connect (v, m::voiceLeft, 0, out, m::mixLeft, 1 + v);
        b.connect (v, m::voiceRight, 0, out, m::mixRight, 1 + v);
    }
    // Output meters read the final outputs, after the output gain.
    b.connect (out, m::outputLeft, 0, out, m::outputMeterLeft, 0);
    b.connect (out, m::outputRight, 0, out, m::outputMeterRight, 0);
}

// First settings are pushed as events, not applied on the renderer directly like the delay maxima.
void queueFirstSettings (Builder& b)
{
    b.push (makeFilterTypeEvent (1).toInputChain (m::trackerHighPass));
    b.push (makeFilterTypeEvent (0).toInputChain (m::trackerLowPass));
    b.inputGlide (m::trackerLatency, 50.0f);
    b.inputGlide (m::inputGain, 50.0f);
    b.inputGlide (m::outputGain, 50.0f);
    b.inputGlide (m::dryGain, 25.0f);

    b.voiceGlide (m::delayTime, 25.0f);
    b.voiceGlide (m::tune, 5.0f);
    // Feedback, wet gain, cutoff, resonance and pan glide over 150 ms while tune follows in 5 ms.
    for (int index : { m::feedback, m::wetGain, m::cutoff, m::resonance, m::pan })
        b.voiceGlide (index, 150.0f);

    b.push (makeSmoothingEvent (0.005f).toInputChain (m::state));

    b.voiceBounds (m::cutoffBounds, -0.6f, 1.0f);
    b.voiceBounds (m::resonanceBounds, 0.0f, 0.98f);
    b.voiceBounds (m::panBounds, 0.0f, 1.0f);
    b.voiceBounds (m::feedbackBounds, 0.0f, 1.0f);
    b.voiceBounds (m::volumeBounds, 0.0f, 8.0f);
    b.voiceBounds (m::timeBounds, 5.0f, 4000.0f);

    b.voiceSmoothing (m::feedbackSmoother, 0.005f);
    b.voiceSmoothing (m::panSmoother, 0.005f);
    b.voiceSmoothing (m::volumeSmoother, 0.004f);
    b.voiceSmoothing (m::timeSmoother, 0.002f);
    b.voiceSmoothing (m::cutoffSmoother, 0.02f);
    b.voiceSmoothing (m::syncSmoother, 0.0002f);

    // Supplies the latency chain's constants, 1000 for latencyTimes1000 and -1 for minusLatencyMs,
    // matching their names.
    b.push (makeValueEvent (0.0f).toOutputChain (m::outputGainPass));
    b.push (makeValueEvent (-1.0f).toInputChain (m::minusLatencyMs));
    b.push (makeValueEvent (1000.0f).toInputChain (m::latencyTimes1000));
}
} // namespace

void buildProcessingGraph (AudioRenderer& renderer, EventQueue& queue, VoiceManager& voiceManager)
{
    Builder b (renderer, queue);

    // The voice manager is held by pointer, so it must outlive the renderer's use of it.
    renderer.setVoiceManager (&voiceManager);
    // The mixers read each voice's output from another chain, so the five voices cannot share
    // one buffer for it.
    renderer.addUnsharedOutput (m::voiceLeft, 0);
    renderer.addUnsharedOutput (m::voiceRight, 0);
    // The five voices' filters run side by side, each voice with buffers of its own.
    renderer.setVoiceBatching (true);
    // Must come before addTracker and addVoice, which add productModule types.
    registerProductModules (renderer);

    // Call order follows the connections: inputs before tracker and voices, dryGain before
    // addOutputSide, noise before the LFOs that sample it.
    addInputChain (b);
    addMeters (b);
    addTracker (b);
    b.add (u::inertia, in, m::dryGain);
    for (int n = 1; n <= 4; ++n)
        b.add (u::noise, in, m::firstNoise + n - 1);
    for (int v = 0; v < m::numVoices; ++v)
        addVoice (b, v);
    for (int n = 1; n <= 4; ++n)
        addLfo (b, n);
    addOutputSide (b);

    renderer.setNumInputs (2);
    renderer.routeInput (0, m::hostLeft, 0);
    renderer.routeInput (1, m::hostRight, 0);
    renderer.setNumOutputs (2);
    renderer.routeOutput (0, m::outputLeft, 0);
    renderer.routeOutput (1, m::outputRight, 0);

    queueFirstSettings (b);

    // Latency delays get 200 ms; each echo gets 4210 ms, above the 4000 ms upper time bound.
    b.maximumDelay (in, m::latencyDelayLeft, 200);
    b.maximumDelay (in, m::latencyDelayRight, 200);
    for (int v = 0; v < m::numVoices; ++v)
        b.maximumDelay (v, m::echo, 4210);

    // Started only after every module, route, setting and delay length is in place.
    renderer.start();
}

void connectHostLayout (AudioRenderer& renderer, EventQueue& queue, int numInputs, int numOutputs)
{
    // E.g. 1 in, 1 out disconnects inputRight and outputRight; 1 in, 2 out feeds both inputs from
    // hostLeft; 2 in, 2 out is plain stereo.
    const bool monoInMonoOut = numInputs == 1 && numOutputs == 1;
    const bool monoInStereoOut = numInputs == 1 && numOutputs == 2;

    renderer.connect (in, m::hostLeft, 0, in, m::inputLeft, 0);
    if (monoInMonoOut)
        renderer.connect (chain::none, 0, 0, in, m::inputRight, 0);
    else
        renderer.connect (in, monoInStereoOut ? m::hostLeft : m::hostRight, 0, in, m::inputRight, 0);

    renderer.connect (out, m::mixLeft, 0, out, m::outputLeft, 0);
    if (monoInMonoOut)
        renderer.connect (chain::none, 0, 0, out, m::outputRight, 0);
    else
        renderer.connect (out, m::mixRight, 0, out, m::outputRight, 0);

    // 1 for mono in and mono out, otherwise 0, sent to every voice's balance module.
    queue.push (EngineEvent (productMessage::monoHost).toAllVoices (m::balance).withInt (monoInMonoOut ? 1 : 0));
}
