/*
 * Turns host parameter changes into engine events on the shared queue. Each handler takes a
 * parameter index, a sample position and a value, drops values that are not finite, and pushes
 * value, connection or product messages timed at that sample position to modules built by
 * buildProcessingGraph. Changes that must land together go into one CompoundEvent pushed with
 * pushCompound. registerAll binds each parameter index to a lambda that captures this and the
 * voice, LFO or module numbers, so the object must outlive the handlers it registers. The time
 * snap choice is kept in an atomic.
 */
#include "processor/handlers/EchoChangeHandlers.h"

#include "core/events/EventQueue.h"
#include "core/params/ParameterChangeHandlers.h"
#include "processor/graph/GraphAddresses.h"
#include "processor/modules/ProductModules.h"
#include "processor/params/ParameterIndex.h"
#include "processor/tables/LfoSyncRateTable.h"
#include "processor/tables/SyncTimeTable.h"

#include <algorithm>
#include <cmath>

namespace
{
namespace m = graphModule;

using P = ParameterIndex;
using V = VoiceParameter;

/** Choices are whole numbers by construction; truncation towards zero is the rule. */
int choiceOf (float value) noexcept { return static_cast<int> (value); }

/** Addresses a module in the input chain (-2), the output chain (-1) or one voice chain. */
EngineEvent& address (EngineEvent& e, int chainId, int module) noexcept
{
    // Any chainId other than the two fixed chains is taken as a voice number.
    if (chainId == chain::input)
        return e.toInputChain (module);
    if (chainId == chain::output)
        return e.toOutputChain (module);
    return e.toVoice (chainId, module);
}

/** Source chain of a connection inside the addressed voice. */
constexpr int32_t sameVoice = 0;

// Describes the source side only; the destination module is set afterwards by toVoice or
// toInputChain.
EngineEvent connectTo (int srcChain, int srcModule, int srcPort, int input) noexcept
{
    return makeConnectEvent (srcChain, srcModule, srcPort, input);
}

// A source of chain::none leaves the input unconnected, the same form connectHostLayout uses.
EngineEvent disconnect (int input) noexcept { return makeConnectEvent (chain::none, 0, 0, input); }
} // namespace

EchoChangeHandlers::EchoChangeHandlers (EventQueue& q) noexcept : queue (q) {}

float EchoChangeHandlers::gainForDecibels (float dB) noexcept
{
    // At or below -70 dB the gain is 0; e.g. -69 dB gives about 0.000355, -6 dB about 0.501 and 0
    // dB exactly 1.
    return dB > -70.0f ? std::pow (10.0f, dB / 20.0f) : 0.0f;
}

EchoChangeHandlers::TrackingSpeed EchoChangeHandlers::trackingSpeedFor (float speed) noexcept
{
    // Speed maps to rows 0 to 31, clamped so out-of-range values stay inside the 11-entry tables.
    // Example: 0.5 gives row 15, group 5, history 4, step 4 + 0 = 4; 1.0 gives row 31, group 10,
    // history 6, step 7 + 1 = 8.
    const int row = std::clamp (static_cast<int> (speed * 31.0f), 0, 31);
    // Rows come in threes; the history grows every third row, the latency step follows it.
    static constexpr int history[] = { 1, 2, 2, 3, 3, 4, 4, 5, 5, 6, 6 };
    static constexpr int firstStep[] = { 1, 2, 3, 3, 4, 4, 5, 5, 6, 6, 7 };
    const int group = row / 3;
    return { history[group], firstStep[group] + row % 3 };
}

float EchoChangeHandlers::latencyValueFor (int latencyStep) noexcept
{
    // E.g. step 4 gives 6 × 92.87982 ≈ 557.28, which feeds trackerLatency and from there the
    // latency chain.
    return static_cast<float> (latencyStep + 2) * 92.87982f;
}

