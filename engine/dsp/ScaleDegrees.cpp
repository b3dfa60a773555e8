/*
 * Builds a scale's eight pitch classes by walking one row of intervals up from the key, modulo 12,
 * and answers membership, names and diatonic intervals from them; each setter stores its value and
 * recomputes at once.
 */
#include "engine/dsp/ScaleDegrees.h"

// "Melodic Minor" carries the intervals of "Aeolian" on purpose: existing presets were voiced
// with this table, so it stays as it is.
const std::array<std::array<int, 7>, ScaleDegrees::numModes> ScaleDegrees::modeIntervals { {
    { 2, 2, 1, 2, 2, 2, 1 }, // Major
    { 2, 1, 2, 2, 2, 1, 2 }, // Dorian
    { 1, 2, 2, 2, 1, 2, 2 }, // Phrygian
    { 2, 2, 2, 1, 2, 2, 1 }, // Lydian
    { 2, 2, 1, 2, 2, 1, 2 }, // Mixolydian
    { 2, 1, 2, 2, 1, 2, 2 }, // Aeolian
    { 1, 2, 2, 1, 2, 2, 2 }, // Locrian
    { 2, 1, 2, 2, 1, 3, 1 }, // Harmonic Minor
    { 2, 1, 2, 2, 1, 2, 2 }, // Melodic Minor
    { 1, 3, 2, 2, 2, 1, 1 }, // Enigmatic
} };

namespace
{
const char* const keyNames[ScaleDegrees::numKeys] { "C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B" };

const char* const modeNames[ScaleDegrees::numModes] { "Major",         "Dorian",   "Phrygian", "Lydian",
                                                      "Mixolydian",    "Aeolian",  "Locrian",  "Harmonic Minor",
                                                      "Melodic Minor", "Enigmatic" };

// C++ % keeps the dividend's sign, so -3 % 7 is -3 and this returns 4; a key name index of -1
// wraps to "B".
int positiveModulo (int value, int divisor) noexcept
{
    const int r = value % divisor;
    return r < 0 ? r + divisor : r;
}
} // namespace

ScaleDegrees::ScaleDegrees() noexcept { recompute(); }

void ScaleDegrees::setKey (int newKey) noexcept
{
    key = newKey;
    recompute();
}

void ScaleDegrees::setMode (int newMode) noexcept
{
    mode = newMode;
    recompute();
}

void ScaleDegrees::recompute() noexcept
{
    // Key 2 (D) in Major gives 2, 4, 6, 7, 9, 11, 1, then 2 again as degree 7.
    const auto& intervals = modeIntervals[static_cast<std::size_t> (mode)];
    degrees[0] = key;
    for (std::size_t k = 0; k < 7; ++k)
        degrees[k + 1] = (degrees[k] + intervals[k]) % 12;
}

bool ScaleDegrees::contains (int pitchClass) const noexcept
{
    for (const int d : degrees)
        if (d == pitchClass)
            return true;
    return false;
}

const char* ScaleDegrees::getKeyName (int k) noexcept { return keyNames[positiveModulo (k, numKeys)]; }

const char* ScaleDegrees::getModeName (int m) noexcept { return modeNames[positiveModulo (m, numModes)]; }

int ScaleDegrees::degreeInterval (int i, int steps, int below) const noexcept
{
    // An octave would land on degree i itself and yield 0, so it is answered directly.
    if (steps == 7)
        return below != 0 ? -12 : 12;

    // e is the upward distance, 0 to 11; a nonzero downward step then subtracts 12. In C major, C
    // down 2 steps targets degree 5 (A = 9), so the result is 9 - 12 = -3.
    const int target = positiveModulo (below != 0 ? i - steps : i + steps, 7);
    int e = positiveModulo (degrees[static_cast<std::size_t> (target)] - degrees[static_cast<std::size_t> (i)], 12);
    if (below != 0 && steps != 0)
        e -= 12;
    return e;
}
