#pragma once

#include "engine/graph/Module.h"

/**
    Sum of two inputs, or of input 0 and a constant operand set by a value event when input 1 is
    unconnected. Kernels are chosen per sub-block so that silent inputs degenerate to copies and
    constant sums cost one sample.
*/
class UG2Add final : public Module
{
public:
    UG2Add() noexcept;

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
    using ProcessKernel = void (UG2Add::*) (int) noexcept;
    using TickKernel = void (UG2Add::*)() noexcept;

    void processNothing (int n) noexcept;
    void processSumOnce (int n) noexcept;
    void processSum (int n) noexcept;
    void processCopy0 (int n) noexcept;
    void processCopy1 (int n) noexcept;
    void processPlusConstantOnce (int n) noexcept;
    void processPlusConstant (int n) noexcept;
    void tickZero() noexcept;
    void tickSum() noexcept;
    void tickPlusConstant() noexcept;

    const float* in0 = nullptr;
    const float* in1 = nullptr;
    float constant = 0.0f;
    int stride0 = 1;
    int stride1 = 1;
    float* out = nullptr;
    ProcessKernel processKernel = &UG2Add::processNothing;
    TickKernel tickKernel = &UG2Add::tickZero;
};
