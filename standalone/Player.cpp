/*
 * Keeps the transport that the processor reads as its play head, and moves it on block by block.
 * Other threads post changes into a single-producer, single-consumer ring. Each block first takes
 * the device's external transport when it is active, then applies the queued commands, so those
 * commands win within the block. After the processor runs, the position advances at the current
 * tempo and wraps at the loop end. Ppq, play state and tempo are then published to atomics for
 * other threads.
 */
#include "standalone/Player.h"

#include <cmath>

namespace
{
// Rejects NaN, infinities, zero and negative values, so every division by the tempo below has a
// positive divisor.
bool isUsableTempo (double bpm) noexcept { return std::isfinite (bpm) && bpm > 0.0; }
} // namespace

// Starts playing at 120 bpm in 4/4 from zero, with a loop of 0 to 16 quarter notes switched off.
Player::Player() : juce::AudioProcessorPlayer (false)
{
    position.bpm = 120.0;
    position.timeSigNumerator = 4;
    position.timeSigDenominator = 4;
    position.timeInSamples = 0;
    position.timeInSeconds = 0.0;
    position.editOriginTime = 0.0;
    position.ppqPosition = 0.0;
    position.ppqPositionOfLastBarStart = 0.0;
    position.isPlaying = true;
    position.isRecording = false;
    position.ppqLoopStart = 0.0;
    position.ppqLoopEnd = 16.0;
    position.isLooping = false;
}

Player::~Player() = default;

//==============================================================================
bool Player::post (const PlayerCommand& command) noexcept
{
    const auto w = written.load (std::memory_order_relaxed);

    // Unsigned subtraction stays right across counter wrap, and because 2^32 is a multiple of 32,
    // w % 32 stays continuous; w = 33 with read = 1 gives 32, a full ring.
    if (w - read.load (std::memory_order_acquire) >= static_cast<std::uint32_t> (commandSlots))
        return false;

    commands[w % commandSlots] = command;
    written.store (w + 1, std::memory_order_release);
    return true;
}

bool Player::setPlaying (bool shouldPlay) noexcept
{
    return post ({ PlayerCommand::playing, shouldPlay ? 1.0 : 0.0, 0.0 });
}

bool Player::setTempo (double bpm) noexcept
{
    if (! post ({ PlayerCommand::tempo, bpm, 0.0 }))
        return false;

    // A tempo the audio thread will refuse is not one to show either.
    if (isUsableTempo (bpm))
    {
        postedTempo.store (bpm, std::memory_order_relaxed);
        // Stored after postedTempo and with release, so a reader that acquires this end also sees
        // that tempo.
        postedTempoEnd.store (written.load (std::memory_order_relaxed), std::memory_order_release);
    }

    return true;
}

double Player::getTempo() const noexcept
{
    const auto end = postedTempoEnd.load (std::memory_order_acquire);
    // The signed difference survives counter wrap: end 5 with read 3 gives 2, still pending; once
    // read reaches 5 it gives 0 and the block's tempo is shown instead.
    const auto pending = static_cast<std::int32_t> (end - read.load (std::memory_order_acquire)) > 0;
    return pending ? postedTempo.load (std::memory_order_relaxed) : publishedTempo.load (std::memory_order_relaxed);
}

bool Player::setTimeSignature (int numerator, int denominator) noexcept
{
    return post ({ PlayerCommand::timeSignature, static_cast<double> (numerator), static_cast<double> (denominator) });
}

bool Player::setPosition (double ppq) noexcept { return post ({ PlayerCommand::position, ppq, 0.0 }); }

bool Player::setLooping (bool shouldLoop) noexcept
{
    return post ({ PlayerCommand::looping, shouldLoop ? 1.0 : 0.0, 0.0 });
}

bool Player::setLoopRange (double start, double end) noexcept
{
    return post ({ PlayerCommand::loopRange, start, end });
}

