#pragma once

#include <juce_core/juce_core.h>

#include <atomic>

class PluginCore;

/**
    "midi-program-loader": loads the preset linked to a received MIDI program number. The audio
    thread only notes the number and wakes the thread; the thread applies the preset while it
    holds the message-manager lock. Until it finds nothing pending the busy flag stays raised and
    the audio thread skips its blocks.
*/
class MIDIPresetLoaderThread final : public juce::Thread
{
public:
    explicit MIDIPresetLoaderThread (PluginCore& owner);
    ~MIDIPresetLoaderThread() override;

    /** [audio thread] Notes the program (modulo 128), raises busy and wakes the thread, starting it
        when it does not run yet. */
    void programChangeReceived (int program) noexcept;

    bool isBusy() const noexcept { return busy.load(); }
    /** The program being loaded; valid on the loader thread. */
    int getCurrentProgram() const noexcept { return currentProgram; }
    int getPendingProgram() const noexcept { return pendingProgram.load(); }

    void run() override;

private:
    PluginCore& owner;
    int currentProgram = -1;
    std::atomic<bool> busy { false };
    std::atomic<int> pendingProgram { -1 };
};
