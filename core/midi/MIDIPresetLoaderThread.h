#pragma once

#include <juce_core/juce_core.h>

#include <atomic>
#include <semaphore.h>

class PluginCore;

/**
    "midi-program-loader": loads the preset linked to a received MIDI program number. The audio
    thread only notes the number in an atomic slot and posts a semaphore, which neither locks nor
    allocates; the thread applies the preset while it holds the message-manager lock. Until it finds
    nothing pending the busy flag stays raised and the audio thread skips its blocks.
*/
class MIDIPresetLoaderThread final : public juce::Thread, private juce::Thread::Listener
{
public:
    explicit MIDIPresetLoaderThread (PluginCore& owner);
    ~MIDIPresetLoaderThread() override;

    /** [audio thread] Notes the program (modulo 128), raises busy and wakes the thread. A later
        change overwrites a number not taken yet. */
    void programChangeReceived (int program) noexcept;

    bool isBusy() const noexcept { return busy.load(); }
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
    std::atomic<bool> busy { false };
    std::atomic<int> pendingProgram { -1 };
    sem_t wakeUps;
};