void Player::applyCommands() noexcept
{
    // The acquire pairs with the release in post; commands posted after this load wait for the
    // next block.
    const auto end = written.load (std::memory_order_acquire);
    auto r = read.load (std::memory_order_relaxed);

    for (; r != end; ++r)
    {
        const auto command = commands[r % commandSlots];

        switch (command.type)
        {
            case PlayerCommand::playing:
                setPlayingNow (command.first != 0.0);
                break;
            case PlayerCommand::tempo:
                setTempoNow (command.first);
                break;
            case PlayerCommand::timeSignature:
                setTimeSignatureNow (static_cast<int> (command.first), static_cast<int> (command.second));
                break;
            case PlayerCommand::position:
                setPositionNow (command.first);
                break;
            case PlayerCommand::looping:
                setLoopingNow (command.first != 0.0);
                break;
            case PlayerCommand::loopRange:
                setLoopRangeNow (command.first, command.second);
                break;
            default:
                break;
        }
    }

    // Before the commands count as read, so that a display never sees an applied tempo missing.
    publishedTempo.store (position.bpm, std::memory_order_relaxed);
    // Release: the producer may overwrite these slots only after the loop has copied them out.
    read.store (r, std::memory_order_release);
}

//==============================================================================
void Player::setPlayingNow (bool shouldPlay) noexcept { position.isPlaying = shouldPlay; }

// Used for queued commands at a block's start, before any samples are played, so the whole block
// runs at the new tempo.
void Player::setTempoNow (double bpm) noexcept
{
    // A tempo that is not a positive number would stop or poison the position for good.
    if (isUsableTempo (bpm))
        position.bpm = bpm;
}

void Player::setTempoNow (double bpm, int samplesPlayed) noexcept
{
    if (! isUsableTempo (bpm))
        return;

    // Books samples only while the processor runs in the device callback. At 48000 Hz and 120 bpm,
    // 256 played samples book 256 * 120 / 2880000 ≈ 0.0107 quarter notes at the old tempo, and
    // advance counts only the rest of the block at the new one.
    if (inCallback && sampleRate > 0.0)
    {
        samplesCovered += samplesPlayed;
        quarterNotesCovered += samplesPlayed * position.bpm / (sampleRate * 60.0);
    }

    position.bpm = bpm;
}

void Player::setPositionNow (double ppq) noexcept
{
    if (! std::isfinite (ppq))
        return;

    position.ppqPosition = ppq;
    updateTimes();
}

void Player::setTimeSignatureNow (int numerator, int denominator) noexcept
{
    position.timeSigNumerator = numerator;
    position.timeSigDenominator = denominator;
}

void Player::setLastBarStartNow (double ppq) noexcept { position.ppqPositionOfLastBarStart = ppq; }

void Player::setLoopingNow (bool shouldLoop) noexcept { position.isLooping = shouldLoop; }

void Player::setLoopRangeNow (double start, double end) noexcept
{
    position.ppqLoopStart = start;
    position.ppqLoopEnd = end;
}

//==============================================================================
void Player::followDeviceTransport() noexcept
{
    const auto* source = transportSource.load (std::memory_order_acquire);

    if (source == nullptr || ! source->isTransportActive())
        return;

    const auto bpm = source->getTransportTempo();
    const auto ppq = source->getTransportPpqPosition();

    // A transport that reports an unusable tempo or position leaves this block's position as it
    // was.
    if (! isUsableTempo (bpm) || ! std::isfinite (ppq))
        return;

    position.bpm = bpm;
    position.isPlaying = source->isTransportPlaying();
    position.ppqPosition = ppq;
    updateTimes();
}

void Player::advance (int numSamples) noexcept
{
    if (sampleRate > 0.0 && position.isPlaying)
    {
        // With nothing booked, 512 samples at 48000 Hz and 120 bpm add 512 * 120 / 2880000 ≈
        // 0.0213 quarter notes.
        position.ppqPosition +=
            quarterNotesCovered + (numSamples - samplesCovered) * position.bpm / (sampleRate * 60.0);

        const auto loopLength = position.ppqLoopEnd - position.ppqLoopStart;

        // Wraps only a position less than one quarter note past the end: with a loop of 0 to 16,
        // 16.02 becomes 0.02, but 20, reached by a jump, keeps running.
        if (position.isLooping && position.ppqPosition >= position.ppqLoopEnd &&
            position.ppqPosition < position.ppqLoopEnd + 1.0)
        {
            position.ppqPosition -= loopLength;

            // With a loop start below zero the subtraction can go negative; the position stops at
            // zero instead.
            if (position.ppqPosition < 0.0)
                position.ppqPosition = 0.0;
        }
    }

    updateTimes();
}

