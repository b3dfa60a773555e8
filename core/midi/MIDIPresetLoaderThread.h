#pragma once

#include <juce_core/juce_core.h>

#include <atomic>
#include <cstdint>
#include <semaphore.h>

class PluginCore;

/**
    "midi-program-loader": loads the preset linked to a received MIDI program number. The audio
    thread only notes the number in an atomic slot and posts a semaphore, which neither locks nor
    allocates; the thread applies the preset while it holds the message-manager lock. From a change
    until its preset is applied the loader is busy, and the audio thread skips its blocks.
*/
class MIDIPresetLoaderThread final : public juce::Thread, private juce::Thread::Listener
{
public:
    explicit MIDIPresetLoaderThread (PluginCore& owner);
    ~MIDIPresetLoaderThread() override;

    /** [audio thread] Notes the program (modulo 128) and wakes the thread; the loader is busy
        from here until the program is applied. A later change overwrites a number not taken yet. */
    void programChangeReceived (int program) noexcept;

    bool isBusy() const noexcept { return changesNoted.load() != changesDone.load(); }
    /** The program being loaded; valid on the loader thread. */
    int getCurrentProgram() const noexcept { return currentProgram; }
    int getPendingProgram() const noexcept { return pendingProgram.load(); }

    void run() override;

private:
    /** Wakes the thread when it is asked to stop. */
    void exitSignalSent() override;
    void wakeUp() noexcept;
    void waitForWakeUp() noexcept;

    PluginCore& owner;
    int currentProgram = -1;
    /** Changes noted by the audio thread, and how many of them the loader has dealt with. A single
        flag that the loader clears could be cleared just after the audio thread raised it for a
        change the loader had not seen; the loader only ever marks done the changes it has seen. */
    std::atomic<std::uint32_t> changesNoted { 0 }, changesDone { 0 };
    std::atomic<int> pendingProgram { -1 };
    sem_t wakeUps;
};
