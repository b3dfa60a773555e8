#pragma once

#include "engine/graph/Module.h"

#include <cmath>

/**
    Quotient of two inputs. When input 0 is unconnected the result is the constant operand divided
    by input 1; when input 1 is unconnected, input 0 divided by the constant. A denominator of
    magnitude 1e-6 or less gives 0, never an infinity.
*/
class UG2Divide final : public Module
{
public:
    UG2Divide() noexcept;

    void bindPorts() override;
    /** [audio thread] */
    bool configure() noexcept override;
    /** [audio thread] */
    void process (int n) noexcept override { (this->*processKernel) (n); }
    /** [audio thread] */
    void tick() noexcept override { (this->*tickKernel)(); }
    /** [audio thread] Type 12 sets the constant operand. */
    void handleEvent (const EngineEvent& event) noexcept override;

    /** The guarded quotient of the block kernels: under the guard a zero formed from the
        operands, so its sign may be negative. */
    static float quotient (float numerator, float denominator) noexcept
    {
        return std::abs (denominator) <= 1e-6f ? 0.0f * numerator * denominator : numerator / denominator;
    }

private:
    using ProcessKernel = void (UG2Divide::*) (int) noexcept;
    using TickKernel = void (UG2Divide::*)() noexcept;

    void processNothing (int n) noexcept;
    void processConstantOverOnce (int n) noexcept;
    void processConstantOver (int n) noexcept;
    void processOverConstantOnce (int n) noexcept;
    void processOverConstant (int n) noexcept;
    void processQuotientOnce (int n) noexcept;
    void processQuotient (int n) noexcept;
    void tickZero() noexcept;
    void tickConstantOver() noexcept;
    void tickOverConstant() noexcept;
    void tickQuotient() noexcept;
    static float guardedOnce (float numerator, float denominator) noexcept;
    static float guardedTick (float numerator, float denominator) noexcept;

    const float* in0 = nullptr;
    const float* in1 = nullptr;
    float constant = 0.0f;
    int stride0 = 1;
    int stride1 = 1;
    float* out = nullptr;
    ProcessKernel processKernel = &UG2Divide::processNothing;
    TickKernel tickKernel = &UG2Divide::tickZero;
};
