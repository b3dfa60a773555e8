#pragma once

#include "engine/graph/Module.h"

/**
    Difference of two inputs. When input 0 is unconnected the result is the constant operand minus
    input 1; when input 1 is unconnected, input 0 minus the constant operand.
*/
class UG2Subtract final : public Module
{
public:
    UG2Subtract() noexcept;

    void bindPorts() override;
    /** [audio thread] */
    bool configure() noexcept override;
    /** [audio thread] */
    void process (int n) noexcept override { (this->*processKernel) (n); }
    /** [audio thread] */
    void tick() noexcept override { (this->*tickKernel)(); }
    /** [audio thread] Type 12 sets the constant operand. */
    void handleEvent (const EngineEvent& event) noexcept override;

private:
    using ProcessKernel = void (UG2Subtract::*) (int) noexcept;
    using TickKernel = void (UG2Subtract::*)() noexcept;

    void processNothing (int n) noexcept;
    void processConstantMinusOnce (int n) noexcept;
    void processConstantMinus (int n) noexcept;
    void processMinusConstantOnce (int n) noexcept;
    void processMinusConstant (int n) noexcept;
    void processCopy0 (int n) noexcept;
    void processDifferenceOnce (int n) noexcept;
    void processDifference (int n) noexcept;
    void tickZero() noexcept;
    void tickConstantMinus() noexcept;
    void tickMinusConstant() noexcept;
    void tickDifference() noexcept;

    const float* in0 = nullptr;
    const float* in1 = nullptr;
    float constant = 0.0f;
    int stride0 = 1;
    int stride1 = 1;
    float* out = nullptr;
    ProcessKernel processKernel = &UG2Subtract::processNothing;
    TickKernel tickKernel = &UG2Subtract::tickZero;
};
