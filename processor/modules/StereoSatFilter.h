#pragma once

#include "engine/graph/Module.h"
#include "engine/graph/Pitch.h"
#include "engine/simd/SimdLevel.h"
#include "processor/modules/satfilter/RecursionStep.h"

#include <memory>

namespace satfilter
{
struct WideChunk;
struct WidePreparation;
} // namespace satfilter

/**
    A voice's stereo filter: a two-integrator state-variable filter in trapezoidal form whose
    resonance path is solved in closed form per sample (one root of a quadratic), which keeps
    high resonance bounded. Low-, band- and high-pass outputs; a type change glides through the
    outputs at 0.0025 per sample (400 samples from low-pass to band-pass).

    Inputs: 0 left, 1 right, 2 cutoff as a pitch value (through the engine's pitch function),
    3 resonance (0 to 0.98). Outputs: 0 left, 1 right. Event 15 chooses the type: 0 low-pass,
    1 high-pass, 2 band-pass.
*/
class StereoSatFilter final : public Module
{
public:
    StereoSatFilter();
    ~StereoSatFilter() override;

    void bindPorts() override;
    /** [audio thread] Takes the input strides and the engine's pitch function. */
    bool configure() noexcept override;
    /** [audio thread] Renders n samples; never allocates, locks or throws. */
    void process (int n) noexcept override;
    /** The filters of the voices run side by side (see processBatch). */
    int getBatchKey() const noexcept override;
    /** [audio thread] Renders n samples of each filter, the filters' channels side by side in
        the lanes of vectors; each filter's output is what its own process (n) gives, to the bit.
        Inputs, coefficients and outputs are handled a block of samples at a time beside a
        recursion that would otherwise leave the processor idle (see runInChunks()). By the
        active SIMD level: each filter on its own (scalar), four lanes to a vector (SSE2), eight
        (AVX2) or sixteen (AVX-512); every way gives the same output to the bit. */
    void processBatch (Module* const* modules, int count, int n) noexcept override;
    /** [not audio thread] Clears the filter for the new rate. */
    void setSampleRate (float rate) override;
    /** [audio thread] Event 15 selects the output and starts a glide towards it. */
    void handleEvent (const EngineEvent& event) noexcept override;
    /** [audio thread] Clears the integrators and ends any glide. */
    void reset() noexcept override;

    enum class Output
    {
        lowPass,
        bandPass,
        highPass
    };

    Output getSelected() const noexcept { return selected; }
    bool isGliding() const noexcept { return gliding; }
    float getGlidePosition() const noexcept { return glidePos; }

private:
    using Channel = satfilter::ChannelState<float>;

    template <int Count>
    static void runTogether (StereoSatFilter* const* filters, int n) noexcept;
    /** processBatch() on x86-64: chunks of up to 128 samples, the channels in 16 lanes. */
    static void runInChunks (StereoSatFilter* const* filters, int count, int n) noexcept;
    /** [audio thread] This filter's part (g) of the next chunk of n samples, its ports read from
        port (advanced past the chunk): with AVX-512 described in preparation for the recursion
        to gather, otherwise gathered into the chunk's rows with their coefficients; previous is
        the coefficient of the sample before. */
    void prepareInputs (satfilter::WideChunk& chunk, satfilter::WidePreparation& preparation, SimdLevel level, int g,
                        const float** port, float& previous, int n) noexcept;
    /** [audio thread] Where the chunk's chosen outputs of this filter's two channels go: its
        output buffers (advanced by n), or spare while it glides (true), as writeOutputs() then
        writes them. */
    bool aimOutputs (float** pair, float* spare, int n) noexcept;
    /** [audio thread] Writes n outputs from lanes lane and lane + 1 of arrays of laneStride floats
        per sample, through any glide; advances the output cursors. */
    void writeOutputs (const float* lp, const float* bp, const float* hp, int lane, int laneStride, int n) noexcept;
    void clearState() noexcept;
    float coefficientFor (float cutoff, float previous) noexcept;
    float outputOf (const Channel& c) noexcept;
    float outputFrom (float lp, float bp, float hp) noexcept;

    struct Scratch;
    std::unique_ptr<Scratch> scratch;

    const float* in[4] {};
    int stride[4] {};
    float* outLeft = nullptr;
    float* outRight = nullptr;

    Channel left, right;
    PitchFunction toFrequency = &pitchToFrequency;
    float sampleRate = 44100.0f;
    float piOverRate = 3.14159265f / 44100.0f;
    float cachedCutoff = -100.0f; // never a real pitch value, so the first sample converts

    Output selected = Output::lowPass;
    bool gliding = false;
    float glidePos = 0.0f; // 0 low-pass, 1 band-pass, 2 high-pass
    float glideTarget = 0.0f;
    float glideDelta = 0.0f;

    static constexpr float glideStep = 0.0025f;
};
