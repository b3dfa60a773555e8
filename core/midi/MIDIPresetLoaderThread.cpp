#include "core/midi/MIDIPresetLoaderThread.h"

#include "core/plugin/PluginCore.h"

#include <juce_events/juce_events.h>

MIDIPresetLoaderThread::MIDIPresetLoaderThread (PluginCore& core) : juce::Thread ("midi-program-loader"), owner (core)
{}

MIDIPresetLoaderThread::~MIDIPresetLoaderThread() { stopThread (-1); }

void MIDIPresetLoaderThread::programChangeReceived (int program) noexcept
{
    busy.store (true);
    pendingProgram.store (((program % 128) + 128) % 128);
    // The core scans for program changes only while the thread runs (it is started when the
    // program list gets its first link), so waking it is enough.
    notify();
}

void MIDIPresetLoaderThread::run()
{
    for (;;)
    {
        if (threadShouldExit())
            return;

        currentProgram = pendingProgram.exchange (-1);

        if (currentProgram >= 0 && ! threadShouldExit())
        {
            const juce::MessageManagerLock lock (this);
            if (lock.lockWasGained())
                owner.loadMidiProgram();
        }

        if (pendingProgram.load() != -1)
            continue;

        busy.store (false);

        // A change that arrived between the test above and the wait has notified already, so
        // the wait returns at once and the change is taken next round.
        wait (-1);
    }
}
