#pragma once

#include "core/plugin/PluginCore.h"

#include <cstdint>

/** The transport fields the core hands to the engine, with the defaults of a host that reports
    nothing: 120 beats per minute, 4/4, stopped at the start. */
struct TransportRecord
{
    double bpm = 120.0;
    int numerator = 4;
    int denominator = 4;
    std::int64_t timeInSamples = 0;
    double timeInSeconds = 0.0;
    double ppqPosition = 0.0;
    bool playing = false;
    bool recording = false;
    double loopStart = 0.0;
    double loopEnd = 0.0;
    bool looping = false;

    /** Moves a playing record on by a number of samples at the sample rate, wrapping once at the
        loop end when the move crosses it. */
    void advance (int samples, double sampleRate) noexcept;
    juce::AudioPlayHead::PositionInfo toPositionInfo() const;
};

/** The play head the core shows to whoever asks it: the transport it last handed to the engine.
    Written by the audio thread only. */
class PluginCore::ProxyPlayHead final : public juce::AudioPlayHead
{
public:
    ProxyPlayHead() = default;

    juce::Optional<PositionInfo> getPosition() const override { return record.toPositionInfo(); }
    bool canControlTransport() override { return false; }
    void transportPlay (bool) override {}
    void transportRecord (bool) override {}
    void transportRewind() override {}

    const TransportRecord& getRecord() const noexcept { return record; }
    void setRecord (const TransportRecord& newRecord) noexcept { record = newRecord; }

private:
    TransportRecord record;
};
