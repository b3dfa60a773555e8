#pragma once

/**
    What an audio device knows of an external transport it follows. Devices that follow none keep
    the neutral defaults. The Player finds it on the running device with a dynamic_cast.

    Every getter is [audio thread]: a device fills its fields in its own process callback, before
    the attached audio callback runs, and only that callback reads them.
*/
class AudioDeviceTransport
{
public:
    virtual ~AudioDeviceTransport() = default;

    /** [audio thread] An external transport is being followed. */
    virtual bool isTransportActive() const noexcept { return false; }
    /** [audio thread] The external transport's tempo in beats per minute. */
    virtual double getTransportTempo() const noexcept { return 0.0; }
    /** [audio thread] The external position in quarter notes. */
    virtual double getTransportPpqPosition() const noexcept { return 0.0; }
    /** [audio thread] Whether the external transport rolls. */
    virtual bool isTransportPlaying() const noexcept { return false; }
};
