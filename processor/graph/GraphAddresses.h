#pragma once

#include <cstdint>

/**
    Fixed module indices of the echo's graph. Change handlers, the reset hook and the editor
    address modules by these numbers, so they never change. Output buffers are pooled by
    (module index, port) across chains, so no index is used in two kinds of chain: a buffer that
    one chain reads from another always stays distinct.
*/
namespace graphModule
{
constexpr int numVoices = 5;

// Input chain.
constexpr int32_t state = 2;
constexpr int32_t hostLeft = 3;
constexpr int32_t hostRight = 4;
constexpr int32_t inputGain = 5;
constexpr int32_t outputGain = 6;
constexpr int32_t inputLeft = 7;
constexpr int32_t inputRight = 8;
constexpr int32_t dryGain = 13;
constexpr int32_t trackerMix = 14;
constexpr int32_t trackerHighPassAmount = 15;
constexpr int32_t trackerLowPassAmount = 16;
constexpr int32_t trackerHighPass = 17;
constexpr int32_t trackerLowPass = 18;
constexpr int32_t pitchGuess = 19;
constexpr int32_t trackerLatency = 20;
constexpr int32_t latencyTimes1000 = 21;
constexpr int32_t latencyMs = 22;
constexpr int32_t minusLatencyMs = 23;
constexpr int32_t latencyDelayLeft = 24;
constexpr int32_t latencyDelayRight = 25;
constexpr int32_t firstNoise = 42; ///< noise of LFO n is firstNoise + n - 1
constexpr int32_t dryLeft = 100;
constexpr int32_t dryRight = 101;

/** First module of LFO n's block (n = 1 to 4): rate, free phase, tempo phase, waveform,
    sample-and-hold, output copy. */
constexpr int32_t lfoBlock (int n) noexcept { return 46 + 6 * (n - 1); }
constexpr int32_t lfoRate (int n) noexcept { return lfoBlock (n); }
constexpr int32_t lfoFreePhase (int n) noexcept { return lfoBlock (n) + 1; }
constexpr int32_t lfoTempoPhase (int n) noexcept { return lfoBlock (n) + 2; }
constexpr int32_t lfoWave (int n) noexcept { return lfoBlock (n) + 3; }
constexpr int32_t lfoSampleHold (int n) noexcept { return lfoBlock (n) + 4; }
constexpr int32_t lfoOutput (int n) noexcept { return lfoBlock (n) + 5; }

// Output chain.
constexpr int32_t inputMeterLeft = 9;
constexpr int32_t inputMeterRight = 10;
constexpr int32_t outputMeterLeft = 11;
constexpr int32_t outputMeterRight = 12;
constexpr int32_t mixLeft = 102;
constexpr int32_t mixRight = 103;
constexpr int32_t outputGainPass = 105;
constexpr int32_t outputLeft = 106;
constexpr int32_t outputRight = 107;

// Every voice chain.
constexpr int32_t tune = 26;
constexpr int32_t delayTime = 27;
constexpr int32_t syncTime = 28;
constexpr int32_t feedback = 29;
constexpr int32_t pan = 30;
constexpr int32_t cutoff = 31;
constexpr int32_t resonance = 32;
constexpr int32_t wetGain = 33;
constexpr int32_t cutoffDepth = 34;
constexpr int32_t resonanceDepth = 35;
constexpr int32_t timeDepth = 36;
constexpr int32_t feedbackDepth = 37;
constexpr int32_t panDepth = 38;
constexpr int32_t volumeDepth = 39;
constexpr int32_t noteRatio = 40;
constexpr int32_t diatonicShift = 41;
constexpr int32_t cutoffModulation = 70;
constexpr int32_t cutoffSmoother = 71;
constexpr int32_t cutoffSum = 72;
constexpr int32_t cutoffBounds = 73;
constexpr int32_t resonanceModulation = 74;
constexpr int32_t resonanceSum = 75;
constexpr int32_t resonanceBounds = 76;
constexpr int32_t filter = 77;
constexpr int32_t timeModulation = 78;
constexpr int32_t timeSmoother = 79;
constexpr int32_t timeSum = 80;
constexpr int32_t timeBounds = 81;
constexpr int32_t panModulation = 82;
constexpr int32_t panSmoother = 83;
constexpr int32_t panSum = 84;
constexpr int32_t panBounds = 85;
constexpr int32_t feedbackModulation = 86;
constexpr int32_t feedbackSmoother = 87;
constexpr int32_t feedbackSum = 88;
constexpr int32_t feedbackBounds = 89;
constexpr int32_t volumeModulation = 90;
constexpr int32_t volumeSmoother = 91;
constexpr int32_t volumeSum = 92;
constexpr int32_t volumeBounds = 93;
constexpr int32_t syncQuantizer = 94;
constexpr int32_t syncSmoother = 95;
constexpr int32_t echo = 96;
constexpr int32_t balance = 97;
constexpr int32_t voiceLeft = 98;
constexpr int32_t voiceRight = 99;
} // namespace graphModule

/** Type ids of the engine's unit generators that the echo's graph uses. */
namespace unitType
{
constexpr int inertia = 1;
constexpr int copy = 5;
constexpr int buffer = 6;
constexpr int multiply = 7;
constexpr int smoother = 8;
constexpr int noise = 9;
constexpr int constant = 10;
constexpr int add = 11;
constexpr int add4 = 12;
constexpr int divide = 14;
constexpr int crossfade = 15;
constexpr int phasorHz = 16;
constexpr int phasorTempo = 18;
constexpr int delay = 19;
constexpr int mixer = 21;
constexpr int sampleAndHold = 25;
constexpr int bounds = 26;
constexpr int lfo = 27;
constexpr int transport = 29;
constexpr int levelMeter = 33;
constexpr int genFilter = 34;
} // namespace unitType
