#pragma once

#include "engine/graph/Module.h"

/**
    Places a mono signal between two outputs (type 22): input 0 signal, input 1 pan added to the
    value-event offset (0 left, 1 right); outputs 0 left and 1 right. The pan law is
    left = x (1 - p^2), right = x (1 - (1 - p)^2), 0.75 on both sides at the centre.

    The pan position glides 0.5 % of the distance per sample and keeps its place for the module's
    whole life (reset does not move it), so a new module glides in from hard left.
*/
class UGPan final : public Module
{
public:
    UGPan() noexcept;

    void bindPorts() override;
    /** [audio thread] */
    bool configure() noexcept override;
    /** [audio thread] */
    void process (int n) noexcept override;
    /** [audio thread] Type 12 sets the pan offset. */
    void handleEvent (const EngineEvent& event) noexcept override;

    float getSmoothedPan() const noexcept { return smoothedPan; }
    float getPanOffset() const noexcept { return panOffset; }

private:
    float target (float panInput) const noexcept
    {
        const float c = panInput + panOffset;
        if (! (c > 0.0f))
            return 0.0f;
        return c > 1.0f ? 1.0f : c;
    }

    float smoothingStep (float c) noexcept { return smoothedPan = smoothedPan + (c - smoothedPan) * smoothing + 1e-8f; }

    const float* in0 = nullptr;
    const float* in1 = nullptr;
    float* out0 = nullptr;
    float* out1 = nullptr;
    int stride0 = 1;
    int stride1 = 1;
    float panOffset = 0.5f;
    float smoothedPan = 0.0f;
    float smoothing = 0.005f;
};
