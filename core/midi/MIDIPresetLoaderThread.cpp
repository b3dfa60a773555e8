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
    // The number is stored before the change is counted, so a loader that has seen the count finds
    // the number (or a later one) in the slot.
    pendingProgram.store (((program % 128) + 128) % 128);
    changesNoted.fetch_add (1);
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

        // Every change counted so far has its number in the slot already, or has been taken.
        const auto noted = changesNoted.load();
        currentProgram = pendingProgram.exchange (-1);

        if (currentProgram >= 0 && ! threadShouldExit())
        {
            const juce::MessageManagerLock lock (this);
            if (lock.lockWasGained())
                owner.loadMidiProgram();
        }

        changesDone.store (noted);

        // A change counted meanwhile keeps the loader busy until the next round has applied it.
        if (changesNoted.load() != noted)
            continue;

        // A change that arrives after this point has posted the semaphore, so the wait returns
        // at once and the change is taken next round.
        waitForWakeUp();
    }
}