void Player::updateTimes() noexcept
{
    if (sampleRate > 0.0 && isUsableTempo (position.bpm))
    {
        // For example, ppq 4 at 120 bpm and 48000 Hz gives 4 * 60 * 48000 / 120 = 96000 samples;
        // seconds come from the rounded count, so the two times agree.
        const auto samples = position.ppqPosition * 60.0 * sampleRate / position.bpm;
        position.timeInSamples = static_cast<juce::int64> (std::llround (samples));
        position.timeInSeconds = static_cast<double> (position.timeInSamples) / sampleRate;
    }
}

void Player::advanceBlock (int numSamples) noexcept
{
    followDeviceTransport();
    applyCommands();
    // Cleared each block so that no booking from an earlier block is counted twice.
    samplesCovered = 0;
    quarterNotesCovered = 0.0;
    advance (numSamples);
    publish();
}

void Player::publish() noexcept
{
    publishedPpq.store (position.ppqPosition, std::memory_order_relaxed);
    publishedPlaying.store (position.isPlaying, std::memory_order_relaxed);
}

//==============================================================================
void Player::audioDeviceIOCallbackWithContext (const float* const* inputs, int numInputs, float* const* outputs,
                                               int numOutputs, int numSamples,
                                               const juce::AudioIODeviceCallbackContext& context)
{
    followDeviceTransport();
    applyCommands();

    samplesCovered = 0;
    quarterNotesCovered = 0.0;
    inCallback = true;
    juce::AudioProcessorPlayer::audioDeviceIOCallbackWithContext (inputs, numInputs, outputs, numOutputs, numSamples,
                                                                  context);
    inCallback = false;

    // Runs after processing, so the processor read the position as it stood at the block's start.
    advance (numSamples);
    publish();
}

void Player::audioDeviceAboutToStart (juce::AudioIODevice* device)
{
    // A device that is not an AudioDeviceTransport gives null, and the transport then runs on its
    // own.
    transportSource.store (dynamic_cast<AudioDeviceTransport*> (device), std::memory_order_release);
    juce::AudioProcessorPlayer::audioDeviceAboutToStart (device);

    if (device != nullptr && device->getCurrentSampleRate() > 0.0)
        sampleRate = device->getCurrentSampleRate();

    updateTimes();
}

void Player::audioDeviceStopped()
{
    // Cleared so that blocks run after the device stops no longer follow its transport.
    transportSource.store (nullptr, std::memory_order_release);
    juce::AudioProcessorPlayer::audioDeviceStopped();
}

void Player::handleIncomingMidiMessage (juce::MidiInput* source, const juce::MidiMessage& message)
{
    juce::AudioProcessorPlayer::handleIncomingMidiMessage (source, message);
}

juce::Optional<juce::AudioPlayHead::PositionInfo> Player::getPosition() const
{
    PositionInfo info;
    info.setBpm (position.bpm);
    info.setTimeSignature (TimeSignature { position.timeSigNumerator, position.timeSigDenominator });
    info.setTimeInSamples (position.timeInSamples);
    info.setTimeInSeconds (position.timeInSeconds);
    info.setEditOriginTime (position.editOriginTime);
    info.setPpqPosition (position.ppqPosition);
    info.setPpqPositionOfLastBarStart (position.ppqPositionOfLastBarStart);
    info.setFrameRate (position.frameRate);
    info.setIsPlaying (position.isPlaying);
    info.setIsRecording (position.isRecording);
    info.setLoopPoints (LoopPoints { position.ppqLoopStart, position.ppqLoopEnd });
    info.setIsLooping (position.isLooping);
    return info;
}