void EchoChangeHandlers::onValue (int, int samplePosition, float value, int chainId, int module)
{
    // Every handler starts with this check, so NaN or infinity never reaches the engine.
    if (! std::isfinite (value))
        return;
    auto e = makeValueEvent (value).atTime (samplePosition);
    queue.push (address (e, chainId, module));
}

void EchoChangeHandlers::onVolume (int, int samplePosition, float value, int chainId, int module)
{
    if (! std::isfinite (value))
        return;
    auto e = makeValueEvent (gainForDecibels (value)).atTime (samplePosition);
    queue.push (address (e, chainId, module));
}

void EchoChangeHandlers::onVoiceOn (int, int samplePosition, float value, int voice)
{
    if (! std::isfinite (value))
        return;
    const int on = choiceOf (value);
    // Sent to module 0 of the voice chain; any positive choice turns the chain on.
    queue.push (makeChainActiveEvent (on > 0).atTime (samplePosition).toVoice (voice, 0));
    // The tracker stays connected once a voice has been on: a voice that is off does not run.
    if (on != 0)
        queue.push (connectTo (chain::input, m::pitchGuess, 0, 0).atTime (0).toVoice (voice, m::noteRatio));
}

void EchoChangeHandlers::onShiftMode (int, int samplePosition, float value, int voice)
{
    if (! std::isfinite (value))
        return;
    // Mode 2 reroutes four things: the echo reads the latency-delayed inputs, the time sum's input
    // 2 gets minusLatencyMs so latencyMs is subtracted from the echo time, and echo input 3 reads
    // diatonicShift instead of tune. Any other mode restores the raw inputs, opens input 2 and
    // reads tune again.
    const int mode = choiceOf (value);
    const bool diatonic = mode == 2;
    const auto send = [&] (EngineEvent e) { queue.push (e.atTime (samplePosition)); };

    send (connectTo (chain::input, diatonic ? m::latencyDelayLeft : m::inputLeft, 0, 0).toVoice (voice, m::echo));
    send (connectTo (chain::input, diatonic ? m::latencyDelayRight : m::inputRight, 0, 1).toVoice (voice, m::echo));
    send ((diatonic ? connectTo (chain::input, m::minusLatencyMs, 0, 2) : disconnect (2)).toVoice (voice, m::timeSum));
    send (connectTo (sameVoice, diatonic ? m::diatonicShift : m::tune, 0, 3).toVoice (voice, m::echo));

    CompoundEvent<2> compound;
    compound.add (
        EngineEvent (productMessage::shiftMode).withInt (mode).atTime (samplePosition).toVoice (voice, m::echo));
    queue.pushCompound (compound);
}

void EchoChangeHandlers::onTempoSync (int, int samplePosition, float value)
{
    if (! std::isfinite (value))
        return;
    // Any positive value selects the synced time for every voice; zero or less selects the free
    // delay time.
    for (int v = 0; v < m::numVoices; ++v)
        queue.push (connectTo (sameVoice, value > 0.0f ? m::syncSmoother : m::delayTime, 0, 0)
                        .atTime (samplePosition)
                        .toVoice (v, m::timeSum));
}

void EchoChangeHandlers::onTimeSnap (int, int samplePosition, float value)
{
    if (! std::isfinite (value))
        return;
    // Clamped to the table, so -3 becomes 0 and too large a value the last entry; the entry's
    // fraction goes to every voice's sync quantizer.
    const int choice = std::clamp (choiceOf (value), 0, SyncTimeTable::numEntries - 1);
    timeSnapChoice.store (choice, std::memory_order_relaxed);
    queue.push (EngineEvent (productMessage::syncGrid)
                    .withFloat (SyncTimeTable::get (choice).fraction)
                    .atTime (samplePosition)
                    .toAllVoices (m::syncQuantizer));
}

