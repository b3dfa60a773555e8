#pragma once

#include "engine/graph/Module.h"

/**
    The host transport as signals: tempo in beats per minute (0), the length of a sixteenth note in
    milliseconds (1), playing (2), recording (3) and the sample rate (4). Once a smoothing event has
    arrived, tempo changes glide linearly by a fixed step per sample on outputs 0 and 1.
*/
class UGState final : public Module
{
public:
    /** A linear glide towards a target by a fixed step per sample; lands exactly on the target. */
    struct Ramp
    {
        enum State : int
        {
            idle = 0,
            rising = 1,
            falling = 2
        };

        int state = idle;
        float current = 0.0f;
        float step = 1.0f;
        float target = 0.0f;
        float increment = 0.0f;

        void jumpTo (float v) noexcept
        {
            current = v;
            state = idle;
        }
        void setTarget (float t) noexcept;
        void setStep (float s) noexcept;
        /** The value before this sample's step. */
        float next() noexcept
        {
            const float result = current;
            current += increment;
            if ((state == rising && current >= target) || (state == falling && current <= target))
            {
                current = target;
                state = idle;
                increment = 0.0f;
            }
            else if (state == idle)
            {
                increment = 0.0f;
            }
            return result;
        }
    };

    UGState() noexcept { numOutputs = 5; }

    void bindPorts() override;
    /** [audio thread] */
    bool configure() noexcept override;
    /** [audio thread] */
    void process (int n) noexcept override;
    /** [audio thread] Type 22 switches smoothing on with the given step. */
    void handleEvent (const EngineEvent& event) noexcept override;
    /** [audio thread] The next sub-block starts both ramps at the transport's values. */
    void reset() noexcept override { needsInitialisation = true; }

private:
    float* out[5] = {};
    float tempo = 120.0f;
    float sixteenthMs = 125.0f;
    float playing = 0.0f;
    float recording = 0.0f;
    float sampleRate = 0.0f;
    bool smoothingOn = false;
    bool needsInitialisation = true;
    Ramp tempoRamp;
    Ramp sixteenthRamp;
    bool tempoConstant = true;
    bool sixteenthConstant = true;
};
