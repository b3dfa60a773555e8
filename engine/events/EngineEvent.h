#pragma once

#include <cstdint>

/** Chain addresses carried in an event's target word and in module connections. */
namespace chain
{
/** A chain address: -2 input, -1 output, 0 and up a voice chain (the constants below). */
using Id = int32_t;

constexpr int32_t input = -2;         ///< the input chain, fed by the host's input channels
constexpr int32_t output = -1;        ///< the output chain, read by the host's output channels
constexpr int32_t voices = 0;         ///< as a target: every voice chain in the event's voice range
constexpr int32_t voicesOfKey = -100; ///< as a target: the voices the voice manager finds for the key
constexpr int32_t engine = -999;      ///< as a target: the engine itself
constexpr int32_t none = -999;        ///< as a source: an unconnected input
} // namespace chain

/**
    A timed change for the audio thread: thirteen 32-bit words, copied by value everywhere.

    Producers build events with a maker, address them with a builder and hand them to the event
    queue; the engine applies each at its sample offset inside the block.
*/
struct EngineEvent
{
    /** The type codes the engine and its modules understand. Codes 10002 and up belong to the
        product's own modules and travel the same way. */
    enum Type : int32_t
    {
        none = 0,
        connect = 1,
        chainActive = 2,
        refresh = 3,
        maxVoices = 4,
        startVoices = 5,
        ownsVoice = 6,
        gate = 7,
        attackTime = 8,
        decayTime = 9,
        sustainLevel = 10,
        releaseTime = 11,
        value = 12,
        riseTime = 13,
        fallTime = 14,
        filterType = 15,
        syncNumerator = 16,
        syncDenominator = 17,
        voiceLimit = 18,
        upperBound = 19,
        lowerBound = 20,
        compareMode = 21,
        smoothing = 22,
        timeMode = 23,
        resyncMode = 24,
        jumpFirst = 25,
        clearOutputs = 26,
        silenceCheck = 27,
        noiseFlag = 28,
        waveform = 29,
        gateOptionA = 30,
        gateOptionB = 31,
        dumpMode = 32
    };

    int32_t time = 0;   ///< sample offset from the start of the block
    int32_t module = 0; ///< module index in each addressed chain (connect: destination)
    int32_t target = chain::engine;
    int32_t type = none;
    int32_t key = 0;         ///< key for voice search and voice starts
    int32_t firstVoice = 0;  ///< first voice chain of the addressed range
    int32_t endVoice = 9999; ///< end of the voice range, exclusive
    float floatValue = 0.0f;
    int32_t intValue = 0;  ///< integer argument; booleans are 0 or 1
    int32_t srcChain = 0;  ///< connect: source chain (0 = the voice being connected)
    int32_t srcModule = 0; ///< connect: source module index
    int32_t srcPort = 0;   ///< connect: source output port
    int32_t input = 0;     ///< connect: destination input number

    EngineEvent() noexcept = default;
    explicit EngineEvent (int32_t typeCode) noexcept : type (typeCode) {}

    // Builders: each sets its words and returns the event, so that calls chain.
    EngineEvent& toInputChain (int32_t m) noexcept
    {
        target = chain::input;
        module = m;
        return *this;
    }
    EngineEvent& toOutputChain (int32_t m) noexcept
    {
        target = chain::output;
        module = m;
        return *this;
    }
    EngineEvent& toVoice (int32_t v, int32_t m) noexcept { return toVoiceRange (v, v + 1, m); }
    EngineEvent& toAllVoices (int32_t m) noexcept { return toVoiceRange (0, 9999, m); }
    EngineEvent& toVoiceRange (int32_t first, int32_t end, int32_t m) noexcept
    {
        target = chain::voices;
        firstVoice = first;
        endVoice = end;
        module = m;
        return *this;
    }
    EngineEvent& toVoicesOfKey (int32_t k, int32_t m) noexcept
    {
        target = chain::voicesOfKey;
        key = k;
        module = m;
        return *this;
    }
    EngineEvent& toVoicesOfKeyInRange (int32_t k, int32_t first, int32_t end, int32_t m) noexcept
    {
        toVoicesOfKey (k, m);
        return withVoiceRange (first, end);
    }
    EngineEvent& toTarget (int32_t t) noexcept
    {
        target = t;
        return *this;
    }
    EngineEvent& atTime (int32_t t) noexcept
    {
        time = t;
        return *this;
    }
    EngineEvent& withFloat (float x) noexcept
    {
        floatValue = x;
        return *this;
    }
    EngineEvent& withInt (int32_t n) noexcept
    {
        intValue = n;
        return *this;
    }
    EngineEvent& withKey (int32_t k) noexcept
    {
        key = k;
        return *this;
    }
    EngineEvent& withVoiceRange (int32_t first, int32_t end) noexcept
    {
        firstVoice = first;
        endVoice = end;
        return *this;
    }
    EngineEvent& withSourceChain (int32_t c) noexcept
    {
        srcChain = c;
        return *this;
    }
    EngineEvent& withSourceModule (int32_t m) noexcept
    {
        srcModule = m;
        return *this;
    }
    EngineEvent& withSourcePort (int32_t p) noexcept
    {
        srcPort = p;
        return *this;
    }
    EngineEvent& withInput (int32_t i) noexcept
    {
        input = i;
        return *this;
    }

