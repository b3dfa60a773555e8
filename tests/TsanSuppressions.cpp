// Races that ThreadSanitizer finds inside JUCE itself, which the project calls but does not change.
// Linked into every test executable of the ThreadSanitizer build.

extern "C" const char* __tsan_default_suppressions();

extern "C" const char* __tsan_default_suppressions()
{
    // juce::MessageManager::Lock (JUCE 7.0.5): the message thread raises abortWait before it signals
    // lockedEvent, so a thread that finds the flag raised takes the lock without waiting on the
    // event, and its lock (event included) may be destroyed while signal() is still returning. A
    // thread that takes the message-manager lock often, as the MIDI program loader does, meets it.
    return "race:juce::MessageManager::Lock::abort\n";
}