void EchoChangeHandlers::onDiatonicTune (int, int samplePosition, float value, int voice)
{
    if (! std::isfinite (value))
        return;
    // The value minus 50 splits into an interval in hundreds and an offset, rounding a remainder
    // above 50 to the next interval. Example: 175 gives n 125, interval 1, offset 25; 230 gives n
    // 180, interval 2, offset -20; 20 gives n -30, interval 0, offset -30.
    const int n = static_cast<int> (value - 50.0f);
    const int c = n % 100;
    const int interval = n / 100 + (c > 50 ? 1 : 0);
    const int offset = c <= 50 ? c : c - 100;

    // Interval and offset go in one compound so the note ratio and its shift change together.
    CompoundEvent<2> compound;
    compound.add (EngineEvent (productMessage::diatonicInterval)
                      .withInt (interval)
                      .atTime (samplePosition)
                      .toVoice (voice, m::noteRatio));
    compound.add (
        makeValueEvent (static_cast<float> (offset)).atTime (samplePosition).toVoice (voice, m::diatonicShift));
    queue.pushCompound (compound);
}

void EchoChangeHandlers::onFilterType (int, int samplePosition, float value, int voice)
{
    if (! std::isfinite (value))
        return;
    const int type = choiceOf (value);
    // Type 0 bypasses the filter and sends no filter type; other types route the outputs through
    // the filter and send 0 for type 1, 2 for type 2 and 1 for anything else.
    const int source = type == 0 ? m::balance : m::filter;

    CompoundEvent<3> compound;
    compound.add (connectTo (sameVoice, source, 0, 0).atTime (samplePosition).toVoice (voice, m::voiceLeft));
    compound.add (connectTo (sameVoice, source, 1, 0).atTime (samplePosition).toVoice (voice, m::voiceRight));
    if (type != 0)
        compound.add (makeFilterTypeEvent (type == 2 ? 2 : (type == 1 ? 0 : 1))
                          .atTime (samplePosition)
                          .toVoice (voice, m::filter));
    queue.pushCompound (compound);
}

void EchoChangeHandlers::onModSource (int, int samplePosition, float value, int voice, int multiplier)
{
    if (! std::isfinite (value))
        return;
    // Back at "None" the routing must stop modulating, so the multiplier is disconnected rather
    // than left reading the LFO chosen before.
    const int source = choiceOf (value);
    // The range check is on the float, so values 1 to 4 (4.5 also passes and truncates to 4) pick
    // LFO outputs 1 to 4; anything else, 0 included, disconnects.
    const auto e =
        value >= 1.0f && value <= 4.0f ? connectTo (chain::input, m::lfoOutput (source), 0, 0) : disconnect (0);
    queue.push (EngineEvent (e).atTime (samplePosition).toVoice (voice, multiplier));
}

void EchoChangeHandlers::onModDepth (int, int samplePosition, float value, int voice, int sum, int feed, int depth)
{
    if (! std::isfinite (value))
        return;
    CompoundEvent<2> compound;
    // A depth within ±0.00004 counts as zero and opens the sum's input 1, so the routing adds
    // nothing; feed is the smoother, or the multiplier for resonance.
    compound.add ((std::abs (value) > 0.00004f ? connectTo (sameVoice, feed, 0, 1) : disconnect (1))
                      .atTime (samplePosition)
                      .toVoice (voice, sum));
    compound.add (makeValueEvent (value).atTime (samplePosition).toVoice (voice, depth));
    queue.pushCompound (compound);
}

void EchoChangeHandlers::onTuneModSource (int, int samplePosition, float value, int voice)
{
    if (! std::isfinite (value))
        return;
    // Out-of-range choices are ignored entirely and no event is sent.
    const int choice = choiceOf (value);
    if (choice < 0 || choice > 4)
        return;
    CompoundEvent<2> compound;
    // Echo input 5 carries the tune modulation; the modulationOn flag is sent in the same compound
    // so link and flag change together.
    compound.add ((choice == 0 ? disconnect (5) : connectTo (chain::input, m::lfoOutput (choice), 0, 5))
                      .atTime (samplePosition)
                      .toVoice (voice, m::echo));
    compound.add (EngineEvent (productMessage::modulationOn)
                      .withInt (choice != 0 ? 1 : 0)
                      .atTime (samplePosition)
                      .toVoice (voice, m::echo));
    queue.pushCompound (compound);
}

