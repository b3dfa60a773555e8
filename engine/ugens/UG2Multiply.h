#pragma once

#include "engine/graph/Module.h"

/**
    Product of two inputs, or of input 0 and a constant gain set by a value event when input 1 is
    unconnected. A silent operand makes the output zero; a gain of one (within 1e-6) becomes a
    block copy; the product of two signals runs four samples at a time.
*/
class UG2Multiply final : public Module
{
public:
    UG2Multiply() noexcept;

    void bindPorts() override;
    /** [audio thread] */
    bool configure() noexcept override;
    /** [audio thread] */
    void process (int n) noexcept override { (this->*processKernel) (n); }
    /** [audio thread] */
    void tick() noexcept override { (this->*tickKernel)(); }
    /** [audio thread] Type 12 sets the constant gain. */
    void handleEvent (const EngineEvent& event) noexcept override;

private:
    using ProcessKernel = void (UG2Multiply::*) (int) noexcept;
    using TickKernel = void (UG2Multiply::*)() noexcept;

    void processNothing (int n) noexcept;
    void processProductOnce (int n) noexcept;
    void processScaledBy0 (int n) noexcept;
    void processScaledBy1 (int n) noexcept;
    void processProduct (int n) noexcept;
    void processTimesConstantOnce (int n) noexcept;
    void processTimesConstant (int n) noexcept;
    void processCopy0 (int n) noexcept;
    void tickZero() noexcept;
    void tickProduct() noexcept;
    void tickTimesConstant() noexcept;

    ProcessKernel processKernel = &UG2Multiply::processNothing;
    TickKernel tickKernel = &UG2Multiply::tickZero;
    const float* in0 = nullptr;
    const float* in1 = nullptr;
    float constant = 0.0f;
    int stride0 = 1;
    int stride1 = 1;
    float* out = nullptr;
};
