#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

namespace core_testing
{
/** A host play head whose answer the test sets. */
class FakePlayHead final : public juce::AudioPlayHead
{
public:
    juce::Optional<PositionInfo> getPosition() const override { return position; }

    /** A playing transport at the given tempo and position. */
    static PositionInfo playingAt (double bpm, double ppq)
    {
        PositionInfo info;
        info.setBpm (bpm);
        info.setTimeSignature (TimeSignature { 4, 4 });
        info.setPpqPosition (ppq);
        info.setIsPlaying (true);
        return info;
    }

    juce::Optional<PositionInfo> position;
};
} // namespace core_testing