    // Typed accessors: the value word that the type's maker sets, typed as the receiver wants it.
    bool getChainActive() const noexcept { return intValue != 0; }
    int32_t getMaxVoices() const noexcept { return intValue; }
    int32_t getStartValue() const noexcept { return intValue; }
    bool getOwnsVoice() const noexcept { return intValue != 0; }
    bool getGate() const noexcept { return intValue != 0; }
    float getAttackTime() const noexcept { return floatValue; }
    float getDecayTime() const noexcept { return floatValue; }
    float getSustainLevel() const noexcept { return floatValue; }
    float getReleaseTime() const noexcept { return floatValue; }
    /** Rise (type 13) or fall (type 14) time in milliseconds. */
    float getRiseFallTime() const noexcept { return floatValue; }
    int32_t getFilterType() const noexcept { return intValue; }
    int32_t getSyncNumerator() const noexcept { return intValue; }
    int32_t getSyncDenominator() const noexcept { return intValue; }
    int32_t getVoiceLimit() const noexcept { return intValue; }
    float getUpperBound() const noexcept { return floatValue; }
    float getLowerBound() const noexcept { return floatValue; }
    int32_t getCompareMode() const noexcept { return intValue; }
    float getSmoothing() const noexcept { return floatValue; }
    int32_t getTimeMode() const noexcept { return intValue; }
    int32_t getResyncMode() const noexcept { return intValue; }
    bool getJumpFirst() const noexcept { return intValue != 0; }
    bool getSilenceCheck() const noexcept { return intValue != 0; }
    bool getNoiseFlag() const noexcept { return intValue != 0; }
    int32_t getWaveform() const noexcept { return intValue; }
    bool getGateOptionA() const noexcept { return intValue != 0; }
    bool getGateOptionB() const noexcept { return intValue != 0; }
    int32_t getDumpMode() const noexcept { return intValue; }
    int32_t getSourceChain() const noexcept { return srcChain; }
    int32_t getSourceModule() const noexcept { return srcModule; }
    int32_t getSourcePort() const noexcept { return srcPort; }
    int32_t getInput() const noexcept { return input; }

    static bool isEarlier (const EngineEvent& a, const EngineEvent& b) noexcept { return a.time < b.time; }
    static bool isSameTime (const EngineEvent& a, const EngineEvent& b) noexcept { return a.time == b.time; }
};

static_assert (sizeof (EngineEvent) == 52, "an engine event is thirteen 32-bit words");

// Makers: one per type code; every word the type does not use is 0.
EngineEvent makeConnectEvent (int32_t srcChain, int32_t srcModule, int32_t srcPort, int32_t input) noexcept;
EngineEvent makeChainActiveEvent (bool on) noexcept;
EngineEvent makeRefreshEvent() noexcept;
EngineEvent makeMaxVoicesEvent (int32_t n) noexcept;
EngineEvent makeStartVoicesEvent (int32_t value, int32_t key) noexcept;
EngineEvent makeStartVoicesEvent (int32_t value, int32_t key, int32_t first, int32_t end) noexcept;
EngineEvent makeOwnsVoiceEvent (bool on) noexcept;
EngineEvent makeGateEvent (bool on) noexcept;
EngineEvent makeAttackTimeEvent (float ms) noexcept;
EngineEvent makeDecayTimeEvent (float ms) noexcept;
EngineEvent makeSustainLevelEvent (float level) noexcept;
EngineEvent makeReleaseTimeEvent (float ms) noexcept;
EngineEvent makeValueEvent (float x) noexcept;
EngineEvent makeIntValueEvent (int32_t n) noexcept;
EngineEvent makeRiseTimeEvent (float ms) noexcept;
EngineEvent makeFallTimeEvent (float ms) noexcept;
EngineEvent makeFilterTypeEvent (int32_t t) noexcept;
EngineEvent makeSyncNumeratorEvent (int32_t n) noexcept;
EngineEvent makeSyncDenominatorEvent (int32_t n) noexcept;
EngineEvent makeVoiceLimitEvent (int32_t n) noexcept;
EngineEvent makeUpperBoundEvent (float x) noexcept;
EngineEvent makeLowerBoundEvent (float x) noexcept;
EngineEvent makeCompareModeEvent (int32_t op) noexcept;
EngineEvent makeSmoothingEvent (float x) noexcept;
EngineEvent makeTimeModeEvent (int32_t mode) noexcept;
EngineEvent makeResyncModeEvent (int32_t mode) noexcept;
EngineEvent makeJumpFirstEvent (bool on) noexcept;
EngineEvent makeClearOutputsEvent() noexcept;
EngineEvent makeSilenceCheckEvent (bool on) noexcept;
EngineEvent makeNoiseFlagEvent (bool on) noexcept;
EngineEvent makeWaveformEvent (int32_t w) noexcept;
EngineEvent makeGateOptionAEvent (bool on) noexcept;
EngineEvent makeGateOptionBEvent (bool on) noexcept;
EngineEvent makeDumpModeEvent (int32_t mode) noexcept;
