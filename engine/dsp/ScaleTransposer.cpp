/*
 * Keeps a table of semitone offsets that move each of the twelve pitch classes by the chosen
 * number of scale steps, rebuilt after every key, mode or interval change. In-scale classes take
 * their offset from degreeInterval(), and the rest borrow a neighbour's offset. The base setters
 * run first so the degrees are current when rebuild() reads them.
 */
#include "engine/dsp/ScaleTransposer.h"

// The base constructor has already filled the degrees that rebuild() reads.
ScaleTransposer::ScaleTransposer() noexcept { rebuild(); }

void ScaleTransposer::setKey (int newKey) noexcept
{
    ScaleDegrees::setKey (newKey);
    rebuild();
}

void ScaleTransposer::setMode (int newMode) noexcept
{
    ScaleDegrees::setMode (newMode);
    rebuild();
}

void ScaleTransposer::setInterval (int numSteps, int isBelow) noexcept
{
    steps = numSteps;
    below = isBelow;
    rebuild();
}

bool ScaleTransposer::isInScaleOffset (int offset) const noexcept
{
    for (int i = 0; i < numInScaleOffsets; ++i)
        if (inScaleOffsets[static_cast<std::size_t> (i)] == offset)
            return true;
    return false;
}

void ScaleTransposer::rebuild() noexcept
{
    std::array<bool, 12> isSet {};

    for (int pc = 0; pc < 12; ++pc)
        for (int i = 0; i < 7; ++i)
            if (degrees[static_cast<std::size_t> (i)] == pc)
            {
                semitones[static_cast<std::size_t> (pc)] = degreeInterval (i, steps, below);
                isSet[static_cast<std::size_t> (pc)] = true;
                break;
            }

    numInScaleOffsets = 0;
    for (std::size_t pc = 0; pc < 12; ++pc)
        if (isSet[pc])
            inScaleOffsets[static_cast<std::size_t> (numInScaleOffsets++)] = semitones[pc];

    // A note outside the scale is sent where one of its neighbours goes: the one whose target is
    // also a target of an in-scale note, or else the neighbour in the interval's direction.
    // Entries filled earlier in this loop count as neighbours.
    for (int pc = 0; pc < 12; ++pc)
    {
        if (isSet[static_cast<std::size_t> (pc)])
            continue;

        int lower = pc, k = 0;
        do
        {
            lower = (lower + 11) % 12;
            ++k;
        } while (! isSet[static_cast<std::size_t> (lower)]);

        int upper = pc, m = 0;
        do
        {
            upper = (upper + 1) % 12;
            ++m;
        } while (! isSet[static_cast<std::size_t> (upper)]);

        // From pc, reaching a neighbour's target takes that neighbour's offset minus k, or plus m.
        // In C major a third up, C# sees C (offset 4, k 1) and D (offset 3, m 1), so low is 3 and
        // high is 4; 3 is an in-scale offset, so C# goes to E, like C.
        const int low = semitones[static_cast<std::size_t> (lower)] - k;
        const int high = semitones[static_cast<std::size_t> (upper)] + m;

        int chosen;
        if (isInScaleOffset (low))
            chosen = low;
        else if (isInScaleOffset (high))
            chosen = high;
        else
            chosen = below != 0 ? high : low;

        semitones[static_cast<std::size_t> (pc)] = chosen;
        isSet[static_cast<std::size_t> (pc)] = true;
    }
}
