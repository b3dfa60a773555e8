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
    /** [audio thread] Takes no messages. */
    void handleEvent (const EngineEvent&) noexcept override {}
    /** Any thread: the published record, valid as long as the module exists. */
    LevelMeterRecord* getMeter() noexcept override { return &meter; }
    /** [audio thread] */
    void reset() noexcept override;

private:
    const float* in = nullptr;
    int stride = 1;
    LevelMeterRecord meter;
    int32_t clipHold = 0;
};
