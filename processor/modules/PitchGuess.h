#pragma once

#include "engine/dsp/PitchTracker.h"
#include "engine/dsp/PolyphaseResampler.h"
#include "engine/graph/Module.h"

/**
    Follows the pitch of its input for diatonic shifting. The signal is analysed in blocks of 256
    samples at 44.1 kHz (other rates are resampled first); each completed block yields a MIDI note
    number, written to the output on the sample where the block completed (0 on every other
    sample) and published for the editor's pitch display.

    The published note travels in the meter record's peak field: 0 while no pitch is found.
*/
class PitchGuess final : public Module
{
public:
    static constexpr int analysisRate = 44100;
    static constexpr int analysisBlock = 256;

    /** [not audio thread] Allocates the tracker's window. */
    PitchGuess();

    void bindPorts() override;
    /** [audio thread] Takes the input stride for the sub-block. */
    bool configure() noexcept override;
    /** [audio thread] Analyses n samples (at most one engine sub-block); never allocates, locks or throws. */
    void process (int n) noexcept override;
    /** [not audio thread] Sets up resampling to the analysis rate (may allocate) and resets. */
    void setSampleRate (float rate) override;
    /** [audio thread] 10006 sets the tracker's history length and empties the history. */
    void handleEvent (const EngineEvent& event) noexcept override;
    /** The note for the pitch display, in the peak field. Written by the audio thread, read by
        the editor. */
    LevelMeterRecord* getMeter() noexcept override { return &meter; }
    /** [audio thread] Starts an empty block and forgets the last note. */
    void reset() noexcept override;

    float getLastNote() const noexcept { return lastNote; }
    float getMeterNote() const noexcept { return meter.peak.load(); }
    bool isResampling() const noexcept { return resampling; }

private:
    void analyse() noexcept;
    void processResampled (int n) noexcept;

    const float* in = nullptr;
    int stride = 0;
    float* out = nullptr;

    PitchTracker tracker { static_cast<float> (analysisRate), 1024, 1024, 14 };
    float analysisBuffer[analysisBlock] {};
    bool resampling = false;
    int fill = 0;
    float lastNote = 0.0f;
    LevelMeterRecord meter;
    PolyphaseResampler resampler;
};
