#pragma once

#include "engine/graph/Module.h"

#include <utility>

/**
    Sums up to 32 inputs. configure lists the inputs that are not silent and picks the sum routine
    for their count, so silent inputs cost nothing per sample. The output is always marked
    changing and never constant.
*/
class UGMixer final : public Module
{
public:
    static constexpr int maxInputs = 32;

    UGMixer() noexcept;

    void bindPorts() override;
    /** [audio thread] */
    bool configure() noexcept override;
    /** [audio thread] */
    void process (int n) noexcept override { (this->*sumRoutine) (n); }
    /** [audio thread] Takes no messages. */
    void handleEvent (const EngineEvent&) noexcept override {}

private:
    using SumRoutine = void (UGMixer::*) (int) noexcept;

    struct ActiveInput
    {
        int port = 0;
        int stride = 0;
    };

    void processSilent (int n) noexcept;
    template <int count>
    void processSum (int n) noexcept;
    template <size_t... counts>
    static constexpr auto makeRoutines (std::index_sequence<counts...>) noexcept;

    const float* in[maxInputs] = {};
    float* out = nullptr;
    SumRoutine sumRoutine = &UGMixer::processSilent;
    ActiveInput active[maxInputs] = {};
    int activeCount = 0;
};