void EchoChangeHandlers::onTuneModDepth (int, int samplePosition, float value, int voice)
{
    if (! std::isfinite (value))
        return;
    queue.push (EngineEvent (productMessage::modulationDepth)
                    .withFloat (value)
                    .atTime (samplePosition)
                    .toVoice (voice, m::echo));
}

void EchoChangeHandlers::onGrainSize (int, int samplePosition, float value)
{
    // Grain settings apply to every voice's echo at once.
    if (std::isfinite (value))
        queue.push (
            EngineEvent (productMessage::grainSize).withFloat (value).atTime (samplePosition).toAllVoices (m::echo));
}

void EchoChangeHandlers::onGrainRange (int, int samplePosition, float value)
{
    if (std::isfinite (value))
        queue.push (
            EngineEvent (productMessage::grainRange).withFloat (value).atTime (samplePosition).toAllVoices (m::echo));
}

void EchoChangeHandlers::onGrainShape (int, int samplePosition, float value)
{
    if (std::isfinite (value))
        queue.push (
            EngineEvent (productMessage::grainShape).withFloat (value).atTime (samplePosition).toAllVoices (m::echo));
}

void EchoChangeHandlers::onTrackChannel (int, int samplePosition, float value)
{
    if (! std::isfinite (value))
        return;
    const int choice = choiceOf (value);
    // 0 picks the left input, 2 the right, anything else the left/right mix; it replaces the
    // high-pass input that addTracker started on inputLeft.
    const int source = choice == 0 ? m::inputLeft : (choice == 2 ? m::inputRight : m::trackerMix);
    queue.push (connectTo (chain::input, source, 0, 0).atTime (samplePosition).toInputChain (m::trackerHighPass));
}

void EchoChangeHandlers::onTrackKey (int, int samplePosition, float value)
{
    if (std::isfinite (value))
        queue.push (EngineEvent (productMessage::key)
                        .withInt (choiceOf (value))
                        .atTime (samplePosition)
                        .toAllVoices (m::noteRatio));
}

void EchoChangeHandlers::onTrackScale (int, int samplePosition, float value)
{
    if (std::isfinite (value))
        queue.push (EngineEvent (productMessage::scaleMode)
                        .withInt (choiceOf (value))
                        .atTime (samplePosition)
                        .toAllVoices (m::noteRatio));
}

void EchoChangeHandlers::onTrackSpeed (int, int samplePosition, float value)
{
    if (! std::isfinite (value))
        return;
    // The same history length goes to the pitch guess and every noteRatio; the latency value goes
    // to trackerLatency, which glides over 50 ms.
    const auto speed = trackingSpeedFor (value);
    CompoundEvent<3> compound;
    compound.add (EngineEvent (productMessage::historyLength)
                      .withInt (speed.historyLength)
                      .atTime (samplePosition)
                      .toInputChain (m::pitchGuess));
    compound.add (EngineEvent (productMessage::historyLength)
                      .withInt (speed.historyLength)
                      .atTime (samplePosition)
                      .toAllVoices (m::noteRatio));
    compound.add (
        makeValueEvent (latencyValueFor (speed.latencyStep)).atTime (samplePosition).toInputChain (m::trackerLatency));
    queue.pushCompound (compound);
}

