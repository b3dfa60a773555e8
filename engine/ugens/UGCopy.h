#pragma once

#include "engine/graph/Module.h"

/** Passes its input on unchanged: nothing for silence, one sample for a constant, else a block copy. */
class UGCopy final : public Module
{
public:
    UGCopy() noexcept;

    void bindPorts() override;
    /** [audio thread] */
    bool configure() noexcept override;
    /** [audio thread] */
    void process (int n) noexcept override;
    /** [audio thread] */
    void tick() noexcept override;
    /** [audio thread] Takes no messages. */
    void handleEvent (const EngineEvent&) noexcept override {}

private:
    // What process() does, chosen by configure() so that it need not read the output's flags.
    enum class Kernel : uint8_t
    {
        skip,
        once,
        block
    };

    const float* in = nullptr;
    float* out = nullptr;
    int stride = 1;
    Kernel kernel = Kernel::block;
};
