#pragma once

#include "engine/dsp/Interpolator4.h"
#include "engine/graph/Module.h"

#include <cmath>

/**
    Shared ring buffer of the delay-line unit generators: the maximum delay (a setting in ms) and
    the sample rate size the ring; the delay time is (value event offset + time input) ms.

    The ring is allocated only in setSampleRate(), and only when its length changes.
*/
class DelayLineModule : public Module
{
public:
    ~DelayLineModule() override;

    /** [not audio thread] Sizes the ring for the maximum delay; keeps it (and its audio) when the
        length does not change. */
    void setSampleRate (float rate) override;
    /** [graph building] Id 0 records the maximum delay in ms; the ring follows at the next rate. */
    int applySetting (const ModuleSetting& setting) override;
    /** [audio thread] Type 12 sets the delay offset in ms. */
    void handleEvent (const EngineEvent& event) noexcept override;
    /** [audio thread] Silences the ring (only when something was written since the last clear)
        and restarts writing at slot 0. */
    void reset() noexcept override;

    int getLength() const noexcept { return static_cast<int> (length); }
    int getWritePosition() const noexcept { return static_cast<int> (writePosition); }
    const float* getRing() const noexcept { return buffer; }
    float getDelayOffset() const noexcept { return delayOffset; }

    /** Wraps r = write position - delay into the ring: (0, length] for the reader, whose wrapped
        read takes length as 0. Delays longer than the ring wrap around it. */
    static float wrapReadPosition (float r, float ringLength) noexcept
    {
        if (r < 0.0f)
        {
            if (r > -ringLength)
                r += ringLength;
            else
                r = r - ringLength * std::trunc (r / ringLength) + ringLength;
        }
        // Rounding in the fold above can land a huge delay just outside the ring, and a delay
        // that is not a number gives no position at all; neither may read outside the buffer.
        if (! (r < ringLength))
            r -= ringLength;
        if (! (r >= 0.0f && r < ringLength))
            r = 0.0f;
        return r;
    }

    /** The position one slot on: a position stays below the ring length, so a compare and
        subtract wraps it. */
    static float nextPosition (float position, float ringLength) noexcept
    {
        position += 1.0f;
        if (position >= ringLength)
            position -= ringLength;
        return position;
    }

protected:
    /** Delay in samples for a time-input sample; negative and non-numeric totals give 0, so the
        read never runs ahead of the write position. */
    float delaySamples (float timeInputMs) const noexcept
    {
        const float d = (delayOffset + timeInputMs) * samplesPerMs;
        return d > 0.0f ? d : 0.0f;
    }

    void advanceWritePosition() noexcept { writePosition = nextPosition (writePosition, length); }

    Interpolator4 interpolator;
    float writePosition = 0.0f;
    float delayOffset = 0.0f;
    float maxDelayMs = -1.0f;
    bool bufferClear = false;
    float* buffer = nullptr;
    float length = 0.0f;
    float samplesPerMs = 0.0f;
};
