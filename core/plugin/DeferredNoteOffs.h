#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

/**
    The note-offs held back while the sustain pedal is down, in the order they arrived. A note-off
    for a note and channel already held is not stored again: releasing a note twice changes
    nothing. That bounds the list by the 16 channels times 256 note bytes a message can name, so
    the storage is part of the object and holding note-offs never allocates, however long the
    pedal stays down.
*/
class DeferredNoteOffs
{
public:
    struct NoteOff
    {
        std::uint8_t note;
        std::uint8_t channel;
    };

    static constexpr int capacity = 16 * 256;

    /** [audio thread] Holds a note-off (channel 1 to 16) unless the same note and channel is
        held already. */
    void add (int note, int channel) noexcept
    {
        const NoteOff off { static_cast<std::uint8_t> (note), static_cast<std::uint8_t> (channel) };
        auto& isHeld = held[keyOf (off)];
        if (isHeld)
            return;
        isHeld = true;
        offs[static_cast<std::size_t> (count)] = off;
        ++count;
    }

    /** [audio thread] Calls f (note, channel) for every held note-off in arrival order, then
        holds none. */
    template <typename Function>
    void release (Function&& f) noexcept
    {
        for (int i = 0; i < count; ++i)
        {
            const auto off = offs[static_cast<std::size_t> (i)];
            held[keyOf (off)] = false;
            f (static_cast<int> (off.note), static_cast<int> (off.channel));
        }
        count = 0;
    }

    int size() const noexcept { return count; }

private:
    static std::size_t keyOf (NoteOff off) noexcept
    {
        return (static_cast<std::size_t> ((off.channel - 1) & 15) << 8) | off.note;
    }

    std::array<NoteOff, capacity> offs {};
    std::array<bool, capacity> held {};
    int count = 0;
};
