#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

/**
    The host wrapper a processor runs in, numbered as the rest of the system reads it (settings,
    log, editor). JUCE's own enumeration differs (it has no RTAS, so AAX and stand-alone come one
    earlier); toWrapperNumber is the one place that translates.
*/
namespace wrapper
{
inline constexpr int undefined = 0;
inline constexpr int vst = 1;
inline constexpr int vst3 = 2;
inline constexpr int audioUnit = 3;
inline constexpr int audioUnitV3 = 4;
inline constexpr int rtas = 5;
inline constexpr int aax = 6;
inline constexpr int standalone = 7;
/** Wrappers JUCE knows that have no number of their own here; they log as "undefined". */
inline constexpr int unity = 8;
inline constexpr int lv2 = 9;

int toWrapperNumber (juce::AudioProcessor::WrapperType type) noexcept;
/** The name the log uses after "Running as ". */
const char* getWrapperName (int wrapperNumber) noexcept;
} // namespace wrapper