void EchoChangeHandlers::onLfoShape (int, int samplePosition, float value, int lfo, int copy, int sampleHold)
{
    if (! std::isfinite (value))
        return;
    // Choices outside 0 to 4 return before the table is indexed; choice 4 routes the copy from the
    // sample-and-hold instead of the wave.
    static constexpr int waveforms[] = { 1, 0, 4, 3, 0 };
    const int choice = choiceOf (value);
    if (choice < 0 || choice > 4)
        return;
    CompoundEvent<2> compound;
    compound.add (makeWaveformEvent (waveforms[choice]).atTime (samplePosition).toInputChain (lfo));
    compound.add (
        connectTo (chain::input, choice == 4 ? sampleHold : lfo, 0, 0).atTime (samplePosition).toInputChain (copy));
    queue.pushCompound (compound);
}

void EchoChangeHandlers::onLfoTempoSync (int, int samplePosition, float value, int lfo, int tempoPhase, int freePhase)
{
    if (! std::isfinite (value))
        return;
    // Any nonzero choice makes the wave read the tempo phasor; 0 returns it to the free phasor.
    queue.push (connectTo (chain::input, choiceOf (value) != 0 ? tempoPhase : freePhase, 0, 0)
                    .atTime (samplePosition)
                    .toInputChain (lfo));
}

void EchoChangeHandlers::onLfoSyncRate (int, int samplePosition, float value, int tempoPhase)
{
    if (! std::isfinite (value))
        return;
    // Numerator and denominator go in one compound so the tempo phasor never runs with half of a
    // new rate.
    const auto& rate = LfoSyncRateTable::forChoice (choiceOf (value));
    CompoundEvent<2> compound;
    compound.add (makeSyncNumeratorEvent (rate.numerator).atTime (samplePosition).toInputChain (tempoPhase));
    compound.add (makeSyncDenominatorEvent (rate.denominator).atTime (samplePosition).toInputChain (tempoPhase));
    queue.pushCompound (compound);
}

