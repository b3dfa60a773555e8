#pragma once

#include "engine/graph/Module.h"

/** One-pole low-pass over its input; silent once its input is silent and its output has decayed
    to within 0.00004 of zero. */
class UGSmoother final : public Module
{
public:
    UGSmoother() noexcept;

    void bindPorts() override;
    /** [audio thread] */
    bool configure() noexcept override;
    /** [audio thread] */
    void process (int n) noexcept override;
    /** The smoothers of the voices run side by side (see processBatch). */
    int getBatchKey() const noexcept override { return batchKey; }
    /** [audio thread] Smoothers of a per-sample input run sample by sample across the group, so
        that the processor overlaps their recursions; each gives what its process (n) gives. */
    void processBatch (Module* const* modules, int count, int n) noexcept override;
    /** A smoother reads its input and changes its state and output only. */
    bool isDeferrable() const noexcept override { return true; }
    /** [audio thread] One sample, without the silence test. */
    void tick() noexcept override;
    /** [audio thread] Type 22 sets the coefficient. */
    void handleEvent (const EngineEvent& event) noexcept override;
    /** [audio thread] */
    void reset() noexcept override;

    static constexpr int batchKey = 8; // the type id

private:
    // The most smoothers run side by side by one call.
    static constexpr int maxLanes = 32;

    template <int Count>
    static void runTogether (UGSmoother* const* smoothers, int n) noexcept;
    template <int Vectors>
    static void runInLanes (UGSmoother* const* smoothers, int count, int n) noexcept;
    /** Runs smoothers side by side by the active SIMD level, all ways giving the same floats:
        plain loops (scalar), four lanes to a vector (SSE2, AVX2) or sixteen (AVX-512, whose 32
        vector registers hold the wider tiles). */
    static void runGroup (UGSmoother* const* smoothers, int count, int n) noexcept;

    const float* in = nullptr;
    float* out = nullptr;
    int stride = 1;
    // The output's zero flag of this sub-block, kept here so that processing need not read the
    // output's flags.
    bool silent = false;
    float state = 0.0f;
    float coefficient = 0.075f;
    float lastOutput = 0.0f;
};
