#pragma once

#include "standalone/AudioDeviceTransport.h"

#include <juce_audio_utils/juce_audio_utils.h>

#include <array>
#include <atomic>
#include <cstdint>

/** One transport change posted to the Player. */
struct PlayerCommand
{
    enum Type
    {
        playing = 0,
        tempo = 1,
        timeSignature = 2,
        position = 3,
        looping = 4,
        loopRange = 5
    };

    int type = playing;
    /** Flags travel as 0 or 1, time signatures as whole numbers. */
    double first = 0.0;
    double second = 0.0;
};

/**
    The stand-alone program's device callback and the processor's play head: it runs the processor
    on the device's blocks and keeps the transport a host would otherwise give. The transport
    follows the device's external transport while there is one; other threads change it through a
    queue of 32 commands, applied in order at the start of the next block.
*/
class Player : public juce::AudioProcessorPlayer, public juce::AudioPlayHead
{
public:
    static constexpr int commandSlots = 32;

    Player();
    ~Player() override;

    //==============================================================================
    // Posting, from one producer thread at a time; a full queue drops the command.
    bool setPlaying (bool shouldPlay) noexcept;
    bool setTempo (double bpm) noexcept;
    bool setTimeSignature (int numerator, int denominator) noexcept;
    bool setPosition (double ppq) noexcept;
    bool setLooping (bool shouldLoop) noexcept;
    bool setLoopRange (double start, double end) noexcept;

    /** [any thread] The tempo for displays: the last one posted while the queue still holds it
        (no block has taken it yet, as while no device runs), else the tempo of the last block. */
    double getTempo() const noexcept;
    /** [any thread] The position and play state after the last block. */
    double getPpqPosition() const noexcept { return publishedPpq.load (std::memory_order_relaxed); }
    bool isPlaying() const noexcept { return publishedPlaying.load (std::memory_order_relaxed); }

    //==============================================================================
    // Direct setters. [audio thread]
    void setPlayingNow (bool shouldPlay) noexcept;
    void setTempoNow (double bpm) noexcept;
    /** Changes the tempo part way through the running block: the samples already played count at
        the previous tempo. */
    void setTempoNow (double bpm, int samplesPlayed) noexcept;
    void setPositionNow (double ppq) noexcept;
    void setTimeSignatureNow (int numerator, int denominator) noexcept;
    void setLastBarStartNow (double ppq) noexcept;
    void setLoopingNow (bool shouldLoop) noexcept;
    void setLoopRangeNow (double start, double end) noexcept;

    //==============================================================================
    /** [audio thread] */
    void audioDeviceIOCallbackWithContext (const float* const* inputs, int numInputs, float* const* outputs,
                                           int numOutputs, int numSamples,
                                           const juce::AudioIODeviceCallbackContext& context) override;
    void audioDeviceAboutToStart (juce::AudioIODevice* device) override;
    void audioDeviceStopped() override;
    void handleIncomingMidiMessage (juce::MidiInput* source, const juce::MidiMessage& message) override;

    /** [audio thread] A copy of the whole position. */
    juce::Optional<PositionInfo> getPosition() const override;
    /** [audio thread] The position in the form of the older play-head record. */
    CurrentPositionInfo getCurrentPositionInfo() const noexcept { return position; }

    /** Advances the transport by one block as the device callback does, without a device:
        applies the device transport and the queued commands, then moves the position on.
        [audio thread] */
    void advanceBlock (int numSamples) noexcept;

    double getSampleRate() const noexcept { return sampleRate; }

private:
    bool post (const PlayerCommand& command) noexcept;
    void applyCommands() noexcept;
    void followDeviceTransport() noexcept;
    void advance (int numSamples) noexcept;
    void updateTimes() noexcept;

    double sampleRate = 44100.0;
    CurrentPositionInfo position;
    std::atomic<AudioDeviceTransport*> transportSource { nullptr };

    // A single-producer, single-consumer ring: the counters only grow, so all 32 slots can hold a
    // command (a full ring is one where the counters are a whole ring apart).
    std::array<PlayerCommand, commandSlots> commands {};
    std::atomic<std::uint32_t> written { 0 };
    std::atomic<std::uint32_t> read { 0 };

    bool inCallback = false;
    int samplesCovered = 0;
    double quarterNotesCovered = 0.0;

    std::atomic<double> publishedTempo { 120.0 };
    // The last posted tempo and the count of commands written once it was: it is still to come
    // while fewer commands than that have been read.
    std::atomic<double> postedTempo { 120.0 };
    std::atomic<std::uint32_t> postedTempoEnd { 0 };
    std::atomic<double> publishedPpq { 0.0 };
    std::atomic<bool> publishedPlaying { true };

    void publish() noexcept;

    JUCE_DECLARE_NON_COPYABLE (Player)
};
