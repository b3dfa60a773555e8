#pragma once

// Parameter settings shared by the echo's tests and benchmarks. A scene is applied through any
// setter of normalised values (index, value), so it works on the bare graph and on the plug-in.

#include "processor/params/ParameterIndex.h"

namespace echo_scenes
{
/** Every voice busy: five voices on with shifting, feedback, filters of every kind, six routings
    and tune modulation each from an LFO, the four LFOs in every shape and one tempo-synchronised,
    and one voice shifting diatonically from the tracker. */
template <typename Setter>
void applyBusy (Setter&& set)
{
    using P = ParameterIndex;
    using V = VoiceParameter;
    set (P::tempoSync, 0.0f);
    for (int v = 0; v < 5; ++v)
    {
        const auto p = [v] (V k) { return P::voice (v, k); };
        set (p (V::on), 1.0f);
        set (p (V::delayTime), 0.2f + 0.1f * static_cast<float> (v)); // squared: 80 to 720 ms
        set (p (V::feedback), 0.4f);
        set (p (V::shiftMode), v == 4 ? 1.0f : 0.5f);                        // voice 5 diatonic
        set (p (V::tune), 0.5f + 0.1f * static_cast<float> (v - 2) + 0.05f); // never unison
        set (p (V::diatonicTune), 0.5f + 2.0f * 100.0f / 1400.0f);
        set (p (V::filterType), static_cast<float> (1 + v % 3) / 3.0f);
        set (p (V::fltrCutoff), 0.6f);
        set (p (V::fltrRes), 0.3f);
        set (p (V::pan), 0.2f * static_cast<float> (v) + 0.1f);
        const float source = static_cast<float> (1 + v % 4) / 4.0f;
        for (V s : { V::timeModSrc, V::feedbackModSrc, V::tuneModSrc, V::cutoffModSrc, V::resModSrc, V::panModSrc,
                     V::volModSrc })
            set (p (s), source);
        for (V d : { V::timeMod, V::feedbackMod, V::tuneMod, V::cutoffMod, V::resMod, V::panMod, V::volumeMod })
            set (p (d), 0.6f);
    }
    for (int n = 0; n < 4; ++n)
    {
        set (P::lfo (n, LfoParameter::shape),
             static_cast<float> (n + (n == 3 ? 1 : 0)) / 4.0f); // sine, saw, square, random
        set (P::lfo (n, LfoParameter::rate), 0.3f + 0.1f * static_cast<float> (n));
    }
    set (P::lfo (1, LfoParameter::tempoSync), 1.0f);
    set (P::dryVolume, 0.7f);
}
} // namespace echo_scenes
