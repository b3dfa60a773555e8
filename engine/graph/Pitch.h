#pragma once

/** Pitch signals carry x = (MIDI note - 64) / 64; this is the engine's default pitch function.
    A cubic approximation of 440 * 2^((64x - 5) / 12) computed in single precision, so that pitch
    modulation costs a few multiplies per sample. */
float pitchToFrequency (float x) noexcept;

using PitchFunction = float (*) (float);
