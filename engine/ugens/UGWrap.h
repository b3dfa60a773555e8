#pragma once

#include "engine/graph/Module.h"

/** Folds its input into one period of a modulus set by a value event (1 by default). */
class UGWrap final : public Module
{
public:
    UGWrap() noexcept;

    void bindPorts() override;
    /** [audio thread] */
    bool configure() noexcept override;
    /** [audio thread] */
    void process (int n) noexcept override;
    /** [audio thread] */
    void tick() noexcept override;
    /** [audio thread] Type 12 sets the modulus. */
    void handleEvent (const EngineEvent& event) noexcept override;

    /** For m > 0 the floored remainder in [0, m), except that a negative exact multiple of m gives
        m; for m < 0 the mirror image; for m = 0 the input itself. A quotient beyond the 32-bit
        range saturates, so huge inputs come back nearly unchanged instead of at random. */
    static float fold (float x, float m) noexcept;

private:
    const float* in = nullptr;
    float* out = nullptr;
    int stride = 1;
    float modulus = 1.0f;
};