void EchoChangeHandlers::registerAll (ParameterChangeHandlers& handlers)
{
    // Lambdas capture this and the module numbers by value; the handlers are only valid while this
    // object lives.
    const auto bindValue = [&] (int index, int chainId, int module) {
        handlers.add (index, [this, chainId, module] (int i, int s, float x) { onValue (i, s, x, chainId, module); });
    };
    const auto bindVolume = [&] (int index, int chainId, int module) {
        handlers.add (index, [this, chainId, module] (int i, int s, float x) { onVolume (i, s, x, chainId, module); });
    };

    for (int v = 0; v < m::numVoices; ++v)
    {
        // P::voice maps a voice number and a parameter kind to the host parameter index.
        const auto p = [v] (V kind) { return P::voice (v, kind); };
        handlers.add (p (V::on), [this, v] (int i, int s, float x) { onVoiceOn (i, s, x, v); });
        bindValue (p (V::delayTime), v, m::delayTime);
        bindValue (p (V::syncTime), v, m::syncTime);
        bindValue (p (V::feedback), v, m::feedback);
        handlers.add (p (V::shiftMode), [this, v] (int i, int s, float x) { onShiftMode (i, s, x, v); });
        bindValue (p (V::tune), v, m::tune);
        handlers.add (p (V::diatonicTune), [this, v] (int i, int s, float x) { onDiatonicTune (i, s, x, v); });
        handlers.add (p (V::filterType), [this, v] (int i, int s, float x) { onFilterType (i, s, x, v); });
        bindValue (p (V::fltrCutoff), v, m::cutoff);
        bindValue (p (V::fltrRes), v, m::resonance);
        bindValue (p (V::pan), v, m::pan);
        bindVolume (p (V::wetVolume), v, m::wetGain);

        const auto source = [&] (V kind, int multiplier) {
            handlers.add (p (kind),
                          [this, v, multiplier] (int i, int s, float x) { onModSource (i, s, x, v, multiplier); });
        };
        const auto depth = [&] (V kind, int sum, int feed, int depthModule) {
            handlers.add (p (kind), [this, v, sum, feed, depthModule] (int i, int s, float x) {
                onModDepth (i, s, x, v, sum, feed, depthModule);
            });
        };
        source (V::timeModSrc, m::timeModulation);
        depth (V::timeMod, m::timeSum, m::timeSmoother, m::timeDepth);
        source (V::feedbackModSrc, m::feedbackModulation);
        depth (V::feedbackMod, m::feedbackSum, m::feedbackSmoother, m::feedbackDepth);
        handlers.add (p (V::tuneModSrc), [this, v] (int i, int s, float x) { onTuneModSource (i, s, x, v); });
        handlers.add (p (V::tuneMod), [this, v] (int i, int s, float x) { onTuneModDepth (i, s, x, v); });
        source (V::cutoffModSrc, m::cutoffModulation);
        depth (V::cutoffMod, m::cutoffSum, m::cutoffSmoother, m::cutoffDepth);
        source (V::resModSrc, m::resonanceModulation);
        // The resonance routing has no smoother: the multiplier feeds the sum directly.
        depth (V::resMod, m::resonanceSum, m::resonanceModulation, m::resonanceDepth);
        source (V::panModSrc, m::panModulation);
        depth (V::panMod, m::panSum, m::panSmoother, m::panDepth);
        source (V::volModSrc, m::volumeModulation);
        depth (V::volumeMod, m::volumeSum, m::volumeSmoother, m::volumeDepth);
    }

    bindVolume (P::inputVolume, chain::input, m::inputGain);
    bindVolume (P::outputVolume, chain::input, m::outputGain);
    bindVolume (P::dryVolume, chain::input, m::dryGain);
    handlers.add (P::tempoSync, [this] (int i, int s, float x) { onTempoSync (i, s, x); });
    handlers.add (P::timeSnap, [this] (int i, int s, float x) { onTimeSnap (i, s, x); });
    handlers.add (P::trackChannel, [this] (int i, int s, float x) { onTrackChannel (i, s, x); });
    handlers.add (P::trackKey, [this] (int i, int s, float x) { onTrackKey (i, s, x); });
    handlers.add (P::trackScale, [this] (int i, int s, float x) { onTrackScale (i, s, x); });
    bindValue (P::trackHP, chain::input, m::trackerHighPassAmount);
    bindValue (P::trackLP, chain::input, m::trackerLowPassAmount);
    handlers.add (P::trackSpeed, [this] (int i, int s, float x) { onTrackSpeed (i, s, x); });
    handlers.add (P::grainSize, [this] (int i, int s, float x) { onGrainSize (i, s, x); });
    handlers.add (P::grainRange, [this] (int i, int s, float x) { onGrainRange (i, s, x); });
    handlers.add (P::grainShape, [this] (int i, int s, float x) { onGrainShape (i, s, x); });

    for (int n = 1; n <= 4; ++n)
    {
        const int wave = m::lfoWave (n), copy = m::lfoOutput (n), hold = m::lfoSampleHold (n);
        const int tempoPhase = m::lfoTempoPhase (n), freePhase = m::lfoFreePhase (n);
        // P::lfo counts LFOs from 0 while graphModule's helpers count them from 1, hence n - 1.
        handlers.add (P::lfo (n - 1, LfoParameter::shape),
                      [this, wave, copy, hold] (int i, int s, float x) { onLfoShape (i, s, x, wave, copy, hold); });
        handlers.add (P::lfo (n - 1, LfoParameter::tempoSync),
                      [this, wave, tempoPhase, freePhase] (int i, int s, float x) {
                          onLfoTempoSync (i, s, x, wave, tempoPhase, freePhase);
                      });
        handlers.add (P::lfo (n - 1, LfoParameter::syncRate),
                      [this, tempoPhase] (int i, int s, float x) { onLfoSyncRate (i, s, x, tempoPhase); });
        // LFO rate is a plain value sent to the rate inertia, which drives the free phasor.
        bindValue (P::lfo (n - 1, LfoParameter::rate), chain::input, m::lfoRate (n));
    }
}
