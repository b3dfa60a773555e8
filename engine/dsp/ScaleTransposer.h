#pragma once

#include "engine/dsp/ScaleDegrees.h"

#include <array>

/**
    A scale with a diatonic interval (0 to 7 scale steps up or down) and, for each of the twelve
    pitch classes, the semitones that move a note of that class by the interval inside the scale.
    Notes outside the scale go to the target of a neighbouring scale note.

    Rebuilding allocates nothing, so key, mode and interval may change on the audio thread.
*/
class ScaleTransposer : public ScaleDegrees
{
public:
    ScaleTransposer() noexcept;

    /** [audio thread] Stores the key and rebuilds the table. */
    void setKey (int newKey) noexcept;
    /** [audio thread] Stores the mode and rebuilds the table. */
    void setMode (int newMode) noexcept;
    /** [audio thread] steps 0 to 7 (7 is an octave); below 1 for a downward interval. */
    void setInterval (int numSteps, int isBelow) noexcept;

    /** [audio thread] Semitone offset for a note number of 0 or more. */
    int getSemitones (int note) const noexcept { return semitones[static_cast<std::size_t> (note % 12)]; }

    int getSteps() const noexcept { return steps; }
    int getBelow() const noexcept { return below; }

private:
    void rebuild() noexcept;
    bool isInScaleOffset (int offset) const noexcept;

    int below = 0;
    int steps = 0;
    std::array<int, 12> semitones {};
    // The offsets of the in-scale pitch classes, repeats included; fixed storage so that a
    // rebuild never allocates.
    std::array<int, 12> inScaleOffsets {};
    int numInScaleOffsets = 0;
};
