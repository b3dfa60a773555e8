/*
 * Moves the transport record on by rendered samples and turns it into the position info that the
 * proxy play head returns to callers.
 */
#include "core/plugin/ProxyPlayHead.h"

void TransportRecord::advance (int samples, double rate) noexcept
{
    // A stopped record, an empty block, or a rate that is zero, negative or NaN leaves every field
    // unchanged.
    if (! playing || samples == 0 || ! (rate > 0.0))
        return;

    const double seconds = samples / rate;
    const double before = ppqPosition;
    timeInSamples += samples;
    timeInSeconds += seconds;
    ppqPosition += seconds * bpm / 60.0;

    // Loop from 4 to 8 quarters: a move from 7.9 to 8.1 wraps to 4.1, while a record already past
    // the loop end keeps counting on.
    if (looping && loopEnd > before && ppqPosition >= loopEnd)
        ppqPosition -= loopEnd - loopStart;
}

juce::AudioPlayHead::PositionInfo TransportRecord::toPositionInfo() const
{
    juce::AudioPlayHead::PositionInfo info;
    info.setBpm (bpm);
    info.setTimeSignature (juce::AudioPlayHead::TimeSignature { numerator, denominator });
    info.setTimeInSamples (timeInSamples);
    info.setTimeInSeconds (timeInSeconds);
    info.setPpqPosition (ppqPosition);
    info.setIsPlaying (playing);
    info.setIsRecording (recording);
    info.setLoopPoints (juce::AudioPlayHead::LoopPoints { loopStart, loopEnd });
    info.setIsLooping (looping);
    return info;
}
