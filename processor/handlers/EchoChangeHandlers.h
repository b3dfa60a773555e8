#pragma once

#include <atomic>

class EventQueue;
class ParameterChangeHandlers;

/**
    Turns parameter values into engine events for the echo's graph. Each handler takes
    (index, sample position, DSP value) followed by the integers it is bound to, builds its events
    on the stack and pushes them into the event queue at the given sample position; a group that
    must reach the modules together (a filter type with its rewiring) goes as one compound.

    Handlers run on whichever thread changed the parameter, the audio thread included for
    MIDI-mapped controllers, and several may run at once: they touch nothing but the queue and the
    snap choice. A value that is not a finite number sends nothing, so a bad value from a host
    never reaches the graph.
*/
class EchoChangeHandlers
{
public:
    /** The queue must outlive the handlers. */
    explicit EchoChangeHandlers (EventQueue& queue) noexcept;

    /** [message thread] Binds one handler to every parameter that affects the sound. */
    void registerAll (ParameterChangeHandlers& handlers);

    /** The current "TimeSnap" choice (0 to 7), for the synchronised-time texts. Any thread. */
    int getTimeSnapChoice() const noexcept { return timeSnapChoice.load (std::memory_order_relaxed); }

    // The handlers, bound by registerAll. A chain of -2 addresses the input chain, -1 the
    // output chain, and 0 to 4 one voice.
    void onValue (int index, int samplePosition, float value, int chainId, int module);
    void onVolume (int index, int samplePosition, float value, int chainId, int module);
    void onVoiceOn (int index, int samplePosition, float value, int voice);
    void onShiftMode (int index, int samplePosition, float value, int voice);
    void onTempoSync (int index, int samplePosition, float value);
    void onTimeSnap (int index, int samplePosition, float value);
    void onDiatonicTune (int index, int samplePosition, float value, int voice);
    void onFilterType (int index, int samplePosition, float value, int voice);
    void onModSource (int index, int samplePosition, float value, int voice, int multiplier);
    void onModDepth (int index, int samplePosition, float value, int voice, int sum, int feed, int depth);
    void onTuneModSource (int index, int samplePosition, float value, int voice);
    void onTuneModDepth (int index, int samplePosition, float value, int voice);
    void onGrainSize (int index, int samplePosition, float value);
    void onGrainRange (int index, int samplePosition, float value);
    void onGrainShape (int index, int samplePosition, float value);
    void onTrackChannel (int index, int samplePosition, float value);
    void onTrackKey (int index, int samplePosition, float value);
    void onTrackScale (int index, int samplePosition, float value);
    void onTrackSpeed (int index, int samplePosition, float value);
    void onLfoShape (int index, int samplePosition, float value, int lfo, int copy, int sampleHold);
    void onLfoTempoSync (int index, int samplePosition, float value, int lfo, int tempoPhase, int freePhase);
    void onLfoSyncRate (int index, int samplePosition, float value, int tempoPhase);

    /** The gain a volume in dB stands for: exactly 0 at the bottom of the range (-70 dB). */
    static float gainForDecibels (float dB) noexcept;

    /** History length and latency step of a "TrackSpeed" value (0 to 1). */
    struct TrackingSpeed
    {
        int historyLength;
        int latencyStep;
    };
    static TrackingSpeed trackingSpeedFor (float speed) noexcept;

    /** The tracker's latency in samples for a latency step, which the graph turns into
        milliseconds at the running rate. */
    static float latencyValueFor (int latencyStep) noexcept;

private:
    EventQueue& queue;
    std::atomic<int> timeSnapChoice { 0 };
};
