/*
 * Factory functions build each kind of engine event from its type and payload. Three helpers put
 * an int, a bool as 1 or 0, or a float into an event of the given type, and each public maker
 * picks the helper for its type. Connection and voice-start events set their own extra fields on
 * top.
 */
#include "engine/events/EngineEvent.h"

namespace
{
// Only intValue is written; every other field keeps whatever the EngineEvent constructor gives it
// for the type.
EngineEvent withInt (EngineEvent::Type type, int32_t n) noexcept
{
    EngineEvent e (type);
    e.intValue = n;
    return e;
}

// Flags travel as intValue 1 or 0, so a receiver reads them as integers.
EngineEvent withBool (EngineEvent::Type type, bool on) noexcept { return withInt (type, on ? 1 : 0); }

// The float counterpart of withInt; intValue is not touched.
EngineEvent withFloat (EngineEvent::Type type, float x) noexcept
{
    EngineEvent e (type);
    e.floatValue = x;
    return e;
}
} // namespace

// Fills the four routing fields directly; this event carries no int or float payload from here.
EngineEvent makeConnectEvent (int32_t srcChain, int32_t srcModule, int32_t srcPort, int32_t input) noexcept
{
    EngineEvent e (EngineEvent::connect);
    e.srcChain = srcChain;
    e.srcModule = srcModule;
    e.srcPort = srcPort;
    e.input = input;
    return e;
}

EngineEvent makeChainActiveEvent (bool on) noexcept { return withBool (EngineEvent::chainActive, on); }
EngineEvent makeRefreshEvent() noexcept { return EngineEvent (EngineEvent::refresh); }
EngineEvent makeMaxVoicesEvent (int32_t n) noexcept { return withInt (EngineEvent::maxVoices, n); }

// value goes in intValue and key beside it; the voice range fields are left as the constructor
// sets them.
EngineEvent makeStartVoicesEvent (int32_t value, int32_t key) noexcept
{
    auto e = withInt (EngineEvent::startVoices, value);
    e.key = key;
    return e;
}

// Builds on the two-argument form, so both give the same value and key, then adds the range from
// first to end.
EngineEvent makeStartVoicesEvent (int32_t value, int32_t key, int32_t first, int32_t end) noexcept
{
    auto e = makeStartVoicesEvent (value, key);
    e.firstVoice = first;
    e.endVoice = end;
    return e;
}

EngineEvent makeOwnsVoiceEvent (bool on) noexcept { return withBool (EngineEvent::ownsVoice, on); }
EngineEvent makeGateEvent (bool on) noexcept { return withBool (EngineEvent::gate, on); }
EngineEvent makeAttackTimeEvent (float ms) noexcept { return withFloat (EngineEvent::attackTime, ms); }
EngineEvent makeDecayTimeEvent (float ms) noexcept { return withFloat (EngineEvent::decayTime, ms); }
EngineEvent makeSustainLevelEvent (float level) noexcept { return withFloat (EngineEvent::sustainLevel, level); }
EngineEvent makeReleaseTimeEvent (float ms) noexcept { return withFloat (EngineEvent::releaseTime, ms); }
// makeValueEvent and makeIntValueEvent share the value type but fill different fields, floatValue
// here and intValue in the next, so the receiver must know which one its sender used.
EngineEvent makeValueEvent (float x) noexcept { return withFloat (EngineEvent::value, x); }
EngineEvent makeIntValueEvent (int32_t n) noexcept { return withInt (EngineEvent::value, n); }
EngineEvent makeRiseTimeEvent (float ms) noexcept { return withFloat (EngineEvent::riseTime, ms); }
EngineEvent makeFallTimeEvent (float ms) noexcept { return withFloat (EngineEvent::fallTime, ms); }
EngineEvent makeFilterTypeEvent (int32_t t) noexcept { return withInt (EngineEvent::filterType, t); }
EngineEvent makeSyncNumeratorEvent (int32_t n) noexcept { return withInt (EngineEvent::syncNumerator, n); }
EngineEvent makeSyncDenominatorEvent (int32_t n) noexcept { return withInt (EngineEvent::syncDenominator, n); }
EngineEvent makeVoiceLimitEvent (int32_t n) noexcept { return withInt (EngineEvent::voiceLimit, n); }
EngineEvent makeUpperBoundEvent (float x) noexcept { return withFloat (EngineEvent::upperBound, x); }
EngineEvent makeLowerBoundEvent (float x) noexcept { return withFloat (EngineEvent::lowerBound, x); }
EngineEvent makeCompareModeEvent (int32_t op) noexcept { return withInt (EngineEvent::compareMode, op); }
EngineEvent makeSmoothingEvent (float x) noexcept { return withFloat (EngineEvent::smoothing, x); }
EngineEvent makeTimeModeEvent (int32_t mode) noexcept { return withInt (EngineEvent::timeMode, mode); }
EngineEvent makeResyncModeEvent (int32_t mode) noexcept { return withInt (EngineEvent::resyncMode, mode); }
EngineEvent makeJumpFirstEvent (bool on) noexcept { return withBool (EngineEvent::jumpFirst, on); }
// Like makeRefreshEvent, this carries the type alone.
EngineEvent makeClearOutputsEvent() noexcept { return EngineEvent (EngineEvent::clearOutputs); }
EngineEvent makeSilenceCheckEvent (bool on) noexcept { return withBool (EngineEvent::silenceCheck, on); }
EngineEvent makeNoiseFlagEvent (bool on) noexcept { return withBool (EngineEvent::noiseFlag, on); }
EngineEvent makeWaveformEvent (int32_t w) noexcept { return withInt (EngineEvent::waveform, w); }
EngineEvent makeGateOptionAEvent (bool on) noexcept { return withBool (EngineEvent::gateOptionA, on); }
EngineEvent makeGateOptionBEvent (bool on) noexcept { return withBool (EngineEvent::gateOptionB, on); }
// Modes, waveforms, filter types and operators are plain integers here; no range is checked.
EngineEvent makeDumpModeEvent (int32_t mode) noexcept { return withInt (EngineEvent::dumpMode, mode); }
