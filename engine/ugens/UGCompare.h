#pragma once

#include "engine/graph/Module.h"

#include <cmath>

/**
    Compares input 0 with input 1, or with a constant reference when input 1 is unconnected, and
    outputs exactly 1.0 or 0.0. Operators: 0 equal (within 1e-6), 1 not equal, 2 less, 3 greater,
    4 less or equal, 5 greater or equal; any other code acts as 0.
*/
class UGCompare final : public Module
{
public:
    UGCompare() noexcept;

    void bindPorts() override;
    /** [audio thread] */
    bool configure() noexcept override;
    /** [audio thread] */
    void process (int n) noexcept override { (this->*processKernel) (n); }
    /** [audio thread] Type 21 sets the operator, type 12 the constant reference. */
    void handleEvent (const EngineEvent& event) noexcept override;

    /** The result of operator opCode for a and b; NaN compares false except under "not equal". */
    template <int opCode>
    static float compare (float a, float b) noexcept;

private:
    using ProcessKernel = void (UGCompare::*) (int) noexcept;

    template <int opCode, bool referenceIsInput>
    void processOnce (int n) noexcept;
    template <int opCode, bool referenceIsInput>
    void processBlock (int n) noexcept;
    template <int opCode>
    ProcessKernel chooseKernel (bool referenceIsInput, bool once) const noexcept;

    const float* in0 = nullptr;
    const float* in1 = nullptr;
    float reference = 0.0f;
    int stride0 = 1;
    int stride1 = 1;
    float* out = nullptr;
    ProcessKernel processKernel = nullptr;
    int operatorCode = 0;
};

template <int opCode>
float UGCompare::compare (float a, float b) noexcept
{
    bool result = false;
    if constexpr (opCode == 1)
        result = ! (std::abs (a - b) <= 1e-6f);
    else if constexpr (opCode == 2)
        result = a < b;
    else if constexpr (opCode == 3)
        result = a > b;
    else if constexpr (opCode == 4)
        result = a <= b;
    else if constexpr (opCode == 5)
        result = a >= b;
    else
        result = std::abs (a - b) <= 1e-6f;
    return result ? 1.0f : 0.0f;
}
