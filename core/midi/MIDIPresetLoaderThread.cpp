#include "core/midi/MIDIPresetLoaderThread.h"

#include "core/plugin/PluginCore.h"

#include <juce_events/juce_events.h>

#include <cerrno>

MIDIPresetLoaderThread::MIDIPresetLoaderThread (PluginCore& core) : juce::Thread ("midi-program-loader"), owner (core)
{
    sem_init (&wakeUps, 0, 0);
    addListener (this);
}

MIDIPresetLoaderThread::~MIDIPresetLoaderThread()
{
    stopThread (-1);
    removeListener (this);
    sem_destroy (&wakeUps);
}

void MIDIPresetLoaderThread::wakeUp() noexcept { sem_post (&wakeUps); }

void MIDIPresetLoaderThread::waitForWakeUp() noexcept
{
    while (sem_wait (&wakeUps) != 0 && errno == EINTR)
    {}
}

void MIDIPresetLoaderThread::exitSignalSent() { wakeUp(); }

void MIDIPresetLoaderThread::programChangeReceived (int program) noexcept
{
    busy.store (true);
    pendingProgram.store (((program % 128) + 128) % 128);
    // The core scans for program changes only while the thread runs (it is started when the
    // program list gets its first link), so waking it is enough. sem_post takes no lock.
    wakeUp();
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

        // A change noted between the test above and clearing busy would otherwise run its blocks
        // before its preset is applied.
        if (pendingProgram.load() != -1)
        {
            busy.store (true);
            continue;
        }

        // A change that arrives after this point has posted the semaphore, so the wait returns
        // at once and the change is taken next round.
        waitForWakeUp();
    }
}
