#pragma once

/** The 26 parameters of every voice, by their offset within the voice's block of indices. */
enum class VoiceParameter : int
{
    on = 1,
    delayTime = 2,
    syncTime = 3,
    feedback = 4,
    shiftMode = 5,
    tune = 6,
    diatonicTune = 7,
    filterType = 8,
    fltrCutoff = 9,
    fltrRes = 10,
    pan = 11,
    wetVolume = 12,
    timeModSrc = 13,
    timeMod = 14,
    feedbackModSrc = 15,
    feedbackMod = 16,
    tuneModSrc = 17,
    tuneMod = 18,
    cutoffModSrc = 19,
    cutoffMod = 20,
    resModSrc = 21,
    resMod = 22,
    panModSrc = 23,
    panMod = 24,
    volModSrc = 25,
    volumeMod = 26
};

/** The four parameters of every LFO, by their offset within the LFO's block of indices. */
enum class LfoParameter : int
{
    shape = 0,
    tempoSync = 1,
    syncRate = 2,
    rate = 3
};

/**
    The parameter indices. They are what hosts automate and what MIDI mappings store, so they never
    change: voices occupy 1 to 130 in blocks of 26, the LFOs 139 to 154 in blocks of 4, and the
    global parameters fill the gaps.
*/
struct ParameterIndex
{
    static constexpr int count = 167;

    static constexpr int numVoices = 5;
    static constexpr int perVoice = 26;
    static constexpr int numLfos = 4;
    static constexpr int perLfo = 4;
    static constexpr int firstLfo = 139;

    static constexpr int visibleVoice = 0;
    static constexpr int gridVertical = 131;
    static constexpr int gridHorizontal = 132;
    static constexpr int gridVertLock = 133;
    static constexpr int gridHorizLock = 134;
    static constexpr int tempoSync = 135;
    static constexpr int timeSnap = 136;
    static constexpr int bottomPanel = 137;
    static constexpr int visibleLfo = 138;
    static constexpr int grainSize = 155;
    static constexpr int grainRange = 156;
    static constexpr int grainShape = 157;
    static constexpr int dryVolume = 158;
    static constexpr int trackChannel = 159;
    static constexpr int trackHP = 160;
    static constexpr int trackLP = 161;
    static constexpr int trackSpeed = 162;
    static constexpr int trackKey = 163;
    static constexpr int trackScale = 164;
    static constexpr int inputVolume = 165;
    static constexpr int outputVolume = 166;

    /** The index of a voice's parameter; voice counts from 0 (voice 1) to 4 (voice 5). */
    static constexpr int voice (int voice, VoiceParameter parameter) noexcept
    {
        return perVoice * voice + static_cast<int> (parameter);
    }

    /** The index of an LFO's parameter; lfo counts from 0 (LFO 1) to 3 (LFO 4). */
    static constexpr int lfo (int lfo, LfoParameter parameter) noexcept
    {
        return firstLfo + perLfo * lfo + static_cast<int> (parameter);
    }

    /** True for indices 1 to 130. */
    static constexpr bool isVoiceParameter (int index) noexcept { return index >= 1 && index <= perVoice * numVoices; }

    /** The voice (0 to 4) of a voice parameter's index. */
    static constexpr int voiceOf (int index) noexcept { return (index - 1) / perVoice; }

    /** Which of the voice's parameters an index in 1 to 130 is. */
    static constexpr VoiceParameter voiceParameterOf (int index) noexcept
    {
        return static_cast<VoiceParameter> ((index - 1) % perVoice + 1);
    }
};
