#pragma once

#include "engine/dsp/CircularTable.h"
#include "engine/dsp/ScaleTransposer.h"
#include "engine/graph/Module.h"

#include <array>

/**
    Turns tracked notes into the shift, in cents, that moves the current note to the scale note a
    chosen number of scale steps away. Input 0 carries note numbers on the samples where an
    analysis completed and 0 elsewhere; output 0 holds the shift for the last note between them.

    Key (10003), scale (10004) and interval (10005) take effect at once for the held note;
    10006 sets how many recent shifts are weighed before one is taken.
*/
class NoteRatio final : public Module
{
public:
    static constexpr int maxHistory = 16;

    /** [not audio thread] Allocates the twelve-entry table. */
    NoteRatio();

    void bindPorts() override;
    /** [audio thread] Takes the input stride; a silent input makes the output one held value. */
    bool configure() noexcept override;
    /** [audio thread] Renders n samples; never allocates, locks or throws. */
    void process (int n) noexcept override;
    /** [audio thread] Key, scale, interval index (0 to 14, 7 unison) and history length. */
    void handleEvent (const EngineEvent& event) noexcept override;

    /** The shift the output holds, in cents. */
    float getCurrent() const noexcept { return current; }
    /** The shift for a pitch class (0 to 11), in cents. */
    float getCents (int pitchClass) const noexcept { return centsTable.get (pitchClass); }

private:
    void refill() noexcept;
    void recompute() noexcept;
    float store (float value) noexcept;

    const float* in = nullptr;
    int stride = 0;
    float* out = nullptr;
    bool holding = false; // input silent for the sub-block: the output is one held value

    CircularTable centsTable;
    ScaleTransposer transposer;
    float current = 0.0f;

    int historyLength = 3;
    std::array<float, maxHistory> history {};
    int historyCount = 0;
    int historyNext = 0;
};
