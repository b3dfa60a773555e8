#pragma once

#include "engine/graph/Module.h"

/**
    Follows the peak level of its input with a slow decay and raises a clip flag held for one
    second after the last sample above 1.0. Publishes both for the editor, which reads them on the
    message thread and may clear the clip flag to acknowledge it.
*/
class UGLevelMeter final : public Module
{
public:
    UGLevelMeter() noexcept;

    void bindPorts() override { inputs.bind (0, in); }
    /** [audio thread] */
    bool configure() noexcept override;
    /** [audio thread] */
    void process (int n) noexcept override;
    /** Meters of one chain that read none of each other run side by side (see processBatch). */
    int getBatchKey() const noexcept override { return batchKey; }
    /** [audio thread] Follows up to four inputs in the lanes of one vector, so that the
        processor overlaps their independent peak recursions; each meter publishes what its own
        process (n) would. */
    void processBatch (Module* const* modules, int count, int n) noexcept override;
    /** [audio thread] Takes no messages. */
    void handleEvent (const EngineEvent&) noexcept override {}
    /** Any thread: the published record, valid as long as the module exists. */
    LevelMeterRecord* getMeter() noexcept override { return &meter; }
    /** [audio thread] */
    void reset() noexcept override;

    static constexpr int batchKey = 33; // the type id

private:
    /** [audio thread] Counts the hold down by n samples, raises it when a sample clipped, and
        publishes the peak and the clip flag. */
    void finishBlock (int n, float peak, bool clipped) noexcept;
    /** [audio thread] finishBlock() for count (at most four) meters, bit k of clipMask telling
        whether meter k clipped, with one fence after their peaks and one after their flags. */
    static void finishBlocks (UGLevelMeter* const* meters, int count, int n, const float* peaks, int clipMask) noexcept;
    /** [audio thread] The hold and the clip byte finishBlock() publishes. */
    uint8_t countClipHold (int n, bool clipped) noexcept;

    const float* in = nullptr;
    int stride = 1;
    LevelMeterRecord meter;
    int32_t clipHold = 0;
};
