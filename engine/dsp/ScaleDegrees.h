#pragma once

#include <array>
#include <cstddef>

/**
    The pitch classes of a seven-note scale in a key (0 = C to 11 = B) and one of ten modes.

    A plain value object owned by one thread; nothing is locked and nothing allocates. Keys 0 to
    11, modes 0 to 9 and degree indices 0 to 7 are the caller's contract.
*/
class ScaleDegrees
{
public:
    static constexpr int numModes = 10;
    static constexpr int numKeys = 12;

    ScaleDegrees() noexcept;

    void setKey (int newKey) noexcept;
    void setMode (int newMode) noexcept;
    /** Recomputes the degrees from the stored key and mode. */
    void recompute() noexcept;

    /** True when the pitch class is one of the scale's degrees. */
    bool contains (int pitchClass) const noexcept;
    /** Degree i (0 to 7); degree 7 is the key again, one octave up. */
    int degree (int i) const noexcept { return degrees[static_cast<std::size_t> (i)]; }
    int getKey() const noexcept { return key; }
    int getMode() const noexcept { return mode; }

    const char* keyName() const noexcept { return getKeyName (key); }
    const char* modeName() const noexcept { return getModeName (mode); }
    static const char* getKeyName (int key) noexcept;
    static const char* getModeName (int mode) noexcept;

    /** Semitones that move scale degree i (0 to 6) by `steps` scale steps (0 to 7; 7 is an
        octave), downwards when below is not 0: between -12 and +12. */
    int degreeInterval (int i, int steps, int below) const noexcept;

    /** Semitone distances from each degree to the next; every row sums to 12. */
    static const std::array<std::array<int, 7>, numModes> modeIntervals;

protected:
    int key = 0;
    int mode = 0;
    std::array<int, 8> degrees {};
};
