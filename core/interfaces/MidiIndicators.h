#pragma once

/** MIDI activity for the editor's indicators. */
class MidiIndicators
{
public:
    virtual ~MidiIndicators() = default;

    /** [audio thread] No lock, no allocation. */
    virtual void midiInputReceived() noexcept = 0;
    /** [audio thread] No lock, no allocation. */
    virtual void midiOutputSent() noexcept = 0;
};
